/*
 * Checks the mapping between host names, which are arbitrary bytes, and wide names. A table fixes
 * the exact result in both directions, random and single-byte names check that nothing is lost on
 * the way back, and a last test covers wide characters that have no host form.
 */
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Names.h"

struct NameCase {
  const char* label;
  std::string host;
  std::wstring wide;
};

class NameMapping : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameMapping, MapsBothWays) {
  EXPECT_EQ(hostNameToWide(GetParam().host), GetParam().wide);
  EXPECT_EQ(wideNameToHost(GetParam().wide), GetParam().host);
}

// A byte that cannot be carried as text becomes U+F700 plus its value: 0xFF becomes U+F7FF and the
// backslash 0x5C becomes U+F75C. A real U+F741 is escaped byte by byte as well; kept as it is, it
// would come back as the single byte 0x41.
INSTANTIATE_TEST_SUITE_P(
    Table, NameMapping,
    ::testing::Values(NameCase{"plain", "Music", L"Music"},
                      NameCase{"utf8", "K\xC3\xB6ln \xE6\x97\xA5\xF0\x9F\x98\x80", L"K\u00F6ln \u65E5\U0001F600"},
                      NameCase{"invalid", "a\xFFz\xC3", L"a\uF7FFz\uF7C3"},
                      NameCase{"backslash", "a\\b", L"a\uF75Cb"}, NameCase{"newline", "x\ny", L"x\uF70Ay"},
                      NameCase{"byte3", "p\x03q", L"p\uF703q"}, NameCase{"delete", "\x7F", L"\uF77F"},
                      NameCase{"uFFFE", "\xEF\xBF\xBE", L"\uF7EF\uF7BF\uF7BE"},
                      NameCase{"uFFFF", "\xEF\xBF\xBF", L"\uF7EF\uF7BF\uF7BF"},
                      NameCase{"realF741", "\xEF\x9D\x81", L"\uF7EF\uF79D\uF781"},
                      NameCase{"overlong", "\xC0\xAF", L"\uF7C0\uF7AF"},
                      NameCase{"surrogate", "\xED\xA0\x80", L"\uF7ED\uF7A0\uF780"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NameMapping, IsItsOwnInverseOnEveryByteString) {
  // The fixed seed makes each run try the same names, so a failure can be repeated. Lengths run
  // from 0 to 11 bytes.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    ASSERT_EQ(wideNameToHost(hostNameToWide(bytes)), bytes);
  }
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    ASSERT_EQ(wideNameToHost(hostNameToWide(one)), one) << b;
  }
}

// A lone surrogate and a value above U+10FFFF have no UTF-8 form. The two-argument call reports
// this, while the other puts U+FFFD in their place.
TEST(NameMapping, UnencodableWideCharacters) {
  std::string out;
  EXPECT_FALSE(wideNameToHost(std::wstring(1, static_cast<wchar_t>(0xD800)), out));
  EXPECT_FALSE(wideNameToHost(std::wstring(1, static_cast<wchar_t>(0x110000)), out));
  EXPECT_EQ(wideNameToHost(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}
