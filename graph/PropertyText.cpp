#include "graph/PropertyText.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace qk {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Splits a field into sign and magnitude under the whole-field rules; `overflow` is set
// when the magnitude exceeds 64 bits (the field is then still well-formed).
bool parseDecimal(std::string_view field, bool& negative, std::uint64_t& magnitude, bool& overflow) {
  std::size_t i = 0;
  while (i < field.size() && isBlank(field[i])) ++i;
  negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  std::size_t firstDigit = i;
  magnitude = 0;
  overflow = false;
  // The limits are constants, so the range check costs no division per digit.
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  constexpr std::uint64_t maxTenth = max / 10;
  constexpr unsigned maxLastDigit = static_cast<unsigned>(max % 10);
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    unsigned digit = static_cast<unsigned>(field[i] - '0');
    if (magnitude > maxTenth || (magnitude == maxTenth && digit > maxLastDigit)) overflow = true;
    else magnitude = magnitude * 10 + digit;
  }
  return i > firstDigit && i == field.size();
}

// The stream buffer's get area, reached through member pointers named in a derived class
// (the way to its protected members from outside).
struct GetArea : std::streambuf {
  static char* next(std::streambuf& buffer) { return (buffer.*&GetArea::gptr)(); }
  static char* end(std::streambuf& buffer) { return (buffer.*&GetArea::egptr)(); }
  static void skip(std::streambuf& buffer, int count) { (buffer.*&GetArea::gbump)(count); }
};

// The field as the character loop of readFieldInto reads it, when its delimiter lies
// within the first `size` characters of the get area: copied in one pass over local
// pointers, where the loop's every store may alias the stream buffer's own pointers and
// makes them be read again. Answers the characters stored (up to the first null), or
// npos with nothing consumed when the loop must decide.
std::size_t readFieldInGetArea(std::streambuf& source, std::size_t size, char delimiter, char* buffer) {
  const char* next = GetArea::next(source);
  const char* end = GetArea::end(source);
  if (next == nullptr || next >= end) return std::string::npos;
  const std::size_t looked = std::min<std::size_t>(static_cast<std::size_t>(end - next), size);
  std::size_t length = 0;
  bool null = false;
  for (; length < looked; ++length) {
    const char c = next[length];
    if (c == delimiter) break;
    null |= c == '\0';
    buffer[length] = c;
  }
  if (length == looked) return std::string::npos;
  GetArea::skip(source, static_cast<int>(length + 1));
  return null ? static_cast<std::size_t>(std::find(buffer, buffer + length, '\0') - buffer) : length;
}

}  // namespace

std::string readField(std::istream& in, std::size_t size, char delimiter) {
  char buffer[stringFieldSize];
  return std::string(readFieldInto(in, size, delimiter, buffer));
}

std::string_view readFieldInto(std::istream& in, std::size_t size, char delimiter, char* buffer) {
  // Every field of the formats fits the largest buffer; a larger size is a caller's fault.
  if (size > stringFieldSize) size = stringFieldSize;
  std::size_t length = in.good() ? readFieldInGetArea(*in.rdbuf(), size, delimiter, buffer) : std::string::npos;
  if (length == std::string::npos) {
    // As std::istream::getline into a buffer of `size` would, read from the stream buffer
    // directly: a cache holds millions of short fields, where getline's guard object, its
    // search and the measuring of the buffer took more than the characters.
    std::size_t stored = 0, extracted = 0;
    std::size_t firstNull = std::string::npos;  // the buffer's text ends there
    std::ios::iostate state = std::ios::goodbit;
    if (!in.good()) {
      state = std::ios::failbit;
    } else {
      std::streambuf* source = in.rdbuf();
      try {
        for (;;) {
          const int next = source->sgetc();
          if (next == std::char_traits<char>::eof()) {
            state |= std::ios::eofbit;
            break;
          }
          const char c = std::char_traits<char>::to_char_type(next);
          if (c == delimiter) {
            source->sbumpc();
            ++extracted;
            break;
          }
          if (stored + 1 >= size) {
            state |= std::ios::failbit;
            break;
          }
          if (c == '\0' && firstNull == std::string::npos) firstNull = stored;
          buffer[stored++] = c;
          source->sbumpc();
          ++extracted;
        }
      } catch (...) {
        state |= std::ios::badbit;
      }
      if (extracted == 0) state |= std::ios::failbit;
    }
    length = firstNull == std::string::npos ? stored : firstNull;
    in.setstate(state);
  }
  if (delimiter == '\n' && length > 0 && buffer[length - 1] == '\r') --length;
  return std::string_view(buffer, length);
}

