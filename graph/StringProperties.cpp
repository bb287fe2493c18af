#include "graph/StringProperties.h"

#include <algorithm>
#include <ostream>

#include "framework/TextConversion.h"
#include "graph/PropertyText.h"

namespace qk {
namespace {

constexpr char storedComma = '\3';

bool quoted(const std::string& text) {
  return !text.empty() && text.front() == '"' && text.back() == '"';
}

}  // namespace

void String::assign(const Property& source) {
  const auto* typed = dynamic_cast<const String*>(&source);
  if (typed != nullptr && typed != this) copyValue(*typed);
}

void String::writeText(std::ostream& out) const {
  std::string text = wideToUtf8(value_);
  std::replace(text.begin(), text.end(), ',', storedComma);
  // The reader drops one pair of enclosing quotes; add one so that such a value survives.
  if (quoted(text)) text = '"' + text + '"';
  out << text;
}

void String::readText(std::istream& in, char delimiter) {
  std::string field = readField(in, stringFieldSize, delimiter);
  if (quoted(field)) field = field.size() == 1 ? std::string() : field.substr(1, field.size() - 2);
  std::replace(field.begin(), field.end(), storedComma, delimiter);
  // Decoded whole before it replaces the value, so a bad field leaves the value as it was.
  set(utf8ToWide(field));
}

QK_PROPERTY_CLASS_NAME(String, "String")
QK_PROPERTY_CLASS_NAME(Name, "Name")

void TempString::assign(const Property& source) {
  const auto* typed = dynamic_cast<const TempString*>(&source);
  if (typed != nullptr && typed != this) copyValue(*typed);
}

void TempString::writeText(std::ostream&) const {}

void TempString::readText(std::istream& in, char delimiter) { readField(in, valueFieldSize, delimiter); }

}  // namespace qk
