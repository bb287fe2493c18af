#include "platform/base/Names.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace {

constexpr wchar_t escapeBase = 0xF700;

bool keepsAsCharacter(utf8::uint32_t cp) {
  if (cp < 0x20) return cp == 0;  // NUL cannot occur in a host name; keep it as is
  if (cp == 0x7F || cp == '\\') return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  return cp < 0xF700 || cp > 0xF7FF;
}

bool encodable(wchar_t c) {
  auto cp = static_cast<std::uint32_t>(c);
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Appends the host bytes of one wide character; false when UTF-8 cannot encode it.
bool appendHostCharacter(wchar_t c, std::string& out) {
  if (c >= 0 && c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c >= escapeBase && c <= escapeBase + 0xFF) {
    out.push_back(static_cast<char>(c - escapeBase));
  } else if (encodable(c)) {
    utf8::unchecked::append(static_cast<utf8::uint32_t>(c), std::back_inserter(out));
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace {

// Decodes host name bytes, handing each wide character to put; stops early when put returns false.
template <class Put>
void decodeHostName(std::string_view bytes, Put put) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p != end) {
    auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {  // plain ASCII: the common case
      if (!put(static_cast<wchar_t>(byte))) return;
      ++p;
      continue;
    }
    const char* start = p;
    utf8::uint32_t cp = 0;
    if (utf8::internal::validate_next(p, end, cp) != utf8::internal::UTF8_OK) {
      p = start + 1;  // one invalid byte at a time, so a valid sequence after it still decodes
    } else if (keepsAsCharacter(cp)) {
      if (!put(static_cast<wchar_t>(cp))) return;
      continue;
    }
    for (const char* q = start; q != p; ++q)
      if (!put(static_cast<wchar_t>(escapeBase + static_cast<unsigned char>(*q)))) return;
  }
}

}  // namespace

std::wstring hostNameToWide(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  decodeHostName(bytes, [&out](wchar_t c) {
    out.push_back(c);
    return true;
  });
  return out;
}

size_t hostNameToWide(std::string_view bytes, wchar_t* out, size_t capacity) {
  if (capacity == 0) return 0;
  size_t length = 0;
  decodeHostName(bytes, [out, capacity, &length](wchar_t c) {
    if (length + 1 >= capacity) return false;
    out[length++] = c;
    return true;
  });
  out[length] = L'\0';
  return length;
}

bool wideNameToHost(std::wstring_view name, std::string& out) {
  out.clear();
  out.reserve(name.size());
  for (wchar_t c : name) {
    if (!appendHostCharacter(c, out)) return false;
  }
  return true;
}

std::string wideNameToHost(std::wstring_view name) {
  std::string out;
  out.reserve(name.size());
  for (wchar_t c : name) {
    if (!appendHostCharacter(c, out)) utf8::unchecked::append(0xFFFDu, std::back_inserter(out));
  }
  return out;
}
