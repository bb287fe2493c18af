/*
 * Pins the text and XML forms of property sets and the rules for adding, finding and reading their
 * entries. A formal set lists prototypes, added by class or by name; an actual set built from it
 * holds a value of the same class at the same index, so the tests reach values by the index at
 * which the prototype was added. When values are read from text, the count comes off the stream
 * first and is then passed to readValues. Failures are mostly compared by their message through
 * errorOf, and the last test builds and frees sets on several threads.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>
#include <stdexcept>
#include <functional>
#include <thread>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/FileSystemFormalProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/NamedProperties.h"
#include "graph/PropertyText.h"
#include "graph/XmlElement.h"
#include "PropertyTestSupport.h"

namespace qk {
namespace {

using test::setText;
using test::textOf;

// The fold over the comma operator adds the classes from left to right, so the first template
// argument gets index 0. The tests count on this order when they call at with a fixed index.
template <class... P>
void addAll(FormalProperties& formal) {
  (formal.addProperty(P()), ...);
}

// Turns a failure into text that can be compared. An action that returns normally gives "no
// error", so a check for an expected message also fails when nothing is thrown.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(PropertySets, TextFormsOfFormalAndActualSets) {
  FormalProperties formal;
  addAll<Name, X, Y>(formal);
  // Both kinds of set write their count, each entry with a comma after it, and a closing #. A
  // formal set writes quoted class names, an actual set the bare values.
  EXPECT_EQ(setText(formal), "3,\"Name\",\"X\",\"Y\",#");
  ActualProperties values(formal);
  values.at<Name>(0).set(L"Data");
  EXPECT_EQ(setText(values), "3,Data,50,50,#");
  EXPECT_EQ(setText(FormalProperties()), "0,#");
  EXPECT_EQ(setText(ActualProperties(FormalProperties())), "0,#");
}

TEST(PropertySets, ActualValuesStartAsThePrototypes) {
  FormalProperties formal;
  addAll<X, Weight, filesy::FullPath>(formal);
  ActualProperties values(formal);
  EXPECT_EQ(values.at<X>(0).value, 50);
  EXPECT_EQ(values.at<Weight>(1).value, 1);
  // This must be an assert: the loop below indexes three entries, so a shorter set has to end the
  // test first.
  ASSERT_EQ(values.count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(values.properties[i].type(), formal.properties[i].type());
}

TEST(PropertySets, IndexOfAndFindMatchTheExactClass) {
  FormalProperties formal;
  addAll<_V1>(formal);
  // The index for "not found" is spelled out here as 2^32 - 1, which pins the number itself and
  // not just the constant used below.
  EXPECT_EQ(formal.indexOf(Visited()), 4294967295u);
  ActualProperties values(formal);
  EXPECT_EQ(values.indexOf(Visited()), noPropertyIndex);
  EXPECT_EQ(errorOf([&] { values.find(Visited()); }), "Property does not exist");
  EXPECT_THROW(values.find(Visited()), std::logic_error);
  EXPECT_EQ(values.find(_V1()), values.properties[0]);

  FormalProperties visited;
  addAll<Visited>(visited);
  EXPECT_EQ(visited.indexOf(_V1()), noPropertyIndex);
  EXPECT_EQ(visited.indexOf(Visited()), 0u);
}

TEST(PropertySets, UpToDateTwiceFindsTheFirst) {
  filesy::FormalProperties formal;
  for (const char* name : {"Name", "Size", "UpToDate", "UpToDate", "FullPath"}) formal.addPropertyByName(name);
  std::uint64_t first = formal.indexOf(filesy::UpToDate());
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(formal.properties[first + 1]->name(), "UpToDate");
  ActualProperties values(formal);
  // Only the second UpToDate is set, and the first must stay 0. The expected fields are an empty
  // Name, Size 0, the two flags 0 and 1, and a FullPath that writes nothing.
  values.at<filesy::UpToDate>(first + 1).set(true);
  EXPECT_EQ(setText(values), "5,,0,0,1,,#");
}

// Every name of the chain appends a class of that name; library names pass through the
// file-system set.
class NameChain : public ::testing::TestWithParam<const char*> {};

TEST_P(NameChain, AppendsTheNamedClass) {
  filesy::FormalProperties formal;
  formal.addPropertyByName(GetParam());
  ASSERT_EQ(formal.count(), 1u);
  EXPECT_EQ(formal.properties[0]->name(), GetParam());
}

// With no name generator given, gtest numbers the cases, so a parameter such as
// "Primitive(__int64)" need not be a valid test name.
INSTANTIATE_TEST_SUITE_P(
    LibraryNames, NameChain,
    ::testing::Values("Int", "Real", "Bool", "String", "Pointer", "UInt", "UInt64", "Visited", "Color", "Name",
                      "Weight", "X", "Y", "Z", "Selected", "Primitive(__int64)", "Primitive(unsigned __int64)",
                      "_I1", "_I2", "_I3", "_R1", "_R2", "_R3", "_V1", "Fading", "Unfaded"));
INSTANTIATE_TEST_SUITE_P(FileSystemNames, NameChain,
                         ::testing::Values("AttributeFlags", "DiskCapacity", "DiskFreeSpace", "DiskLabel",
                                           "CreationTime", "ModificationTime", "AccessTime", "FileSystemType",
                                           "Size", "SubtreeSize", "UpToDate", "FileCount", "FullPath"));

TEST(PropertySets, NameChainDefaultsAndUnknownNames) {
  filesy::FormalProperties formal;
  formal.addPropertyByName("X");
  formal.addPropertyByName("Weight");
  ActualProperties values(formal);
  EXPECT_EQ(setText(values), "2,50,1,#");

  FormalProperties generic;
  // The names for bool and double raise no error but append nothing, so these four calls leave two
  // entries.
  generic.addPropertyByName("Primitive(char)");
  generic.addPropertyByName("Primitive(unsigned int)");
  generic.addPropertyByName("Primitive(bool)");
  generic.addPropertyByName("Primitive(double)");
  EXPECT_EQ(setText(generic), "2,\"Primitive(char)\",\"Primitive(unsigned int)\",#");

  EXPECT_EQ(errorOf([&] { formal.addPropertyByName("Foo"); }), "Unknown property Foo");
  // UpToDate is known to the file-system set but not to the plain one, so the same name that works
  // in the tests above is refused here.
  EXPECT_EQ(errorOf([&] { generic.addPropertyByName("UpToDate"); }), "Unknown property UpToDate");
  EXPECT_EQ(errorOf([&] { formal.addPropertyByName("AtomicBool"); }), "Unknown property AtomicBool");
  EXPECT_EQ(errorOf([&] { formal.addPropertyByName("x"); }), "Unknown property x");
  EXPECT_EQ(formal.count(), 2u) << "failed names append nothing";
}

TEST(PropertySets, ReadFormalListAppends) {
  filesy::FormalProperties formal;
  // One stream holds two lists, the first ended by \r\n and the second by \n. Each readText takes
  // one list and appends to what the set already has, so the count goes from 2 to 4.
  std::istringstream in("2,\"X\",\"Y\",#\r\n2,\"X\",\"Y\",#\n");
  formal.readText(in);
  EXPECT_EQ(formal.count(), 2u);
  formal.readText(in);
  EXPECT_EQ(setText(formal), "4,\"X\",\"Y\",\"X\",\"Y\",#");
}

TEST(PropertySets, ReadFormalListErrors) {
  // In the last case the count promises two names but only one is there. What follows "X" is then
  // taken for a name, which is why the message ends in a line break.
  const std::pair<const char*, const char*> cases[] = {
      {",\"X\",#\n", "Failed to read formal properties count"},
      {"a,\"X\",#\n", "Failed to read formal properties count"},
      {"1,\"X\",\n", "Failed to read \"#\" from input stream"},
      {"1,\"Nope\",#\n", "Unknown property Nope"},
      {"2,\"X\",#\n", "Unknown property \n"},
  };
  for (const auto& [text, error] : cases) {
    filesy::FormalProperties formal;
    std::istringstream in(text);
    EXPECT_EQ(errorOf([&] { formal.readText(in); }), error) << text;
  }
  filesy::FormalProperties partial;
  std::istringstream in("2,\"X\",\"Nope\",#\n");
  EXPECT_THROW(partial.readText(in), std::runtime_error);
  EXPECT_EQ(partial.count(), 1u) << "entries before the error stay";
}

TEST(PropertySets, ReadValueLists) {
  filesy::FormalProperties formal;
  for (const char* name : {"Name", "X", "Y"}) formal.addPropertyByName(name);
  ActualProperties values(formal);
  std::istringstream in("3,Data,60,70,#\r\n4,a,1,2,3,#\n");
  // readCount fails with the message its caller passes in, so the caller decides what the error
  // says. The number it returns tells readValues how many fields to read from there on.
  values.readValues(in, readCount(in, "Failed to read vertex property count"));
  EXPECT_EQ(setText(values), "3,Data,60,70,#");
  // The second list announces four values for a set of three entries, so the fourth has no entry
  // to go to.
  EXPECT_EQ(errorOf([&] { values.readValues(in, readCount(in, "count")); }), "Property does not exist");
  std::istringstream bad("x,");
  EXPECT_EQ(errorOf([&] { readCount(bad, "Failed to read vertex property count"); }),
            "Failed to read vertex property count");
}

TEST(PropertySets, StringFieldHoldsAtMost1023Bytes) {
  filesy::FormalProperties formal;
  formal.addPropertyByName("String");
  formal.addPropertyByName("Int");
  for (std::size_t length : {1023u, 1024u}) {
    ActualProperties values(formal);
    // Two bytes are left for the character put in front, so the field is exactly length bytes
    // long. For 1023 that is 1021 letters plus one two-byte character, which read back as 1022
    // characters.
    std::string text(length - 2, 'a');
    text = "\xC3\xA9" + text;  // two bytes of UTF-8 first
    std::istringstream in("2," + text + ",5,#\n");
    std::uint64_t count = readCount(in, "count");
    if (length == 1023) {
      values.readValues(in, count);
      EXPECT_EQ(values.at<String>(0).get().size(), 1022u);
      // The 5 shows that reading the longest allowed field stops at its comma and leaves the next
      // field whole.
      EXPECT_EQ(values.at<PropertyTemplate::Int>(1).value, 5);
    } else {
      EXPECT_THROW(values.readValues(in, count), std::runtime_error) << "the rest of the set fails";
    }
  }
}

TEST(PropertySets, MemoryOnlyPathKeepsItsValueThroughText) {
  filesy::FormalProperties formal;
  for (const char* name : {"FullPath", "Size"}) formal.addPropertyByName(name);
  ActualProperties values(formal);
  values.at<filesy::FullPath>(0).set(L"C:\\Data");
  values.at<filesy::Size>(1).value = 12;
  std::string text = setText(values);
  EXPECT_EQ(text, "2,,12,#");
  std::istringstream in(text + "\n");
  // FullPath writes an empty field that still holds its place, so 12 goes back to Size. Reading
  // that empty field leaves the path in memory as it was.
  values.readValues(in, readCount(in, "count"));
  EXPECT_EQ(values.at<filesy::FullPath>(0).get(), L"C:\\Data");
}

// TiXmlPrinter by default indents by four spaces and breaks lines with \n; the exact text expected
// for the Edge element relies on this.
std::string printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  node.Accept(&printer);
  return printer.Str();
}

TEST(PropertyXml, FormalAndActualSetsRoundTrip) {
  filesy::FormalProperties formal;
  for (const char* name : {"Name", "AttributeFlags", "CreationTime", "Size", "UpToDate", "UpToDate", "FullPath",
                           "X", "Real", "Color", "Pointer"})
    formal.addPropertyByName(name);
  XmlElement formalXml("VertexFormalProperties");
  formal.writeXml(formalXml);
  EXPECT_STREQ(formalXml.Attribute("Count"), "11");

  ActualProperties values(formal);
  // The name has a comma, a character beyond ASCII and the characters XML must escape, so the
  // round trip fails if any of them is written raw or cut.
  values.at<Name>(0).set(L"a,b \u00e9<&>");
  values.at<filesy::AttributeFlags>(1).value = 0x10;
  // The low half lies above 2147483647, the largest signed 32-bit number, so it survives only if
  // it is handled as unsigned. The Size below likewise needs more than 32 bits.
  values.at<filesy::CreationTime>(2).value = FILETIME{4000000000u, 30};
  values.at<filesy::Size>(3).value = 1ull << 40;
  // This is the second of two UpToDate entries; the one at index 4 stays false, so mixing up the
  // two would show in the final text.
  values.at<filesy::UpToDate>(5).set(true);
  values.at<filesy::FullPath>(6).set(L"C:\\a");
  values.at<X>(7).value = -3;
  values.at<PropertyTemplate::Real>(8).value = 0.5;
  values.at<Color>(9).value = Color::white;
  XmlElement valuesXml("Vertex");
  values.writeXml(valuesXml);
  EXPECT_STREQ(valuesXml.Attribute("PropertyCount"), "11");

  TiXmlDocument document;
  // Both elements are wrapped in one root so that a single parse gives both; RootElement would
  // otherwise return just the first.
  document.Parse(("<Doc>" + printed(formalXml) + printed(valuesXml) + "</Doc>").c_str());
  ASSERT_FALSE(document.Error()) << document.ErrorDesc();
  const TiXmlElement* root = document.RootElement();

  filesy::FormalProperties readFormal;
  readFormal.readXml(*root->FirstChildElement("VertexFormalProperties"));
  EXPECT_EQ(setText(readFormal), setText(formal));

  ActualProperties readValues(readFormal);
  const TiXmlElement* child = root->FirstChildElement("Vertex")->FirstChildElement();
  // The value elements stand in the set's order, so entries and elements are walked side by side.
  // A lookup by name could not tell the two UpToDate elements apart.
  for (const PropertyRef value : readValues.properties) {
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->ValueStr(), value->name());
    value->readXml(*child);
    child = child->NextSiblingElement();
  }
  EXPECT_EQ(setText(readValues), setText(values));
  // The text comparison above cannot show this, because a FullPath writes an empty field whatever
  // it holds.
  EXPECT_EQ(readValues.at<filesy::FullPath>(6).get(), L"") << "never stored";
}

TEST(PropertyXml, FormalSetReadEdgeCases) {
  filesy::FormalProperties formal;
  XmlElement noCount("Set");
  // LinkEndChild takes ownership of the new node, so the test does not free it. Without a Count
  // the X is ignored, just as with a Count of 0 below.
  noCount.LinkEndChild(new TiXmlElement("X"));
  formal.readXml(noCount);
  XmlElement zero("Set");
  zero.SetAttribute("Count", 0);
  zero.LinkEndChild(new TiXmlElement("X"));
  formal.readXml(zero);
  EXPECT_EQ(formal.count(), 0u);

  XmlElement tooFew("Set");
  // Two elements are promised but only one follows the note, so X is appended before the read
  // fails and the set grows from 0 to 1.
  tooFew.SetAttribute("Count", 2);
  tooFew.LinkEndChild(new TiXmlComment("a note"));
  tooFew.LinkEndChild(new TiXmlElement("X"));
  EXPECT_EQ(errorOf([&] { formal.readXml(tooFew); }), "Error reading formal properties");
  EXPECT_EQ(formal.count(), 1u) << "comments are skipped; the element before the error stays";

  // The braces matter: with round brackets this line would declare a function instead of a set.
  ActualProperties empty{FormalProperties()};
  XmlElement emptyXml("Vertex");
  empty.writeXml(emptyXml);
  EXPECT_STREQ(emptyXml.Attribute("PropertyCount"), "0");
  EXPECT_EQ(emptyXml.FirstChild(), nullptr);
}

TEST(XmlElementTest, AddNumberChildWritesASignedDecimal) {
  XmlElement element("Edge");
  // The -1 must not turn into a large unsigned number, and 4294967296, which is 2^32, must not be
  // cut to 0 by a 32-bit type.
  element.addNumberChild("FirstVertexId", -1);
  element.addNumberChild("SecondVertexId", 4294967296);
  EXPECT_EQ(printed(element),
            "<Edge>\n    <FirstVertexId>-1</FirstVertexId>\n    <SecondVertexId>4294967296</SecondVertexId>\n</Edge>\n");
}

// Property objects come from a shared pool; sets built and freed on several threads at once.
TEST(PropertySets, SetsAreBuiltAndFreedOnSeveralThreads) {
  filesy::FormalProperties formal;
  for (const char* name : {"Name", "Size", "UpToDate", "UpToDate", "CreationTime", "FullPath"})
    formal.addPropertyByName(name);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The formal set is shared and only read here, while t is copied because the loop changes it
    // as the threads start.
    threads.emplace_back([&formal, t] {
      std::vector<ActualProperties*> sets;
      for (int i = 0; i < 2000; ++i) {
        // All 2000 sets of a thread exist before the first is freed, and each carries its own
        // number: thread 2 gives set 5 the Size 20005. As i stays below 10000, no two sets share a
        // number, so memory handed out twice can show up as a wrong Size.
        sets.push_back(new ActualProperties(formal));
        sets.back()->at<filesy::Size>(1).value = static_cast<std::uint64_t>(t * 10000 + i);
      }
      for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(sets[i]->at<filesy::Size>(1).value, static_cast<std::uint64_t>(t * 10000 + i));
        delete sets[i];
      }
    });
  }
  // The threads use formal by reference, so they must end before it is destroyed; destroying a
  // thread that was not joined would also end the program.
  for (auto& thread : threads) thread.join();
}

}  // namespace
}  // namespace qk
