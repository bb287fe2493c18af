#include "graph/StringProperties.h"

#include <utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "framework/TextConversion.h"
#include "graph/PropertyText.h"

namespace qk {
namespace {

constexpr char storedComma = '\3';

bool quoted(std::string_view text) {
  return !text.empty() && text.front() == '"' && text.back() == '"';
}

// A code point that wideToUtf8 converts: not a surrogate, not U+FFFE or U+FFFF, at most
// U+10FFFF.
bool isUnicode(std::uint32_t u) {
  return u < 0xD800u || (u >= 0xE000u && u <= 0x10FFFFu && u != 0xFFFEu && u != 0xFFFFu);
}

// The compact form of a unit: UTF-8's sequences of 1 to 4 bytes for values below 2^21
// (surrogates included), above that the lead byte 0xF8..0xFB with five continuation bytes.
std::size_t encodedLength(std::uint32_t u) {
  return u < 0x80u ? 1 : u < 0x800u ? 2 : u < 0x10000u ? 3 : u < 0x200000u ? 4 : 6;
}

char* encodeUnit(char* out, std::uint32_t u) {
  auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
  if (u < 0x80u) {
    put(u);
  } else if (u < 0x800u) {
    put(0xC0u | (u >> 6));
    put(0x80u | (u & 0x3Fu));
  } else if (u < 0x10000u) {
    put(0xE0u | (u >> 12));
    put(0x80u | ((u >> 6) & 0x3Fu));
    put(0x80u | (u & 0x3Fu));
  } else if (u < 0x200000u) {
    put(0xF0u | (u >> 18));
    put(0x80u | ((u >> 12) & 0x3Fu));
    put(0x80u | ((u >> 6) & 0x3Fu));
    put(0x80u | (u & 0x3Fu));
  } else {
    put(0xF8u | (u >> 30));
    for (int shift = 24; shift >= 0; shift -= 6) put(0x80u | ((u >> shift) & 0x3Fu));
  }
  return out;
}

// Decodes one unit of the compact form (always well formed: written by encodeUnit or
// checked as UTF-8) and moves past it.
std::uint32_t decodeUnit(const unsigned char*& at) {
  const std::uint32_t lead = *at++;
  if (lead < 0x80u) return lead;
  int more;
  std::uint32_t value;
  if (lead < 0xE0u) {
    more = 1;
    value = lead & 0x1Fu;
  } else if (lead < 0xF0u) {
    more = 2;
    value = lead & 0x0Fu;
  } else if (lead < 0xF8u) {
    more = 3;
    value = lead & 0x07u;
  } else {
    more = 5;
    value = lead & 0x03u;
  }
  while (more-- > 0) value = (value << 6) | (*at++ & 0x3Fu);
  return value;
}

// Whether the bytes are UTF-8 that utf8ToWide decodes: well formed, no surrogate, nothing
// above U+10FFFF, no U+FFFE or U+FFFF (EF BF BE, EF BF BF).
bool validUtf8(std::string_view text) {
  if (!utf8::is_valid(text.begin(), text.end())) return false;
  for (std::size_t at = text.find('\xEF'); at != std::string_view::npos; at = text.find('\xEF', at + 1))
    if (at + 2 < text.size() && text[at + 1] == '\xBF' && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) return false;
  return true;
}

}  // namespace

const char* StringValue::data() const {
  if ((tag() & onHeap) == 0) return reinterpret_cast<const char*>(bytes_);
  const char* block;
  std::memcpy(&block, bytes_, sizeof block);
  return block;
}

std::size_t StringValue::size() const {
  if ((tag() & onHeap) == 0) return tag() & inlineSize;
  std::uint32_t count;
  std::memcpy(&count, bytes_ + sizeof(char*), sizeof count);
  return count;
}

void StringValue::release() {
  if ((tag() & onHeap) != 0) delete[] data();
  std::memset(bytes_, 0, sizeof bytes_);
}

char* StringValue::replaceStorage(std::size_t count, unsigned char flags) {
  char* block = nullptr;
  if (count > inlineCapacity) {
    if (count > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("qk::String value too long");
    block = new char[count];
  }
  release();
  if (block == nullptr) {
    bytes_[inlineCapacity] = static_cast<unsigned char>(flags | count);
    return reinterpret_cast<char*>(bytes_);
  }
  const auto count32 = static_cast<std::uint32_t>(count);
  std::memcpy(bytes_, &block, sizeof block);
  std::memcpy(bytes_ + sizeof block, &count32, sizeof count32);
  bytes_[inlineCapacity] = static_cast<unsigned char>(flags | onHeap);
  return block;
}

void StringValue::storeBytes(const char* text, std::size_t count, unsigned char flags) {
  std::memcpy(replaceStorage(count, flags), text, count);
}

void StringValue::store(std::wstring_view text) {
  std::size_t count = 0;
  unsigned char flags = ascii;
  for (const wchar_t unit : text) {
    const auto u = static_cast<std::uint32_t>(unit);
    if (u >= 0x80u) flags &= static_cast<unsigned char>(~ascii);
    if (!isUnicode(u)) flags |= raw;
    count += encodedLength(u);
  }
  char* out = replaceStorage(count, flags);
  for (const wchar_t unit : text) out = encodeUnit(out, static_cast<std::uint32_t>(unit));
}

void StringValue::copyValue(const StringValue& source) {
  if (&source == this) return;
  storeBytes(source.data(), source.size(), source.tag() & (raw | ascii));
}

void StringValue::getInto(std::wstring& target) const {
  const char* text = data();
  const std::size_t count = size();
  if (tag() & ascii) {
    // Widened in place: assign() from a char range would build a temporary string.
    target.resize(count);
    for (std::size_t i = 0; i < count; ++i) target[i] = static_cast<wchar_t>(text[i]);
    return;
  }
  target.clear();
  target.reserve(count);
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  const auto* end = at + count;
  while (at != end) target.push_back(static_cast<wchar_t>(decodeUnit(at)));
}

bool StringValue::equals(std::wstring_view value) const {
  const char* text = data();
  const std::size_t count = size();
  if (tag() & ascii) {
    if (value.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i)
      if (value[i] != static_cast<wchar_t>(text[i])) return false;
    return true;
  }
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  const auto* end = at + count;
  std::size_t i = 0;
  for (; at != end; ++i)
    if (i == value.size() || value[i] != static_cast<wchar_t>(decodeUnit(at))) return false;
  return i == value.size();
}

bool StringValue::sameValue(const StringValue& other) const {
  if (tag() != other.tag()) return false;
  const std::size_t count = size();
  return count == other.size() && std::memcmp(data(), other.data(), count) == 0;
}

void StringValue::swapValue(StringValue& other) noexcept {
  if (&other == this) return;
  unsigned char held[sizeof bytes_];
  std::memcpy(held, bytes_, sizeof bytes_);
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  std::memcpy(other.bytes_, held, sizeof held);
}

std::wstring StringValue::get() const {
  std::wstring value;
  getInto(value);
  return value;
}

void String::assign(const Property& source) {
  const auto* typed = dynamic_cast<const String*>(&source);
  if (typed != nullptr && typed != this) copyValue(*typed);
}

void String::writeText(std::ostream& out) const {
  // A value outside Unicode fails in the conversion, with its exception.
  if (tag() & raw) wideToUtf8(get());
  std::string text(data(), size());
  std::replace(text.begin(), text.end(), ',', storedComma);
  // The reader drops one pair of enclosing quotes; add one so that such a value survives.
  if (quoted(text)) text = '"' + text + '"';
  out << text;
}

void String::readText(std::istream& in, char delimiter) {
  char buffer[stringFieldSize];
  char* begin = buffer;
  char* end = buffer + readFieldInto(in, stringFieldSize, delimiter, buffer).size();
  if (quoted(std::string_view(begin, static_cast<std::size_t>(end - begin)))) {
    if (end - begin == 1) {
      end = begin;
    } else {
      ++begin;
      --end;
    }
  }
  std::replace(begin, end, storedComma, delimiter);
  const std::string_view field(begin, static_cast<std::size_t>(end - begin));
  // Checked whole before it replaces the value, so a bad field leaves the value as it was.
  // Valid UTF-8 is the compact form itself; anything else fails in the conversion.
  const bool isAscii = std::all_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80u; });
  if (isAscii || validUtf8(field)) {
    storeBytes(field.data(), field.size(), isAscii ? ascii : 0);
    return;
  }
  store(utf8ToWide(field));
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
