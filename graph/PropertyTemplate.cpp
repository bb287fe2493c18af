/*
 * Converts property values to and from delimited text. Reading copies one field from the stream
 * into a stack buffer, then the readValue overload for the value's type parses it or throws.
 * Writing sends characters straight to the stream, so its formatting flags have no effect.
 * Atomic<bool> shares the flag reader with Primitive<bool> and writes the same digits. The
 * Primitive members are defined here and instantiated explicitly, so a further value type needs
 * both overloads, a valueTypeText specialization and an instantiation.
 */
#include "graph/PropertyTemplate.h"

#include <charconv>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "graph/PropertyText.h"

namespace qk::PropertyTemplate {
namespace {

// Each readValue overload calls this before storing anything, so a failed read leaves the old
// value in place.
[[noreturn]] void failRead(const char* type) {
  throw std::runtime_error(std::string("Failed to read a value of type '") + type + "'");
}

// Widened to a number so that a char is written as its code, not as a character: 'A' gives 65.
void writeValue(std::ostream& out, char value) { writeDecimal(out, static_cast<std::int64_t>(value)); }
void writeValue(std::ostream& out, int value) { writeDecimal(out, static_cast<std::int64_t>(value)); }
void writeValue(std::ostream& out, unsigned int value) { writeDecimal(out, static_cast<std::uint64_t>(value)); }
void writeValue(std::ostream& out, std::int64_t value) { writeDecimal(out, value); }
void writeValue(std::ostream& out, std::uint64_t value) { writeDecimal(out, value); }
void writeValue(std::ostream& out, bool value) { out.put(value ? '1' : '0'); }

void writeValue(std::ostream& out, double value) {
  char buffer[32];
  // With six significant digits the longest results, such as -1.23457e+308, take 13 characters, so
  // the buffer cannot overflow.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.write(buffer, result.ptr - buffer);
}

void writeValue(std::ostream& out, void* value) {
  static const char digits[] = "0123456789ABCDEF";
  auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
  char buffer[16];
  // Fills from the last digit backwards, four bits a step, which keeps the leading zeros: 0x1F
  // gives 000000000000001F.
  for (int i = 15; i >= 0; --i, bits >>= 4) buffer[i] = digits[bits & 0xF];
  out.write(buffer, sizeof buffer);
}

void readValue(std::string_view field, char& value) {
  std::int64_t number = 0;
  // Parsed in 64 bits first so the range can be checked before narrowing: 127 converts, 128 fails.
  if (!parseInt64(field, number) || number < -128 || number > 127) failRead("char");
  value = static_cast<char>(number);
}

void readValue(std::string_view field, int& value) {
  std::int32_t number = 0;
  if (!parseInt32(field, number)) failRead("int");
  value = number;
}

void readValue(std::string_view field, unsigned int& value) {
  std::uint32_t number = 0;
  if (!parseUInt32(field, number)) failRead("unsigned int");
  value = number;
}

void readValue(std::string_view field, std::int64_t& value) {
  std::int64_t number = 0;
  if (!parseInt64(field, number)) failRead("long long");
  value = number;
}

void readValue(std::string_view field, std::uint64_t& value) {
  std::uint64_t number = 0;
  if (!parseUInt64(field, number)) failRead("unsigned long long");
  value = number;
}

void readValue(std::string_view field, bool& value) {
  // An exact comparison: "01", " 1", "true" and an empty field all fail.
  if (field == "0") value = false;
  else if (field == "1") value = true;
  else failRead("bool");
}

// One character: "0" or "." is zero, a digit its value, anything else fails. Longer: a
// number in general notation at the start (leading blanks and a sign allowed, "inf" and
// "nan" too); what follows it is ignored.
void readValue(std::string_view field, double& value) {
  if (field.size() == 1) {
    char c = field[0];
    if (c == '.') value = 0.0;
    else if (c >= '0' && c <= '9') value = c - '0';
    else failRead("double");
    return;
  }
  const char* begin = field.data();
  const char* end = begin + field.size();
  while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r'))) ++begin;
  // from_chars accepts no leading plus, so one is skipped here. In "+-5" the plus stays, so the
  // field fails instead of reading as -5.
  if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-') ++begin;
  double number = 0.0;
  auto result = std::from_chars(begin, end, number, std::chars_format::general);
  // An empty field and an out-of-range number such as 1e999 both end here.
  if (result.ec != std::errc()) failRead("double");
  value = number;
}

// A 64-bit hexadecimal number as the C library scans it: leading blanks, a sign and a
// "0x" prefix allowed, digits of either case, text after the digits ignored.
void readValue(std::string_view field, void*& value) {
  const std::string text(field);  // the C library scans up to a terminator
  const char* begin = text.c_str();
  char* end = nullptr;
  unsigned long long bits = std::strtoull(begin, &end, 16);
  // strtoull leaves end at begin when it finds no digits, as in an empty field.
  if (end == begin) failRead("void*");
  value = reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
}

template <class T>
const char* valueTypeText();
template <> const char* valueTypeText<char>() { return "char"; }
template <> const char* valueTypeText<int>() { return "int"; }
template <> const char* valueTypeText<unsigned int>() { return "unsigned int"; }
template <> const char* valueTypeText<std::int64_t>() { return "__int64"; }
template <> const char* valueTypeText<std::uint64_t>() { return "unsigned __int64"; }
template <> const char* valueTypeText<double>() { return "double"; }
template <> const char* valueTypeText<bool>() { return "bool"; }
// Null makes valueType() fall back to the run-time type name.
template <> const char* valueTypeText<void*>() { return nullptr; }

}  // namespace

template <class T>
void Primitive<T>::writeText(std::ostream& out) const {
  writeValue(out, this->value);
}

template <class T>
void Primitive<T>::readText(std::istream& in, char delimiter) {
  // readFieldInto needs room for stringFieldSize characters, although valueFieldSize limits this
  // field to 255. The view it returns points into this buffer, so it must be parsed before
  // returning.
  char buffer[stringFieldSize];
  readValue(readFieldInto(in, valueFieldSize, delimiter, buffer), this->value);
}

template <class T>
const std::string& Primitive<T>::typeName() const {
  // typeid is given the class, not *this, so a derived object that inherits this method reports
  // the Primitive type.
  static const std::string name = readableTypeName(typeid(Primitive<T>));
  return name;
}

template <class T>
const std::string& Primitive<T>::className() {
  static const std::string name = "Primitive(" + valueType() + ")";
  return name;
}

template <class T>
const std::string& Primitive<T>::valueType() {
  static const std::string name =
      valueTypeText<T>() != nullptr ? std::string(valueTypeText<T>()) : readableTypeName(typeid(T));
  return name;
}

// The header declares these instantiations extern, so users of the class rely on the definitions
// emitted here and would fail to link without them.
template class Primitive<char>;
template class Primitive<int>;
template class Primitive<unsigned int>;
template class Primitive<std::int64_t>;
template class Primitive<std::uint64_t>;
template class Primitive<double>;
template class Primitive<bool>;
template class Primitive<void*>;

QK_PROPERTY_CLASS_NAME(Int, "Int")
QK_PROPERTY_CLASS_NAME(UInt, "UInt")
QK_PROPERTY_CLASS_NAME(UInt64, "UInt64")
QK_PROPERTY_CLASS_NAME(Real, "Real")
QK_PROPERTY_CLASS_NAME(Bool, "Bool")
QK_PROPERTY_CLASS_NAME(Pointer, "Pointer")
QK_PROPERTY_CLASS_NAME(AtomicBool, "AtomicBool")
QK_PROPERTY_CLASS_NAME(Atomic<bool>, "Atomic(bool)")

void Atomic<bool>::assign(const Property& source) {
  // A source of another class, a Primitive<bool> included, fails the cast and leaves the flag
  // unchanged.
  const auto* typed = dynamic_cast<const Atomic*>(&source);
  if (typed != nullptr && typed != this) copyValue(*typed);
}

void Atomic<bool>::writeText(std::ostream& out) const { out.put(value.load() ? '1' : '0'); }

void Atomic<bool>::readText(std::istream& in, char delimiter) {
  // Parsed into a local because readValue needs a plain bool; other threads see one exchange, and
  // none when the field is bad.
  bool flag = false;
  char buffer[stringFieldSize];
  readValue(readFieldInto(in, valueFieldSize, delimiter, buffer), flag);
  value.exchange(flag);
}

const std::string& Atomic<bool>::valueTypeName() const { return Primitive<bool>::valueType(); }

// Borrows the type name of Bool, so both kinds of flag report the same type.
const std::string& Atomic<bool>::typeName() const { return prototypeOf<Bool>().typeName(); }

}  // namespace qk::PropertyTemplate

namespace qk {

void SizeInBytes::assign(const Property& source) {
  // Narrower than the inherited assign: a plain UInt64 source is ignored, and only another
  // SizeInBytes passes on its value.
  const auto* typed = dynamic_cast<const SizeInBytes*>(&source);
  if (typed != nullptr && typed != this) copyValue(*typed);
}

}  // namespace qk
