#include "search/SearchNames.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const wchar_t* text;
  const wchar_t* upper;
  const wchar_t* prepared;
};

// Only a to z fold; a backslash keeps the unit after it (escapes and a doubled backslash).
TEST(SearchNames, UpperCasingAndPreparedExpressions) {
  const NameCase cases[] = {
      {L"Program Files", L"PROGRAM FILES", L"PROGRAM FILES"},
      {L"été", L"éTé", L"éTé"},
      {L"\\d+\\.txt", L"\\D+\\.TXT", L"\\d+\\.TXT"},
      {L"[a-z]\\w\\\\x", L"[A-Z]\\W\\\\X", L"[A-Z]\\w\\\\X"},
      {L"end\\", L"END\\", L"END\\"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(upperCaseCopy(c.text), c.upper);
    EXPECT_EQ(prepareRegexPattern(c.text), c.prepared);
  }
}

TEST(SearchNames, ExpressionsMatchWholeUpperCasedNames) {
  const boost::wregex expression = compileNameExpression(prepareRegexPattern(L"img_\\d+\\.jpg"));
  EXPECT_TRUE(matchUpperName(L"IMG_0001.jpg", expression));
  EXPECT_TRUE(matchUpperName(L"img_0001.JPG", expression));
  EXPECT_FALSE(matchUpperName(L"ximg_0001.jpg", expression));
  EXPECT_FALSE(matchUpperName(L"img_x.jpg", expression));
  EXPECT_THROW(compileNameExpression(L"(unclosed"), boost::regex_error);
}

}  // namespace
