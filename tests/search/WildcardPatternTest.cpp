#include "search/WildcardPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Wildcard.h"

namespace {

// Every text of up to maxLength units over the alphabet, the empty one first.
std::vector<std::wstring> allTexts(const std::wstring& alphabet, std::size_t maxLength) {
  std::vector<std::wstring> texts{L""};
  for (std::size_t from = 0; from < texts.size(); ++from) {
    if (texts[from].size() == maxLength) continue;
    for (wchar_t unit : alphabet) texts.push_back(texts[from] + unit);
  }
  return texts;
}

// Letters of both cases (only the name is folded), a unit outside a to z, and both wildcards,
// in every arrangement up to the lengths where pieces start to repeat and overlap.
TEST(WildcardPattern, AnswersAsTheOnePassMatcher) {
  const std::vector<std::wstring> names = allTexts(L"aAb\u00e9", 5);
  for (const std::wstring& text : allTexts(L"AaB\u00e9*?", 5)) {
    const WildcardPattern pattern(text);
    for (const std::wstring& name : names)
      ASSERT_EQ(pattern.matchesAsciiNoCase(name.c_str()), wildcardMatchAsciiNoCase(name.c_str(), text.c_str()))
          << "name " << testing::PrintToString(name) << ", pattern " << testing::PrintToString(text);
  }
}

TEST(WildcardPattern, NullNameAndNulInThePattern) {
  EXPECT_TRUE(WildcardPattern(L"*").matchesAsciiNoCase(nullptr));
  EXPECT_FALSE(WildcardPattern(L"?").matchesAsciiNoCase(nullptr));
  const WildcardPattern cut(std::wstring(L"AB\0*", 4));
  EXPECT_TRUE(cut.matchesAsciiNoCase(L"ab"));
  EXPECT_FALSE(cut.matchesAsciiNoCase(L"abc"));
}

}  // namespace
