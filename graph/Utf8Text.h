#pragma once
// Conversions between the program's wide strings and the UTF-8 of the stored formats.
// Invalid input throws utfcpp's exceptions (utf8::invalid_code_point, utf8::invalid_utf8,
// utf8::not_enough_room); U+FFFE and U+FFFF are rejected on decoding as invalid code points.
#include <string>
#include <string_view>

namespace qk::text {

std::string toUtf8(std::wstring_view wide);
// The decoded text; `out` is left untouched when decoding fails.
void fromUtf8(std::string_view utf8, std::wstring& out);

}  // namespace qk::text
