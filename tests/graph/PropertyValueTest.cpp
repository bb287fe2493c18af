/*
 * Drives property values through reading, writing, assigning, cloning, naming and XML, and checks
 * the exact text or error each step gives. Reading is table-driven: a ReadCase names a class,
 * makeProperty builds a fresh value of it, and one parameterized test reads the field and compares
 * the value's text or the error's text. The later tests construct their values directly and look
 * at single rules, such as which class an assign accepts or what a failed read leaves behind.
 * Values are mostly compared through textOf, so the reading checks depend on the writers being
 * right as well.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "graph/FileSystemProperties.h"
#include "graph/NamedProperties.h"
#include "graph/PropertyText.h"
#include "PropertyTestSupport.h"

namespace qk {
namespace {

using test::makeProperty;
using test::textOf;
using namespace std::string_literals;

// Reading one field: the class (by registered name), the stored field, and either the
// value's text after the read or the exact error text (the value must then be unchanged).
struct ReadCase {
  // Looked up by makeProperty, so it must be spelled as the class is registered, for example
  // "Primitive(__int64)".
  const char* className;
  // Given without its delimiter. The test appends ",next", so a comma in here would end the field
  // early.
  const char* field;
  // The text written after the read, which can differ from the field: " 42" is written as "42".
  // Null in the cases that expect an error.
  const char* written;
  // Null selects the branch that expects success; otherwise the whole message must match.
  const char* error;
};

// gtest finds this operator through the type's namespace and prints a failing case with it;
// without it the report would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
  return out << c.className << " <- \"" << c.field << '"';
}

// These texts are compared in full, so rewording a reader's message breaks the cases below. They
// name the C++ type of the value and not the property class: a Size that fails reports 'unsigned
// long long', an UpToDate reports 'bool'.
const char* const intError = "Failed to read a value of type 'int'";
const char* const uintError = "Failed to read a value of type 'unsigned int'";
const char* const uint64Error = "Failed to read a value of type 'unsigned long long'";
const char* const int64Error = "Failed to read a value of type 'long long'";
const char* const realError = "Failed to read a value of type 'double'";
const char* const boolError = "Failed to read a value of type 'bool'";
const char* const charError = "Failed to read a value of type 'char'";
const char* const pointerError = "Failed to read a value of type 'void*'";

class ReadField : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadField, ParsesOrFailsWithItsText) {
  const ReadCase& c = GetParam();
  auto value = makeProperty(c.className);
  // Taken before the read so that a failed read can be shown to leave the value as it was,
  // whatever the default of the class is.
  std::string before = textOf(*value);
  // The second field shows where the reader stopped: one that takes too much or too little changes
  // what is left in the stream.
  std::istringstream in(std::string(c.field) + ",next");
  if (c.error == nullptr) {
    value->readText(in, ',');
    EXPECT_EQ(textOf(*value), c.written);
  } else {
    try {
      value->readText(in, ',');
      // Records the failure without leaving the test, so the checks on the value and on the rest
      // of the stream still run.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // Only std::runtime_error is caught here; an exception of another type leaves the test body
      // and fails the case.
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(textOf(*value), before) << "a failed read changed the value";
  }
  std::string rest;
  // Runs after failed reads too. It gets "next" only if the reader took the whole bad field with
  // its comma and left the stream usable, so a caller can go on with the following field.
  std::getline(in, rest);
  EXPECT_EQ(rest, "next") << "the field and its delimiter are consumed";
}

// Unsigned readers take a minus sign and wrap: "-2" in 32 bits is 4294967296 - 2 = 4294967294.
// Integers allow a blank before the number but nothing after it, so " 42" is read and "42 " fails.
// Real is looser: it keeps the leading number of "3.5abc" and reads "." as 0. Primitive(char)
// holds a small number, so 128 is out of range while -128 is not.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadField,
    ::testing::Values(
        ReadCase{"Int", "-2147483648", "-2147483648", nullptr}, ReadCase{"Int", " 42", "42", nullptr},
        ReadCase{"Int", "+7", "7", nullptr}, ReadCase{"Int", "2147483648", nullptr, intError},
        ReadCase{"Int", "42 ", nullptr, intError}, ReadCase{"Int", "", nullptr, intError},
        ReadCase{"Int", "-", nullptr, intError}, ReadCase{"Int", "4x", nullptr, intError},
        ReadCase{"UInt", "-1", "4294967295", nullptr}, ReadCase{"UInt", "4294967295", "4294967295", nullptr},
        ReadCase{"UInt", "4294967296", nullptr, uintError}, ReadCase{"UInt", "x", nullptr, uintError},
        ReadCase{"AttributeFlags", "16", "16", nullptr},
        ReadCase{"UInt64", "18446744073709551615", "18446744073709551615", nullptr},
        ReadCase{"UInt64", "18446744073709551616", nullptr, uint64Error},
        ReadCase{"UInt64", "-1", "18446744073709551615", nullptr},
        ReadCase{"Size", "12345678901", "12345678901", nullptr}, ReadCase{"Size", "1.5", nullptr, uint64Error},
        ReadCase{"Primitive(__int64)", "-9223372036854775808", "-9223372036854775808", nullptr},
        ReadCase{"Primitive(__int64)", "9223372036854775808", nullptr, int64Error},
        ReadCase{"Primitive(unsigned __int64)", "7", "7", nullptr},
        ReadCase{"Primitive(unsigned int)", "-2", "4294967294", nullptr},
        ReadCase{"Primitive(char)", "-5", "-5", nullptr}, ReadCase{"Primitive(char)", "-128", "-128", nullptr},
        ReadCase{"Primitive(char)", "128", nullptr, charError},
        ReadCase{"Real", "7", "7", nullptr}, ReadCase{"Real", ".", "0", nullptr},
        ReadCase{"Real", "0", "0", nullptr}, ReadCase{"Real", "x", nullptr, realError},
        ReadCase{"Real", "2.5e3", "2500", nullptr}, ReadCase{"Real", "3.5abc", "3.5", nullptr},
        ReadCase{"Real", " -0.25", "-0.25", nullptr}, ReadCase{"Real", "inf", "inf", nullptr},
        ReadCase{"Real", "abc", nullptr, realError}, ReadCase{"Real", "", nullptr, realError},
        ReadCase{"_R1", "1e+20", "1e+20", nullptr}));

// A flag is exactly one character, 0 or 1, so "01" and "1 " both fail. A pointer is read as
// hexadecimal with an optional 0x, text after the digits is ignored, and it is written as 16
// upper-case digits: " 0x1f and more" becomes 000000000000001F. Colour names are case-sensitive,
// and an unknown name gives Black instead of an error.
INSTANTIATE_TEST_SUITE_P(
    FlagsPointersColours, ReadField,
    ::testing::Values(
        ReadCase{"Bool", "1", "1", nullptr}, ReadCase{"Bool", "0", "0", nullptr},
        ReadCase{"Bool", "01", nullptr, boolError}, ReadCase{"Bool", "true", nullptr, boolError},
        ReadCase{"Bool", "1 ", nullptr, boolError}, ReadCase{"Bool", "", nullptr, boolError},
        ReadCase{"UpToDate", "1", "1", nullptr}, ReadCase{"UpToDate", "2", nullptr, boolError},
        ReadCase{"Pointer", "00000000000000AB", "00000000000000AB", nullptr},
        ReadCase{"Pointer", " 0x1f and more", "000000000000001F", nullptr},
        ReadCase{"Pointer", "zz", nullptr, pointerError}, ReadCase{"Pointer", "", nullptr, pointerError},
        ReadCase{"Color", "White", "White", nullptr}, ReadCase{"Color", "Gray", "Gray", nullptr},
        ReadCase{"Color", "Purple", "Black", nullptr}, ReadCase{"Color", "white", "Black", nullptr}));

// One surrounding pair of quotes is removed on reading, and a lone quote leaves an empty string.
// Times are two unsigned 32-bit numbers joined by a colon, so 4294967296, one more than the
// largest, fails, and so does "730" without a colon. FullPath consumes its field but writes
// nothing back.
INSTANTIATE_TEST_SUITE_P(
    StringsAndTimes, ReadField,
    ::testing::Values(
        ReadCase{"String", "a\3b", "a\3b", nullptr}, ReadCase{"String", "\"word\"", "word", nullptr},
        ReadCase{"String", "\"", "", nullptr}, ReadCase{"String", "\"a\3b\"", "a\3b", nullptr},
        ReadCase{"Name", "Data", "Data", nullptr}, ReadCase{"DiskLabel", "Disk \xC3\xA9", "Disk \xC3\xA9", nullptr},
        ReadCase{"FullPath", "ignored", "", nullptr},
        ReadCase{"CreationTime", "7:30", "7:30", nullptr},
        ReadCase{"CreationTime", "\"7:30\"", "7:30", nullptr},
        ReadCase{"ModificationTime", "4294967295:31", "4294967295:31", nullptr},
        ReadCase{"AccessTime", "\"1234567890:4294967295\"", "1234567890:4294967295", nullptr},
        ReadCase{"CreationTime", "4294967296:0", nullptr, uintError},
        ReadCase{"CreationTime", "730", nullptr, uintError},
        ReadCase{"CreationTime", "x:7", nullptr, uintError}));

// The exception to the rule that a failed read changes nothing: the number before the colon is
// stored before the second one is parsed. From 0:0, the field "7:x" therefore leaves 7:0. The
// failing time cases in the table above all go wrong before the first number is stored.
TEST(PropertyValues, TimeKeepsALowWordReadBeforeAFailure) {
  filesy::CreationTime time;
  std::istringstream in("7:x,");
  EXPECT_THROW(time.readText(in, ','), std::runtime_error);
  EXPECT_EQ(textOf(time), "7:0");
}

// Writing: the value and its exact text.
TEST(PropertyWrite, RealUsesSixSignificantDigits) {
  // Digits beyond the sixth are lost in the text: 1234567 is written as 1.23457e+06, which reads
  // back as 1234570. The exponent form starts at a million and below 0.0001, as with the default
  // format of a stream.
  const std::pair<double, const char*> cases[] = {
      {3.14159265, "3.14159"}, {50.0, "50"},        {1.0 / 3.0, "0.333333"},
      {1234567.0, "1.23457e+06"}, {1e20, "1e+20"}, {0.00001, "1e-05"}, {-2.5, "-2.5"}};
  for (const auto& [number, text] : cases) EXPECT_EQ(textOf(PropertyTemplate::Real(number)), text);
}

TEST(PropertyWrite, FixedForms) {
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would have a
  // wider type.
  EXPECT_EQ(textOf(PropertyTemplate::Int(-2147483647 - 1)), "-2147483648");
  // A char is written as a number, not as the character with that code.
  EXPECT_EQ(textOf(PropertyTemplate::Primitive<char>(-5)), "-5");
  EXPECT_EQ(textOf(PropertyTemplate::Bool(true)), "1");
  EXPECT_EQ(textOf(PropertyTemplate::AtomicBool(true)), "1");
  EXPECT_EQ(textOf(PropertyTemplate::Pointer(reinterpret_cast<void*>(0xabcdef))), "0000000000ABCDEF");
  EXPECT_EQ(textOf(PropertyTemplate::Pointer()), "0000000000000000");
  EXPECT_EQ(textOf(Color(5)), "") << "an unknown colour code writes an empty field";
  EXPECT_EQ(textOf(Color(Color::gray)), "Gray");
  filesy::CreationTime time;
  // The low word comes first in FILETIME and also in the text, hence 7:30.
  time.value = FILETIME{7, 30};
  EXPECT_EQ(textOf(time), "7:30");
  EXPECT_EQ(textOf(filesy::ModificationTime()), "0:0");
  filesy::FullPath path;
  path.set(L"C:\\Users");
  EXPECT_EQ(textOf(path), "") << "a memory-only path is never written";
}

// A plain comma would end the field, so it is stored as byte 3 and turned back on reading. The
// reader strips one outer pair of quotes, so a value that itself stands in quotes gets a second
// pair when written: "quoted" is stored as ""quoted"" and comes back with its own quotes. A value
// that merely ends with a quote, such as say "hi", is stored as it is.
TEST(PropertyWrite, StringStoresCommasAsByteThreeAndKeepsQuotes) {
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"a,b", "a\3b"}, {L"\"quoted\"", "\"\"quoted\"\""}, {L"\"", "\"\"\""},
      {L"say \"hi\"", "say \"hi\""}, {L"\u00e9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"}, {L"", ""}};
  for (const auto& [value, stored] : cases) {
    String written(value);
    EXPECT_EQ(textOf(written), stored);
    String read;
    // The added comma is the delimiter the reader looks for; the written text holds none of its
    // own.
    std::istringstream in(textOf(written) + ",");
    read.readText(in, ',');
    EXPECT_EQ(read.get(), value) << "round trip of " << stored;
  }
}

TEST(PropertyWrite, StringErrorsComeFromTheUtf8Library) {
  // Half of a surrogate pair is no character by itself and has no valid UTF-8 form. The
  // constructor takes it; the error comes only when it is written.
  String bad(std::wstring(1, static_cast<wchar_t>(0xD800)));
  std::ostringstream out;
  EXPECT_THROW(bad.writeText(out), utf8::exception);
  String kept(L"kept");
  // Three kinds of bad input: a byte that never occurs in UTF-8, a lead byte whose second byte is
  // missing because the field ends, and the well-formed encoding of U+FFFE, which is refused too.
  for (const char* field : {"\xFF,", "\xC3,", "\xEF\xBF\xBE,"}) {
    std::istringstream in(field);
    EXPECT_THROW(kept.readText(in, ','), utf8::exception) << field;
    // Holds only if the whole field is decoded before the old value is replaced.
    EXPECT_EQ(kept.get(), L"kept");
  }
}

// Values kept in place (up to 15 UTF-8 bytes) and in a heap block, on both sides of the
// boundary, and units outside Unicode, which are kept as set and only fail when written.
TEST(PropertyValues, StringKeepsEveryValueInPlaceAndOnTheHeap) {
  // Two bytes in UTF-8; each case ends by setting this, so a heap value is also replaced by one
  // kept in place.
  const std::wstring e(1, L'\u00e9');
  // Sizes follow from the UTF-8 length of each character: 7 two-byte letters and an "a" make 15
  // bytes, 8 such letters make 16, and 4 emoji of 4 bytes also make 16. The s suffix on the
  // literal with NULs keeps its full length; without it the string would end at the first NUL and
  // be empty.
  const std::wstring cases[] = {L"",
                                L"d7",
                                std::wstring(15, L'a'),
                                std::wstring(16, L'a'),
                                std::wstring(7, L'\u00e9') + L"a",  // 15 bytes
                                std::wstring(8, L'\u00e9'),         // 16 bytes
                                L"\U0001F600\U0001F600\U0001F600x", // 13 bytes
                                L"\U0001F600\U0001F600\U0001F600\U0001F600",
                                std::wstring(300, L'\u4e2d'),  // 900 bytes, within a text field
                                L"\0inner\0"s,
                                std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'},
                                std::wstring{static_cast<wchar_t>(0xDFFF)},
                                std::wstring{static_cast<wchar_t>(0xFFFE), static_cast<wchar_t>(0xFFFF)},
                                std::wstring{static_cast<wchar_t>(0x110000), static_cast<wchar_t>(0x1FFFFF)},
                                std::wstring{static_cast<wchar_t>(0x200000), static_cast<wchar_t>(0x7FFFFFFF)},
                                std::wstring(20, static_cast<wchar_t>(-1)),
                                std::wstring{static_cast<wchar_t>(INT32_MIN)}};
  // Not cleared between cases, so getInto must replace whatever the previous case left, whether
  // longer or shorter.
  std::wstring reused = L"left over from before";
  for (const std::wstring& value : cases) {
    SCOPED_TRACE(testing::PrintToString(value.substr(0, 20)));
    // Tells which values can be written: surrogates, U+FFFE, U+FFFF and units above 0x10FFFF
    // cannot. As an unsigned number, -1 is 0xFFFFFFFF and so falls outside the range.
    const bool unicode = std::all_of(value.begin(), value.end(), [](wchar_t c) {
      const auto u = static_cast<std::uint32_t>(c);
      return u < 0xD800u || (u >= 0xE000u && u <= 0x10FFFFu && u != 0xFFFEu && u != 0xFFFFu);
    });
    Name name(value);
    EXPECT_EQ(name.get(), value);
    EXPECT_EQ(name.empty(), value.empty());
    name.getInto(reused);
    EXPECT_EQ(reused, value);
    // Each case meets itself and the others, so values in place are also compared with values on
    // the heap.
    for (const std::wstring& other : cases) {
      EXPECT_EQ(name.equals(other), other == value) << testing::PrintToString(other);
      EXPECT_EQ(name.sameValue(Name(other)), other == value) << testing::PrintToString(other);
    }
    // One character more must make a difference, also where it crosses the boundary: fifteen
    // letters are kept in place, sixteen are not.
    EXPECT_FALSE(name.sameValue(Name(value + L'a')));
    EXPECT_FALSE(name.equals(value + L'a'));
    // An empty value has no shorter prefix: size() - 1 would wrap around, substr would return the
    // whole empty view, and it would compare equal.
    if (!value.empty()) {
      EXPECT_FALSE(name.equals(std::wstring_view(value).substr(0, value.size() - 1)));
    }
    std::unique_ptr<Property> copy(name.clone());
    EXPECT_EQ(static_cast<Name&>(*copy).get(), value);
    // Starts with a heap block, so assign has to replace one with either kind of storage.
    String other(L"a value that lives on the heap");
    other.assign(name);
    EXPECT_EQ(other.get(), value);
    // Changes one copy and then looks at the other; a block shared between them would show here.
    other.set(L"short");
    EXPECT_EQ(static_cast<Name&>(*copy).get(), value) << "copies are independent";
    if (!unicode) {
      std::ostringstream out;
      EXPECT_THROW(name.writeText(out), utf8::invalid_code_point);
      // Nothing may reach the stream before the error. For 'a', 0xD800, 'b', a writer that
      // converted as it went would have left an "a".
      EXPECT_EQ(out.str(), "");
    } else if (value.find(L'\0') == std::wstring::npos) {  // the text reader ends a field at a NUL
      std::istringstream in(textOf(name) + ",");
      String read(L"a value that lives on the heap");
      read.readText(in, ',');
      EXPECT_EQ(read.get(), value);
    }
    name.set(e);
    EXPECT_EQ(name.get(), e);
  }
}

TEST(PropertyValues, NameTakesEveryChangeAndCopiesCarryIt) {
  // The value is changed in turn by the constructor, set, assign and readText, and each step is
  // checked, so none of them may leave an older value behind.
  Name name(L"Data\u00e9");
  EXPECT_EQ(textOf(name), "Data\xC3\xA9");
  name.set(L"music");
  EXPECT_EQ(name.get(), L"music");
  Name other(L"films");
  name.assign(other);
  EXPECT_EQ(name.get(), L"films");
  std::istringstream in("docs,");
  name.readText(in, ',');
  EXPECT_EQ(name.get(), L"docs");
  std::unique_ptr<Property> copy(name.clone());
  EXPECT_EQ(static_cast<Name&>(*copy).get(), L"docs");
  name.set(L"");
  EXPECT_EQ(textOf(name), "");
  EXPECT_EQ(static_cast<Name&>(*copy).get(), L"docs") << "the copy is independent";
}

// An assign from a class that is not accepted is silent: it throws nothing and the target keeps
// its value. Broad classes such as Bool, String and AtomicBool take their subclasses, but a
// subclass does not take its base.
TEST(PropertyValues, AssignTakesOnlyTheAcceptingClass) {
  PropertyTemplate::Bool flag;
  Selected selected;
  selected.value = true;
  flag.assign(selected);
  EXPECT_TRUE(flag.value) << "a Bool takes any flag";

  X x;
  Y y;
  y.value = 7;
  x.assign(y);
  EXPECT_EQ(x.value, 50) << "an X never takes a Y";

  Visited visited;
  _V1 v1;
  v1.value = true;
  visited.assign(v1);
  EXPECT_TRUE(visited.value) << "a Visited takes its subclass _V1";
  v1.value = false;
  // The two flags are made to differ first, so an assign that went through would be seen turning
  // v1 true.
  visited.value = true;
  v1.assign(visited);
  EXPECT_FALSE(v1.value);

  filesy::Size size;
  filesy::SubtreeSize subtree;
  subtree.value = 9;
  size.assign(subtree);
  // Still the default; the 9 was not taken over.
  EXPECT_EQ(size.value, 0u);

  String text;
  text.assign(Name(L"n"));
  EXPECT_EQ(text.get(), L"n") << "a String takes any String";
  Name name(L"kept");
  name.assign(String(L"s"));
  EXPECT_EQ(name.get(), L"kept") << "a Name takes only a Name";

  filesy::UpToDate upToDate;
  // The narrow class refuses the broad one here; the lines below try the opposite direction, which
  // works.
  upToDate.assign(PropertyTemplate::AtomicBool(true));
  EXPECT_FALSE(upToDate.get());
  PropertyTemplate::AtomicBool atomic;
  filesy::UpToDate set;
  set.set(true);
  atomic.assign(set);
  EXPECT_TRUE(atomic.get()) << "an AtomicBool takes any atomic flag";

  filesy::CreationTime created;
  filesy::ModificationTime modified;
  modified.value = FILETIME{1, 2};
  created.assign(modified);
  EXPECT_EQ(textOf(created), "0:0");
}

TEST(PropertyValues, BaseAssignIsALogicError) {
  // Overrides clone alone, so assign and name are those of Property itself.
  struct Bare : Property {
    Property* clone() const override { return new Bare; }
  } bare;
  try {
    bare.assign(bare);
    FAIL();
  } catch (const std::logic_error& e) {
    // A logic_error, unlike the runtime_error of a bad field: calling assign on a class that
    // defines none is a mistake in the program, not in the data.
    EXPECT_STREQ(e.what(), "Unknown property");
  }
  EXPECT_EQ(bare.name(), "Unknown property");
}

TEST(PropertyValues, NamesAndTypeNames) {
  // The __int64 spelling belongs to the registered names, which the read cases above look up,
  // although the read errors for the same types say 'long long'. Changing it here would break the
  // lookup.
  EXPECT_EQ(PropertyTemplate::Primitive<std::int64_t>().name(), "Primitive(__int64)");
  EXPECT_EQ(PropertyTemplate::Primitive<std::uint64_t>().name(), "Primitive(unsigned __int64)");
  EXPECT_EQ(PropertyTemplate::Primitive<char>().name(), "Primitive(char)");
  EXPECT_EQ(PropertyTemplate::Primitive<unsigned int>().name(), "Primitive(unsigned int)");
  EXPECT_EQ(PropertyTemplate::Atomic<bool>().name(), "Atomic(bool)");
  EXPECT_EQ(PropertyTemplate::UInt64().valueTypeName(), "unsigned __int64");
  EXPECT_EQ(filesy::Size().name(), "Size");
  EXPECT_EQ(filesy::Size().valueTypeName(), "unsigned __int64");
  EXPECT_EQ(PropertyTemplate::AtomicBool().valueTypeName(), "bool");
  // Atomic and plain flags report the same type, so typeName cannot tell them apart.
  EXPECT_EQ(PropertyTemplate::AtomicBool().typeName(), PropertyTemplate::Bool().typeName());
  EXPECT_EQ(Name().valueTypeName(), "");
  EXPECT_EQ(filesy::CreationTime().typeName(), Color().typeName());
  EXPECT_TRUE(_V1().isSystem());
  EXPECT_TRUE(_R3().isSystem());
  EXPECT_FALSE(Visited().isSystem());
  EXPECT_FALSE(X().isSystem());
}

TEST(PropertyXml, ValueIsOneTextChild) {
  TiXmlElement element("X");
  X x;
  x.writeXml(element);
  // ASSERT and not EXPECT, since the lines after it dereference the child.
  ASSERT_NE(element.FirstChild(), nullptr);
  ASSERT_NE(element.FirstChild()->ToText(), nullptr);
  EXPECT_EQ(element.FirstChild()->ValueStr(), "50");
  EXPECT_EQ(element.FirstChild()->NextSibling(), nullptr);

  X read;
  // Differs from the 50 stored in the element, so a read that takes effect can be told from one
  // that does not.
  read.value = 3;
  TiXmlElement empty("X");
  read.readXml(empty);
  EXPECT_EQ(read.value, 3) << "no child: unchanged";
  TiXmlElement nested("X");
  // The element takes ownership of the linked child, so the test does not delete it.
  nested.LinkEndChild(new TiXmlElement("Inner"));
  read.readXml(nested);
  EXPECT_EQ(read.value, 3) << "a first child that is not text: unchanged";
  read.readXml(element);
  EXPECT_EQ(read.value, 50);
}

TEST(SharedReaders, TokenIntAndColour) {
  // The first token ends in CR LF and the second in LF alone; both must match "#". The third line
  // is the mismatch.
  std::istringstream tokens("#\r\n#\nx\n");
  EXPECT_NO_THROW(expectToken(tokens, "#", '\n'));
  EXPECT_NO_THROW(expectToken(tokens, "#", '\n'));
  try {
    expectToken(tokens, "#", '\n');
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Failed to read \"#\" from input stream");
  }

  std::istringstream ints("-12,2147483648,");
  std::int32_t number = 0;
  readInt(ints, number, ',');
  EXPECT_EQ(number, -12);
  // 2147483648 is one above the largest 32-bit signed number.
  EXPECT_THROW(readInt(ints, number, ','), std::runtime_error);

  // Two colours of three fields each. 258 is 256 + 2, so its low 8 bits give 2; the second colour
  // fails at its middle component.
  std::istringstream colours("1,258,3,4,x,6,");
  RgbColor colour;
  readRgbColorFromStream(colours, colour, ',');
  EXPECT_EQ(colour.red, 1);
  EXPECT_EQ(colour.green, 2) << "the low 8 bits";
  EXPECT_EQ(colour.blue, 3);
  try {
    readRgbColorFromStream(colours, colour, ',');
    FAIL();
  } catch (const std::runtime_error& e) {
    // The message of the failed component is appended to that of the colour, so both parts are
    // fixed here.
    EXPECT_STREQ(e.what(),
                 "Failed to read a value of type 'qk::RgbColor' from input stream. "
                 "Failed to read a value of type 'unsigned long long'");
  }
  EXPECT_EQ(colour.red, 4) << "components read before the failure keep their values";
  // Still the 2 of the first colour, since the failed component was not stored.
  EXPECT_EQ(colour.green, 2);
}

TEST(SharedReaders, AnOverlongFieldFailsTheStream) {
  std::istringstream in(std::string(300, '7') + ",1,");
  PropertyTemplate::Int value;
  EXPECT_THROW(value.readText(in, ','), std::runtime_error);
  // So many digits would be out of range for an int anyway; the failed stream is what shows that
  // the length was the problem. Nothing clears that state, so the valid "1" behind it cannot be
  // read.
  EXPECT_TRUE(in.fail());
  EXPECT_THROW(value.readText(in, ','), std::runtime_error) << "every later field reads empty";
}

}  // namespace
}  // namespace qk
