#include "framework/TextConversion.h"

#include <gtest/gtest.h>
#include <utf8.h>

#include <functional>
#include <string>

namespace {

// Texts that convert both ways.
struct ValidCase {
  const char* utf8;
  std::wstring wide;
};

class ValidText : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidText, ConvertsBothWays) {
  EXPECT_EQ(utf8ToWide(GetParam().utf8), GetParam().wide);
  EXPECT_EQ(wideToUtf8(GetParam().wide), GetParam().utf8);
  std::wstring target = L"old";
  EXPECT_EQ(assignUtf8(target, GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    TextConversion, ValidText,
    ::testing::Values(ValidCase{"", L""}, ValidCase{"abc", L"abc"}, ValidCase{"\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
                      ValidCase{"\xE2\x82\xAC", L"\u20AC"},
                      // One wide unit for a code point above U+FFFF, no surrogate pair.
                      ValidCase{"\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
                      ValidCase{"\xF4\x8F\xBF\xBF", std::wstring(1, wchar_t(0x10FFFF))},
                      ValidCase{"\xEF\xBF\xBD", L"\uFFFD"}, ValidCase{"\xEF\xA3\xBF", L"\uF8FF"}));

enum class Fault { NotEnoughRoom, InvalidUtf8, InvalidCodePoint };

void expectFault(Fault fault, const std::function<void()>& convert) {
  switch (fault) {
    case Fault::NotEnoughRoom:
      EXPECT_THROW(convert(), utf8::not_enough_room);
      break;
    case Fault::InvalidUtf8:
      EXPECT_THROW(convert(), utf8::invalid_utf8);
      break;
    case Fault::InvalidCodePoint:
      EXPECT_THROW(convert(), utf8::invalid_code_point);
      break;
  }
}

// UTF-8 input that must be refused; every case starts with "ab" to show what
// assignUtf8 keeps.
struct BadUtf8Case {
  const char* utf8;
  Fault fault;
};

class BadUtf8 : public ::testing::TestWithParam<BadUtf8Case> {};

TEST_P(BadUtf8, Throws) {
  const BadUtf8Case& c = GetParam();
  expectFault(c.fault, [&] { utf8ToWide(c.utf8); });
  std::wstring target = L"old";
  expectFault(c.fault, [&] { assignUtf8(target, c.utf8); });
  EXPECT_EQ(target, L"ab");
}

INSTANTIATE_TEST_SUITE_P(
    TextConversion, BadUtf8,
    ::testing::Values(BadUtf8Case{"ab\xE2\x82", Fault::NotEnoughRoom},      // cut short by the end
                      BadUtf8Case{"ab\xC0\x80", Fault::InvalidUtf8},        // overlong NUL
                      BadUtf8Case{"ab\xE0\x80\xAF", Fault::InvalidUtf8},    // overlong '/'
                      BadUtf8Case{"ab\x80z", Fault::InvalidUtf8},           // lone continuation byte
                      BadUtf8Case{"ab\xE2(\xA1", Fault::InvalidUtf8},       // missing continuation byte
                      BadUtf8Case{"ab\xFF", Fault::InvalidUtf8},            // never a lead byte
                      BadUtf8Case{"ab\xEF\xBF\xBF", Fault::InvalidCodePoint},  // U+FFFF
                      BadUtf8Case{"ab\xEF\xBF\xBE", Fault::InvalidCodePoint},  // U+FFFE
                      BadUtf8Case{"ab\xED\xA0\x80", Fault::InvalidCodePoint},  // surrogate U+D800
                      BadUtf8Case{"ab\xF4\x90\x80\x80", Fault::InvalidCodePoint}));  // above U+10FFFF

class BadWide : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BadWide, IsAnInvalidCodePoint) {
  // The bad unit at the end (a lone high surrogate ending the text), in the middle,
  // and alone.
  const auto unit = static_cast<wchar_t>(GetParam());
  EXPECT_THROW(wideToUtf8(std::wstring(L"ab") + unit), utf8::invalid_code_point);
  EXPECT_THROW(wideToUtf8(std::wstring(L"a") + unit + L"b"), utf8::invalid_code_point);
  EXPECT_THROW(wideToUtf8(std::wstring(1, unit)), utf8::invalid_code_point);
}

INSTANTIATE_TEST_SUITE_P(TextConversion, BadWide,
                         ::testing::Values(0xD83Du, 0xDE00u, 0xD800u, 0xDFFFu, 0xFFFEu, 0xFFFFu, 0x110000u,
                                           0xFFFFFFFFu));

TEST(TextConversion, AssignUtf8OfNullEmptiesTheTarget) {
  std::wstring target = L"old";
  EXPECT_EQ(assignUtf8(target, nullptr), L"");
}

}  // namespace
