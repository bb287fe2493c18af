#include "search/SearchNames.h"

#include <gtest/gtest.h>

#include "framework/TextConversion.h"
#include "framework/Wildcard.h"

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

// The searches match names by folding them while they compare (or into a reused buffer):
// the answers are those of matching the upper-cased copy against the upper-cased pattern.
TEST(SearchNames, FoldingWhileMatchingAgreesWithTheUpperCasedCopy) {
  const wchar_t* names[] = {L"Program Files", L"program files", L"PROGRAM", L"\u00e9t\u00e9", L"\u00c9t\u00e9",
                            L"xabcx", L"aBc", L"", L"z{", L"Z[", L"`@"};
  const wchar_t* patterns[] = {L"program*", L"*FILES", L"?bc", L"*abc*", L"\u00e9t\u00e9", L"\u00c9T\u00c9",
                               L"*", L"", L"z?", L"Z[", L"`@", L"{*"};
  for (const wchar_t* name : names)
    for (const wchar_t* pattern : patterns) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(name) + L" / " + pattern));
      const std::wstring upperPattern = upperCaseCopy(pattern);
      EXPECT_EQ(wildcardMatchAsciiNoCase(name, upperPattern.c_str()),
                wildcardMatch(upperCaseCopy(name).c_str(), upperPattern.c_str()));
    }
}

TEST(SearchNames, UpperCasingIntoABufferLeavesNothingOfTheLastName) {
  std::wstring buffer;
  upperCaseInto(buffer, L"a much longer name");
  upperCaseInto(buffer, L"\u00e9b");
  EXPECT_EQ(buffer, L"\u00e9B");
  upperCaseInto(buffer, L"");
  EXPECT_EQ(buffer, L"");
}

TEST(SearchNames, ExpressionsMatchWholeUpperCasedNames) {
  const boost::wregex expression = compileNameExpression(prepareRegexPattern(L"img_\\d+\\.jpg"));
  EXPECT_TRUE(matchUpperName(L"IMG_0001.jpg", expression));
  EXPECT_TRUE(matchUpperName(L"img_0001.JPG", expression));
  EXPECT_FALSE(matchUpperName(L"ximg_0001.jpg", expression));
  EXPECT_FALSE(matchUpperName(L"img_x.jpg", expression));
  EXPECT_THROW(compileNameExpression(L"(unclosed"), boost::regex_error);
}

// Expressions that backtrack without end on a long name: the match ends with an error that
// names the expression, never a hang or Boost's bare text.
TEST(SearchNames, AnExpressionThatBacktracksTooMuchEndsAsANameMatchError) {
  const std::wstring longName(5000, L'a');
  for (const wchar_t* source : {L"(a+)+b", L"(a*)*b", L"(a|a)*b", L"(.*)*x", L"(a|aa)+$b"}) {
    SCOPED_TRACE(source);
    const boost::wregex expression = compileNameExpression(prepareRegexPattern(source));
    try {
      matchUpperName(longName, expression);
      ADD_FAILURE() << "no error";
    } catch (const NameMatchError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find("The regular expression \"" + wideToUtf8(prepareRegexPattern(source)) + "\" is too complex"),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("(5000 characters)"), std::string::npos) << text;
    }
  }
  // The same expressions on short names answer as usual.
  EXPECT_TRUE(matchUpperName(L"aab", compileNameExpression(prepareRegexPattern(L"(a+)+b"))));
}

}  // namespace
