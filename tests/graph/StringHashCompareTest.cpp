/*
 * Pins the hash to exact values, computed by hand or by a separate loop, and then uses the class
 * as both hasher and equality of a hash map.
 */
#include "graph/StringHashCompare.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace qk {
namespace {

TEST(StringHashCompare, Djb2OverTheUnits) {
  EXPECT_EQ(StringHashCompare::hash(L""), 5381u);
  EXPECT_EQ(StringHashCompare::hash(L"a"), 5381u * 33 + 97);
  EXPECT_EQ(StringHashCompare::hash(L"ab"), (5381u * 33 + 97) * 33 + 98);
  EXPECT_EQ(StringHashCompare::hash(L"\u00e9"), 5381u * 33 + 0xe9);
  // 64-bit arithmetic wraps.
  std::uint64_t h = 5381;
  // The 13th power of 33 already exceeds 64 bits, so forty units are certain to wrap.
  string_ longName(40, L'z');
  for (wchar_t unit : longName) h = h * 33 + static_cast<std::uint64_t>(unit);
  EXPECT_EQ(StringHashCompare::hash(longName), h);
}

TEST(StringHashCompare, EqualityIsCaseSensitiveInAHashMap) {
  EXPECT_TRUE(StringHashCompare::equal(L"Readme.txt", L"Readme.txt"));
  EXPECT_FALSE(StringHashCompare::equal(L"Readme.txt", L"README.TXT"));
  std::unordered_map<string_, int, StringHashCompare, StringHashCompare> names;
  names[L"Readme.txt"] = 1;
  names[L"README.TXT"] = 2;
  // Must find the existing entry: 1 + 10 gives 11, whereas a newly made entry would start from 0
  // and give 10.
  names[L"Readme.txt"] += 10;
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(names[L"Readme.txt"], 11);
}

}  // namespace
}  // namespace qk
