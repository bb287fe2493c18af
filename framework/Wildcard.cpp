/*
 * Matches iteratively without allocating; the three public functions differ only in how they fold
 * a name character before comparing it. The pattern is never folded, so with ASCII folding "*.TXT"
 * matches "a.txt" but "*.txt" does not.
 */
#include "framework/Wildcard.h"

#include "platform/files/UpperCase.h"

namespace {

struct SameCase {
  wchar_t operator()(wchar_t c) const { return c; }
};

struct AsciiUpperCase {
  wchar_t operator()(wchar_t c) const { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }
};

struct UpperCase {
  wchar_t operator()(wchar_t c) const { return upperCase(c); }
};

// One pass over both texts, remembering only the position after the last '*': on a
// mismatch the pattern returns there and the name one character further than the
// previous attempt.
template <typename Fold>
bool match(const wchar_t* name, const wchar_t* pattern, Fold fold) {
  if (name == nullptr) name = L"";
  if (pattern == nullptr) pattern = L"";

  // Text before the first '*' has one possible position, so a mismatch is final. If name remains
  // afterwards, pattern is at a '*', which sets both star pointers before they are used.
  while (*name != 0 && *pattern != L'*') {
    if (*pattern != L'?' && *pattern != fold(*name)) return false;
    ++name;
    ++pattern;
  }

  const wchar_t* starPattern = nullptr;
  const wchar_t* starName = nullptr;
  while (*name != 0) {
    if (*pattern == L'*') {
      if (*++pattern == 0) return true;
      starPattern = pattern;
      starName = name + 1;
    } else if (*pattern == L'?' || *pattern == fold(*name)) {
      ++name;
      ++pattern;
    } else {
      // For "abcbd" and "a*bd", 'c' fails against 'd'; the retries start at "cbd", then at "bd",
      // which matches.
      pattern = starPattern;
      name = starName++;
    }
  }

  while (*pattern == L'*') ++pattern;
  // A leftover '?' still needs a character, so "ab" fails against "ab?".
  return *pattern == 0;
}

}  // namespace

bool wildcardMatch(const wchar_t* name, const wchar_t* pattern) { return match(name, pattern, SameCase{}); }

bool wildcardMatchNoCase(const wchar_t* name, const wchar_t* pattern) { return match(name, pattern, UpperCase{}); }

bool wildcardMatchAsciiNoCase(const wchar_t* name, const wchar_t* pattern) {
  return match(name, pattern, AsciiUpperCase{});
}