bool parseInt32(std::string_view field, std::int32_t& out) {
  bool negative = false, overflow = false;
  std::uint64_t magnitude = 0;
  if (!parseDecimal(field, negative, magnitude, overflow) || overflow) return false;
  if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                 : static_cast<std::int32_t>(magnitude);
  return true;
}

bool parseUInt32(std::string_view field, std::uint32_t& out) {
  bool negative = false, overflow = false;
  std::uint64_t magnitude = 0;
  if (!parseDecimal(field, negative, magnitude, overflow) || overflow) return false;
  if (magnitude > 0xFFFFFFFFull) return false;
  std::uint32_t value = static_cast<std::uint32_t>(magnitude);
  out = negative ? static_cast<std::uint32_t>(0u - value) : value;
  return true;
}

bool parseUInt64(std::string_view field, std::uint64_t& out) {
  bool negative = false, overflow = false;
  std::uint64_t magnitude = 0;
  if (!parseDecimal(field, negative, magnitude, overflow) || overflow) return false;
  out = negative ? 0 - magnitude : magnitude;
  return true;
}

bool parseInt64(std::string_view field, std::int64_t& out) {
  bool negative = false, overflow = false;
  std::uint64_t magnitude = 0;
  if (!parseDecimal(field, negative, magnitude, overflow) || overflow) return false;
  constexpr std::uint64_t limit = 9223372036854775807ull;
  if (magnitude > (negative ? limit + 1 : limit)) return false;
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

template <class N>
void writeNumber(std::ostream& out, N value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.write(buffer, result.ptr - buffer);
}

void writeDecimal(std::ostream& out, std::uint64_t value) { writeNumber(out, value); }

void writeDecimal(std::ostream& out, std::int64_t value) { writeNumber(out, value); }

void expectToken(std::istream& in, const char* token, char delimiter) {
  char buffer[stringFieldSize];
  const std::string_view field = readFieldInto(in, tokenFieldSize, delimiter, buffer);
  // Compared in place: most tokens are one character, read millions of times in a load.
  std::size_t same = 0;
  while (same < field.size() && token[same] == field[same]) ++same;
  if (same != field.size() || token[same] != '\0')
    throw std::runtime_error(std::string("Failed to read \"") + token + "\" from input stream");
}

void readInt(std::istream& in, std::int32_t& out, char delimiter) {
  if (!parseInt32(readField(in, countFieldSize, delimiter), out))
    throw std::runtime_error("Failed to read a value of type 'int'");
}

void readRgbColorFromStream(std::istream& in, RgbColor& out, char delimiter) {
  std::uint8_t RgbColor::*const components[] = {&RgbColor::red, &RgbColor::green, &RgbColor::blue};
  for (auto component : components) {
    std::uint64_t value = 0;
    if (!parseUInt64(readField(in, countFieldSize, delimiter), value))
      throw std::runtime_error(
          "Failed to read a value of type 'qk::RgbColor' from input stream. "
          "Failed to read a value of type 'unsigned long long'");
    out.*component = static_cast<std::uint8_t>(value & 0xFF);
  }
}

std::uint64_t readCount(std::istream& in, const char* errorText) {
  std::uint64_t count = 0;
  if (!parseUInt64(readField(in, countFieldSize, ','), count)) throw std::runtime_error(errorText);
  return count;
}

}  // namespace qk
