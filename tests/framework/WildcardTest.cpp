#include "framework/Wildcard.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

struct MatchCase {
  const wchar_t* name;
  const wchar_t* pattern;
  bool noCase;
  bool match;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << (c.noCase ? "NoCase " : "") << "name of " << std::wcslen(c.name) << " units, pattern of "
      << std::wcslen(c.pattern) << " units";
}

class Wildcards : public ::testing::TestWithParam<MatchCase> {
 protected:
  // The programs run with a UTF-8 character-type locale, so towupper knows more than ASCII.
  static void SetUpTestSuite() { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

TEST_P(Wildcards, Match) {
  const MatchCase& c = GetParam();
  const bool result = c.noCase ? wildcardMatchNoCase(c.name, c.pattern) : wildcardMatch(c.name, c.pattern);
  EXPECT_EQ(result, c.match);
}

INSTANTIATE_TEST_SUITE_P(
    Wildcard, Wildcards,
    ::testing::Values(
        MatchCase{L"abc", L"a*", false, true}, MatchCase{L"abc", L"*c", false, true},
        MatchCase{L"abc", L"a?c", false, true}, MatchCase{L"abc", L"*", false, true},
        MatchCase{L"abc", L"a?", false, false}, MatchCase{L"abc", L"abc", false, true},
        MatchCase{L"abc", L"ABC", false, false}, MatchCase{L"", L"", false, true},
        MatchCase{L"", L"*", false, true}, MatchCase{L"", L"**", false, true}, MatchCase{L"", L"?", false, false},
        MatchCase{L"a", L"", false, false}, MatchCase{L"abc", L"a*b*c*", false, true},
        MatchCase{L"abc", L"***c", false, true},
        // Back to the position after the last '*' when a tail does not fit.
        MatchCase{L"abcbc", L"*bc", false, true}, MatchCase{L"abcbd", L"*bc", false, false},
        MatchCase{L"aXbYbZc", L"a*b*c", false, true}, MatchCase{L"mississippi", L"*sip*", false, true},
        MatchCase{L"mississippi", L"m*iss*ppi", false, true}, MatchCase{L"mississippi", L"m*iss*ppx", false, false},
        MatchCase{L"readme", L"*.*", false, false}, MatchCase{L"a.txt", L"*.*", false, true},
        MatchCase{L"ab", L"a??", false, false}, MatchCase{L"\U0001F600x", L"?x", false, true},
        // Only the name is upper-cased; the pattern must already be upper case.
        MatchCase{L"Temp", L"TEMP", true, true}, MatchCase{L"Temp", L"temp", true, false},
        MatchCase{L"Temp", L"TEMP*", true, true}, MatchCase{L"Attempt", L"TEMP*", true, false},
        MatchCase{L"$Recycle.Bin", L"$*", true, true}, MatchCase{L"system volume information", L"SYSTEM*INFO*", true, true},
        MatchCase{L"\u00e4rger.txt", L"\u00c4RGER.*", true, true},
        MatchCase{L"\u00e9t\u00e9", L"\u00c9T\u00c9", true, true}, MatchCase{L"\u00e9t\u00e9", L"\u00e9t\u00e9", true, false}));

TEST(Wildcard, NullTextsAreEmpty) {
  EXPECT_TRUE(wildcardMatch(nullptr, L"*"));
  EXPECT_FALSE(wildcardMatch(L"a", nullptr));
}

}  // namespace
