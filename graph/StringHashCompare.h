#pragma once
// qk::string_ and qk::StringHashCompare: the wide-string key class of the hash tables over
// names, and its hash and equality. The hash is DJB2 over the string's units in 64 bits
// (h starts at 5381 and becomes h * 33 + unit for every unit); equality compares unit by
// unit, so it is case-sensitive. Units are wchar_t (code points on this platform).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qk {

using string_ = std::wstring;

struct StringHashCompare {
  static std::uint64_t hash(std::wstring_view key) {
    std::uint64_t h = 5381;
    for (wchar_t unit : key) h = h * 33 + static_cast<std::uint32_t>(unit);
    return h;
  }
  static bool equal(const string_& a, const string_& b) { return a == b; }

  // The hasher and key-equality forms, for std::unordered_map<string_, T,
  // StringHashCompare, StringHashCompare>.
  std::size_t operator()(const string_& key) const { return static_cast<std::size_t>(hash(key)); }
  bool operator()(const string_& a, const string_& b) const { return equal(a, b); }
};

}  // namespace qk
