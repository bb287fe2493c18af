/*
 * Checks how ArgsParser turns an argument list into matches, finds them by name, splits the
 * program path and writes the help text. TestArgs registers a table of option definitions and
 * parses in its constructor, so a test starts with a finished parser. describe then flattens the
 * matches into one line, which the table cases compare as text. Matches point to the registered
 * definitions themselves, so those must outlive the parser, and the tests keep them static.
 */
#include "framework/ArgsParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Def = ArgsParser::ParamDef;

// A parser over a fixed option table, as the programs' subclasses build it.
class TestArgs : public ArgsParser {
 public:
  explicit TestArgs(std::vector<const wchar_t*> args, const std::vector<const Def*>& defs = table())
      : TestArgs(withProgram(std::move(args)), defs, 0) {}

  static const std::vector<const Def*>& table() {
    // One name may begin another, as v does verbose, so the table can show which of them wins.
    static const Def help{L"?", L"Show this help"};
    static const Def rescan{L"rescan", L"Rescan all disks"};
    static const Def verbose{L"verbose", L"Show more messages"};
    static const Def v{L"v", L"Short form"};
    static const Def enable{L"enable", L"Enable unsupported features", Def::AnyValues, true};
    static const Def x{L"x", L"Any values", Def::AnyValues};
    static const Def y{L"y", L"Flag"};
    static const Def descr{L"descr", L"One value", Def::OneValue};
    // The kind is a bare number here, and the cases expect it to take one value as descr does.
    static const Def three{L"three", L"One value, kind 3", 3};
    static const std::vector<const Def*> defs{&help, &rescan, &verbose, &v, &enable, &x, &y, &descr, &three};
    return defs;
  }

 private:
  // The unnamed int only tells this constructor apart from the public one, whose other parameters
  // are the same. The argument array lives no longer than this call, so parsing happens here while
  // it still exists.
  TestArgs(std::vector<const wchar_t*> argv, const std::vector<const Def*>& defs, int)
      : ArgsParser(static_cast<int>(argv.size()), argv.data(), L"-", L"=") {
    for (const Def* def : defs) registerParam(*def);
    parse();
  }

  static std::vector<const wchar_t*> withProgram(std::vector<const wchar_t*> args) {
    // Argument 0 is the program's path, which does not count as a free value: a case without
    // arguments expects no matches at all.
    args.insert(args.begin(), L"C:\\Program Files\\Kestrix\\Kestrix64.exe");
    return args;
  }
};

// The matches as one line: "name['value',...]" per option, "*[...]" for free values.
std::wstring describe(const ArgsParser& parser) {
  std::wstring text;
  for (const ArgsParser::Match& m : parser.getMatches()) {
    if (!text.empty()) text += L" ";
    // A match without a definition holds free values, those that belong to no option.
    text += m.def != nullptr ? m.def->name : L"*";
    text += L"[";
    for (std::size_t i = 0; i < m.values.size(); ++i) text += (i > 0 ? L",'" : L"'") + m.values[i] + L"'";
    text += L"]";
  }
  return text;
}

struct ParseCase {
  std::vector<const wchar_t*> args;
  const wchar_t* matches;
};

// GoogleTest finds this function by the argument's type and uses it to show a failing case by its
// arguments.
void PrintTo(const ParseCase& c, std::ostream* os) {
  for (const wchar_t* arg : c.args) *os << ::testing::PrintToString(std::wstring(arg)) << ' ';
}

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, Matches) { EXPECT_EQ(describe(TestArgs(GetParam().args)), GetParam().matches); }

// A flag takes no value, so "-rescanfoo" leaves 'foo' as a free value. In "-x==a" the first equals
// sign opens a value and the second ends it while still empty, giving '' and 'a'. In "-x=-y" the
// dash starts a new option, so x gets one empty value. Names are case-sensitive, so "-Rescan" fits
// nothing and is dropped.
INSTANTIATE_TEST_SUITE_P(
    ArgsParser, Parse,
    ::testing::Values(
        ParseCase{{}, L""}, ParseCase{{L""}, L""}, ParseCase{{L"-rescan"}, L"rescan[]"},
        ParseCase{{L"-rescanfoo"}, L"rescan[] *['foo']"},
        ParseCase{{L"-rescan", L"a", L"b"}, L"rescan[] *['a','b']"},
        // An option that fits no name is dropped with the rest of its argument only.
        ParseCase{{L"-zzz", L"-rescan"}, L"rescan[]"}, ParseCase{{L"-zzz=1-rescan", L"b"}, L"*['b']"},
        ParseCase{{L"-"}, L""}, ParseCase{{L"-Rescan"}, L""},
        // Longest name first.
        ParseCase{{L"-verbose"}, L"verbose[]"}, ParseCase{{L"-v"}, L"v[]"}, ParseCase{{L"-vx"}, L"v[] *['x']"},
        ParseCase{{L"-x=-y"}, L"x[''] y[]"}, ParseCase{{L"-x==a"}, L"x['','a']"},
        ParseCase{{L"-x=a", L"b", L"-y"}, L"x['a','b'] y[]"}, ParseCase{{L"-x", L"-y"}, L"x[] y[]"},
        ParseCase{{L"-rescan-verbose"}, L"rescan[] verbose[]"},
        ParseCase{{L"-rescan=a"}, L"rescan[] *['a']"},
        // Hidden options are parsed like the others.
        ParseCase{{L"-enable=CustomPerspectives"}, L"enable['CustomPerspectives']"},
        // Exactly one value: the next one is free.
        ParseCase{{L"-descr=Watches the disks"}, L"descr['Watches the disks']"},
        ParseCase{{L"-descr", L"a", L"b"}, L"descr['a'] *['b']"}, ParseCase{{L"-descr=a", L"b"}, L"descr['a'] *['b']"},
        ParseCase{{L"-three", L"a", L"b"}, L"three['a'] *['b']"}, ParseCase{{L"-three=a=b"}, L"three['a=b']"},
        ParseCase{{L"word"}, L"*['word']"}, ParseCase{{L"=v"}, L"*['v']"}, ParseCase{{L"="}, L"*['']"},
        ParseCase{{L"a", L"-?", L"b"}, L"*['a'] ?[] *['b']"}));

