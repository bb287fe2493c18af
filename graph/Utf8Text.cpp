/*
 * Maps one wchar_t to one code point in both directions without pairing surrogates, so it relies
 * on a wchar_t that can hold any code point.
 */
#include "graph/Utf8Text.h"

#include <utf8.h>

#include <iterator>

namespace qk::text {

std::string toUtf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t unit : wide) utf8::append(static_cast<char32_t>(unit), std::back_inserter(out));
  return out;
}

void fromUtf8(std::string_view utf8, std::wstring& out) {
  std::wstring decoded;
  // A code point takes at least one byte, so the byte count bounds the units needed.
  decoded.reserve(utf8.size());
  auto it = utf8.begin();
  while (it != utf8.end()) {
    char32_t cp = utf8::next(it, utf8.end());
    if (cp == 0xFFFE || cp == 0xFFFF) throw utf8::invalid_code_point(cp);
    decoded.push_back(static_cast<wchar_t>(cp));
  }
  out.swap(decoded);
}

}  // namespace qk::text
