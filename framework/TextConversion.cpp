#include "framework/TextConversion.h"

#include <cstdint>
#include <cstring>
#include <utf8.h>

namespace {

// utfcpp 3 accepts the two non-characters U+FFFE and U+FFFF; the program's texts
// never hold them (the host-name mapping moves them out of names), so they are
// refused as invalid code points, as the conversions always did.
inline void refuseNonCharacter(std::uint32_t cp) {
  if (cp == 0xFFFEu || cp == 0xFFFFu) throw utf8::invalid_code_point(cp);
}

template <typename Out>
void decodeInto(const char* it, const char* end, Out& out) {
  while (it != end) {
    const std::uint32_t cp = utf8::next(it, end);
    refuseNonCharacter(cp);
    out.push_back(static_cast<wchar_t>(cp));
  }
}

}  // namespace

std::string wideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t ch : text) {
    // wchar_t is signed: a negative unit becomes a value above U+10FFFF and is refused.
    const auto cp = static_cast<std::uint32_t>(ch);
    if (cp < 0x80u) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    refuseNonCharacter(cp);
    utf8::append(cp, std::back_inserter(out));
  }
  return out;
}

std::wstring utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  decodeInto(text.data(), text.data() + text.size(), out);
  return out;
}

std::wstring& assignUtf8(std::wstring& target, const char* text) {
  target.clear();
  if (text != nullptr) decodeInto(text, text + std::strlen(text), target);
  return target;
}

std::wstring htmlEscapeText(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}
