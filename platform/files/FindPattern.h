#pragma once
// Windows file-name patterns as find-file matches them: "*" any run of characters, "?" one
// character; "*" and "*.*" match every name; a pattern ending in ".*" also matches the name
// without an extension ("read.*" matches "read"), and one ending in "." matches names
// without a dot ("*." matches "Makefile").
#include <string>
#include <string_view>

class FindPattern {
 public:
  FindPattern(std::wstring_view pattern, bool caseSensitive);

  bool matchesAll() const { return all_; }
  // Whether name matches; no allocation.
  bool matches(const wchar_t* name, size_t length) const;

 private:
  static bool glob(std::wstring_view pattern, const wchar_t* name, size_t length, bool fold);

  std::wstring pattern_;       // folded to upper case unless case-sensitive
  std::wstring withoutDotTail_;  // the pattern without its trailing "." or ".*", when it has one
  bool all_ = false;
  bool caseSensitive_;
};