TEST(ArgsParser, FindByNameWithOrWithoutPrefix) {
  TestArgs args({L"free", L"-rescan", L"-x=1", L"more", L"-x=2"});
  const ArgsParser::Match* rescan = args.find(L"rescan");
  ASSERT_NE(rescan, nullptr);
  EXPECT_EQ(args.find(L"-rescan"), rescan);
  EXPECT_EQ(args.find(L"resc"), nullptr);
  EXPECT_EQ(args.find(L"verbose"), nullptr);
  ASSERT_NE(args.find(L"x"), nullptr);
  // With x given twice, find returns the first match: it holds 1 and the argument after it, while
  // 2 belongs to the second match.
  EXPECT_EQ(args.find(L"x")->values, (std::vector<std::wstring>{L"1", L"more"}));
  // An empty name looks up the free values, and gives null when there are none, as the last check
  // shows.
  ASSERT_NE(args.find(L""), nullptr);
  EXPECT_EQ(args.find(L"")->values, std::vector<std::wstring>{L"free"});
  EXPECT_EQ(TestArgs({L"-rescan"}).find(L""), nullptr);
}

struct PathCase {
  const wchar_t* path;
  const wchar_t* folder;
  const wchar_t* name;
};

class ProgramPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ProgramPath, Split) {
  const wchar_t* argv[] = {GetParam().path};
  // No option is registered, since the program path alone is of interest, and the count of 1
  // covers just that path.
  ArgsParser parser(1, argv, L"-", L"=");
  parser.parse();
  EXPECT_EQ(parser.getProgramFolder(), GetParam().folder);
  EXPECT_EQ(parser.getProgramName(), GetParam().name);
}

// The path is split at its last slash or backslash, whichever comes later, so a/b\c gives a/b and
// c. Without a separator the folder is the whole text, the same as the name, while a separator at
// the very start leaves the folder empty.
INSTANTIATE_TEST_SUITE_P(ArgsParser, ProgramPath,
                         ::testing::Values(PathCase{L"C:\\Program Files\\Kestrix\\Kestrix64.exe",
                                                    L"C:\\Program Files\\Kestrix", L"Kestrix64.exe"},
                                           PathCase{L"/usr/bin/kestrix", L"/usr/bin", L"kestrix"},
                                           PathCase{L"a/b\\c", L"a/b", L"c"}, PathCase{L"kestrix", L"kestrix", L"kestrix"},
                                           PathCase{L"/kestrix", L"", L"kestrix"}));

TEST(ArgsParser, HelpTextByNameWithoutHiddenOptions) {
  static const Def install{L"Install", L"Install the service as part of the installation"};
  static const Def uninstall{L"Uninstall", L"Uninstall the service"};
  static const Def i{L"i", L"Install the service"};
  static const Def q{L"q", L"Display the configuration"};
  static const Def qAgain{L"q", L"Registered later, so matched and listed"};
  static const Def descr{L"descr", L"Updates the service description", Def::OneValue, true};
  static const Def help{L"?", L"Show this help"};
  TestArgs args({L"-install", L"-Install", L"-q"}, {&install, &uninstall, &i, &q, &qAgain, &descr, &help});

  // The list follows character codes, not the order of registration: '?' comes before capitals,
  // and these before small letters. The hidden descr is left out, and of the two definitions of q
  // the later one takes the place of the earlier.
  EXPECT_EQ(args.getHelpText(),
            L"\t-?\tShow this help\n"
            L"\t-Install\tInstall the service as part of the installation\n"
            L"\t-Uninstall\tUninstall the service\n"
            L"\t-i\tInstall the service\n"
            L"\t-q\tRegistered later, so matched and listed\n");
  // "-install" does not fit Install because of its small letter, so the shorter i matches and the
  // rest, 'nstall', becomes a free value.
  EXPECT_EQ(describe(args), L"i[] *['nstall'] Install[] q[]");
  EXPECT_EQ(args.find(L"q")->def, &qAgain);
}

}  // namespace
