/*
 * Checks the wildcard matchers against fixed and random input. A table of names and patterns goes
 * through wildcardMatch or wildcardMatchNoCase, as a flag in each row decides. Short random
 * strings then go through wildcardMatch and a slower table-filling matcher, and the two answers
 * must be equal. A last set of pairs must give the same expected answer from wildcardMatchNoCase
 * and from FindPattern, and null arguments are tried at the end.
 */
#include "framework/Wildcard.h"
#include "platform/files/FindPattern.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct MatchCase {
  const wchar_t* name;
  const wchar_t* pattern;
  bool noCase;
  bool match;
};

// Googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of MatchCase.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << (c.noCase ? "NoCase " : "") << "name of " << std::wcslen(c.name) << " units, pattern of "
      << std::wcslen(c.pattern) << " units";
}

// No locale is set: upper-casing does not depend on the process locale.
class Wildcards : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Wildcards, Match) {
  const MatchCase& c = GetParam();
  const bool result = c.noCase ? wildcardMatchNoCase(c.name, c.pattern) : wildcardMatch(c.name, c.pattern);
  EXPECT_EQ(result, c.match);
}

// Each row is name, pattern, noCase, expected result. For "*bc" on "abcbc" the tail first fits at
// index 1 but leaves "bc" over, so it must be tried again at index 3; "abcbd" offers no such later
// place.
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

// A plain dynamic-programming matcher to compare the one-pass matcher with.
bool referenceMatch(const std::wstring& name, const std::wstring& pattern) {
  // m[i][j] tells whether the first i units of the name match the first j of the pattern; the
  // extra row and column stand for the empty prefixes.
  std::vector<std::vector<bool>> m(name.size() + 1, std::vector<bool>(pattern.size() + 1, false));
  m[0][0] = true;
  // An empty name matches a pattern prefix made of stars alone: for "**a" this row reads true,
  // true, true, false.
  for (std::size_t j = 1; j <= pattern.size(); ++j) m[0][j] = m[0][j - 1] && pattern[j - 1] == L'*';
  for (std::size_t i = 1; i <= name.size(); ++i)
    for (std::size_t j = 1; j <= pattern.size(); ++j) {
      const wchar_t p = pattern[j - 1];
      // A star either matches nothing (the cell to the left) or takes one more unit of the name
      // (the cell above). With "ab" and "a*", m[1][2] follows from m[1][1], and m[2][2] from
      // m[1][2].
      m[i][j] = p == L'*' ? (m[i][j - 1] || m[i - 1][j]) : (m[i - 1][j - 1] && (p == L'?' || p == name[i - 1]));
    }
  return m[name.size()][pattern.size()];
}

TEST(Wildcard, AgreesWithAReferenceMatcher) {
  std::uint32_t seed = 7;
  // The unsigned product wraps modulo 2^32, and the fixed seed repeats the same strings on each
  // run. The shift drops the low bits, which vary least in such a generator; n must not be zero.
  const auto next = [&seed](std::uint32_t n) { return ((seed = seed * 1664525u + 1013904223u) >> 8 & 0xFFFF) % n; };
  const wchar_t nameChars[] = L"ab";
  const wchar_t patternChars[] = L"ab*?";
  for (int round = 0; round < 20000; ++round) {
    std::wstring name, pattern;
    // next(7) runs once, as the loop's start, so a name has 0 to 6 units. next(2) leaves out the
    // array's terminating null.
    for (std::uint32_t i = next(7); i > 0; --i) name += nameChars[next(2)];
    for (std::uint32_t i = next(6); i > 0; --i) pattern += patternChars[next(4)];
    ASSERT_EQ(wildcardMatch(name.c_str(), pattern.c_str()), referenceMatch(name, pattern))
        << "name '" << std::string(name.begin(), name.end()) << "' pattern '"
        << std::string(pattern.begin(), pattern.end()) << "'";
  }
}

// The ignore lists' matcher and find-file's patterns upper-case alike (patterns in upper case).
TEST(Wildcard, BothCaseInsensitiveMatchersUpperCaseAlike) {
  const struct {
    const wchar_t* name;
    const wchar_t* pattern;
    bool match;
  } cases[] = {{L"\u00c9t\u00e9", L"\u00c9T\u00c9", true},       {L"\u0436\u0443\u043a.txt", L"\u0416\u0423\u041a.*", true},
               {L"\u03c3\u03bf\u03c6\u03af\u03b1", L"\u03a3\u039f\u03a6\u038a\u0391", true},
               {L"\u01c6ungla", L"\u01c4*", true}, {L"\u00e9t\u00e9", L"ETE", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(wildcardMatchNoCase(c.name, c.pattern), c.match) << std::wcslen(c.name);
    // This matcher takes the length of the name explicitly.
    EXPECT_EQ(FindPattern(c.pattern, false).matches(c.name, std::wcslen(c.name)), c.match) << std::wcslen(c.name);
  }
}

TEST(Wildcard, NullTextsAreEmpty) {
  EXPECT_TRUE(wildcardMatch(nullptr, L"*"));
  // A null pattern acts like the table's empty one, which does not match "a".
  EXPECT_FALSE(wildcardMatch(L"a", nullptr));
}

}  // namespace
