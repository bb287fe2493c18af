#pragma once
// Field reading and number parsing shared by every text reader of the graph library.
//
// A field is the text up to the next delimiter, read into a fixed-size buffer like
// std::istream::getline: the delimiter is consumed; a field that fills the buffer without
// reaching its delimiter fails the stream, after which every further field reads empty.
// When the delimiter is a line end, one CR before it is dropped (files with CR LF or LF).
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "graph/Geometry.h"

namespace qk {

// Buffer sizes in characters, terminator included.
constexpr std::size_t valueFieldSize = 256;
constexpr std::size_t stringFieldSize = 1024;
constexpr std::size_t countFieldSize = 50;
constexpr std::size_t tokenFieldSize = 255;

// Reads one field of at most size - 1 characters.
std::string readField(std::istream& in, std::size_t size, char delimiter);
// The same into `buffer` (room for stringFieldSize characters), without making a string;
// answers the field as a view of the buffer.
std::string_view readFieldInto(std::istream& in, std::size_t size, char delimiter, char* buffer);

// Whole-field decimal conversions: leading white space and one sign allowed, at least one
// digit, nothing after the digits, within range. True when the field converts.
bool parseInt32(std::string_view field, std::int32_t& out);
// A leading "-" negates modulo 2^32 ("-1" is 4294967295).
bool parseUInt32(std::string_view field, std::uint32_t& out);
// A leading "-" negates modulo 2^64.
bool parseUInt64(std::string_view field, std::uint64_t& out);
bool parseInt64(std::string_view field, std::int64_t& out);

// Write the number in decimal, without the stream's formatting (no locale, no width).
void writeDecimal(std::ostream& out, std::uint64_t value);
void writeDecimal(std::ostream& out, std::int64_t value);

// Reads a field of at most 254 characters; throws std::runtime_error
// "Failed to read \"<token>\" from input stream" unless it equals the token.
void expectToken(std::istream& in, const char* token, char delimiter);

// Reads a field of at most 49 characters parsed as an Int value;
// throws std::runtime_error "Failed to read a value of type 'int'".
void readInt(std::istream& in, std::int32_t& out, char delimiter);

// Reads red, green and blue as three fields parsed as UInt64 values (their low 8 bits).
// Each component is stored as soon as its field is parsed; a failure throws
// std::runtime_error "Failed to read a value of type 'qk::RgbColor' from input stream. "
// followed by the failed parse's text.
void readRgbColorFromStream(std::istream& in, RgbColor& out, char delimiter);

// Reads a count field (at most 49 characters up to ",") as an unsigned 64-bit decimal;
// throws std::runtime_error with `errorText` when it does not convert.
std::uint64_t readCount(std::istream& in, const char* errorText);

}  // namespace qk
