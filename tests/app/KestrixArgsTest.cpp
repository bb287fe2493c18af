/*
 * Checks how KestrixArgs recognises options and words its usage text. Each parameterised case
 * builds a command line with parse(), then found() reduces the parsed result to one string that is
 * compared with the expected names. The usage test runs without options and compares the whole
 * text.
 */
#include "app/KestrixArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

KestrixArgs parse(const std::vector<const wchar_t*>& options) {
  std::vector<const wchar_t*> argv{L"/opt/brelvox/Kestrix64"};
  argv.insert(argv.end(), options.begin(), options.end());
  return KestrixArgs(static_cast<int>(argv.size()), argv.data());
}

// The options the start-up code asks for (and "credits"), each present or not: "rescan ?" etc.
std::wstring found(const ArgsParser& args) {
  std::wstring text;
  // This list sets the order of the result, not the command line: "-zzz -verbose -rescan" gives
  // "rescan verbose".
  for (const wchar_t* name : {L"rescan", L"?", L"verbose", L"defaultLayout", L"credits"}) {
    if (args.find(name) == nullptr) continue;
    text += text.empty() ? L"" : L" ";
    text += name;
  }
  return text;
}

struct ArgsCase {
  std::vector<const wchar_t*> options;
  const wchar_t* found;
};

class KestrixArgsOptions : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(KestrixArgsOptions, AreFoundAsTheUsageSays) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // Parsing runs while both streams are captured, so an unknown option such as -zzz is shown to be
  // passed over silently.
  KestrixArgs args = parse(GetParam().options);
  EXPECT_EQ(found(args), GetParam().found);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Names match by case and as prefixes: -rescanfoo and -rescan=1 both count as rescan, while
// -Rescan does not.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, KestrixArgsOptions,
    ::testing::Values(ArgsCase{{L"-rescan"}, L"rescan"}, ArgsCase{{L"-Rescan"}, L""},
                      ArgsCase{{L"-rescan=1"}, L"rescan"}, ArgsCase{{L"-rescanfoo"}, L"rescan"},
                      ArgsCase{{L"-zzz"}, L""}, ArgsCase{{L"-credits"}, L"credits"},
                      ArgsCase{{L"-verbose"}, L"verbose"}, ArgsCase{{L"-defaultLayout"}, L"defaultLayout"},
                      ArgsCase{{L"-?"}, L"?"}, ArgsCase{{L"-zzz", L"-verbose", L"-rescan"}, L"rescan verbose"}));

TEST(KestrixArgsUsage, ListsTheFiveOptionsByName) {
  KestrixArgs args = parse({});
  EXPECT_EQ(args.getProgramName(), L"Kestrix64");
  EXPECT_EQ(KestrixArgs::usageText(args.getProgramName(), args),
            L"Kestrix64 [-rescan] [-defaultLayout] [-credits] [-verbose]\n\n"
            L"Kestrix64 -?\n\n"
            L"\t-?\tShow this help\n"
            L"\t-credits\tAccepted; the About dialog always shows the credits\n"
            L"\t-defaultLayout\tDefault window layout\n"
            L"\t-rescan\tRescan all disks\n"
            L"\t-verbose\tShow more messages in the Output window\n");
}

}  // namespace
