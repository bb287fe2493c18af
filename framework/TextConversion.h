#pragma once
// Conversion between the program's two text forms: wide strings (UTF-32 on this
// platform) and narrow UTF-8. Nothing is guessed: invalid input throws utfcpp's
// exceptions (all derived from utf8::exception, a std::exception):
//   utf8::not_enough_room     a UTF-8 sequence cut short by the end of the text
//   utf8::invalid_utf8        a byte that cannot start a sequence, a missing
//                             continuation byte, an overlong form
//   utf8::invalid_code_point  a code point above U+10FFFF, a surrogate
//                             (U+D800..U+DFFF), U+FFFE or U+FFFF, in either direction
#include <string>
#include <string_view>

// The UTF-8 form of a wide text. On failure nothing is returned.
std::string wideToUtf8(std::wstring_view text);

// The wide form of a UTF-8 text. On failure nothing is returned.
std::wstring utf8ToWide(std::string_view text);

// Replaces target by the wide form of the NUL-terminated UTF-8 text (a null text
// is empty). The target is emptied first and filled as the text is decoded, so
// after a failure it holds what was decoded before the fault. Returns target.
std::wstring& assignUtf8(std::wstring& target, const char* text);

// The text with the HTML special characters & < > " written as entities, for outside text
// (names, labels, error texts) placed in the program's HTML.
std::wstring htmlEscapeText(std::wstring_view text);
