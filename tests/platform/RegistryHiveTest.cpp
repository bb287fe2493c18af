/*
 * Checks RegistryHive, which keeps the keys and values of one registry root in memory, and its
 * text form. write prints the hive as key lines followed by their values, and read takes such text
 * back or reports the first bad line. Key paths passed to the methods leave out the root, which is
 * given to the constructor and shows up only in the text. Names match in any case but keep their
 * first spelling.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/registry/RegistryHive.h"

namespace {

std::string written(const RegistryHive& hive) {
  std::ostringstream out;
  hive.write(out);
  return out.str();
}

RegistryHive parsed(const std::string& text) {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  std::istringstream in(text);
  std::string error;
  // An ASSERT cannot be used in a function that returns a value, so after a failed read the test
  // goes on with whatever hive is left.
  EXPECT_TRUE(hive.read(in, error)) << error;
  return hive;
}

}  // namespace

TEST(RegistryHive, WritesKeysAndValuesInRegForm) {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  // One call creates the missing parents too, which is why four key lines are expected below.
  hive.createKey(L"Software\\Brelvox\\Kestrix\\Settings");
  hive.setValue(L"Software\\Brelvox\\Kestrix\\Settings", {L"MaxLines", REG_DWORD, 10, L""});
  hive.setValue(L"Software\\Brelvox\\Kestrix\\Settings", {L"Perspective", REG_SZ, 0, L"a\"b"});
  // Numbers are written as eight hexadecimal digits, so 10 becomes 0000000a, and a quote inside a
  // text gets a backslash. A blank line separates the keys, with none after the last.
  EXPECT_EQ(written(hive),
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Brelvox]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Brelvox\\Kestrix]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Brelvox\\Kestrix\\Settings]\n"
            "\"MaxLines\"=dword:0000000a\n"
            "\"Perspective\"=\"a\\\"b\"\n");
}

TEST(RegistryHive, EscapedTextsRoundTrip) {
  const std::wstring nasty = L"RECYCLER\n$*\r\n\ttab \\ \"q\" \x01\x1f\x7f \u00e9\u4e2d\U0001F600";
  RegistryHive hive(L"HKEY_LOCAL_MACHINE");
  hive.createKey(L"SOFTWARE\\K");
  hive.setValue(L"SOFTWARE\\K", {L"Ignore\nList", REG_SZ, 0, nasty});
  // An empty name is a value of its own and must come back under that name.
  hive.setValue(L"SOFTWARE\\K", {L"", REG_SZ, 0, L"default"});
  hive.setValue(L"SOFTWARE\\K", {L"Big", REG_DWORD, 0xFFFFFFFFu, L""});
  const std::string text = written(hive);
  // Control characters must not stand in the file as they are; those without a short escape are
  // written as \x and two digits.
  EXPECT_EQ(text.find('\x01'), std::string::npos);
  EXPECT_NE(text.find("\\x01\\x1f\\x7f"), std::string::npos);

  RegistryHive back(L"HKEY_LOCAL_MACHINE");
  std::istringstream in(text);
  std::string error;
  ASSERT_TRUE(back.read(in, error)) << error;
  ASSERT_NE(back.findValue(L"SOFTWARE\\K", L"ignore\nlist"), nullptr);
  EXPECT_EQ(back.findValue(L"SOFTWARE\\K", L"Ignore\nList")->text, nasty);
  EXPECT_EQ(back.findValue(L"SOFTWARE\\K", L"")->text, L"default");
  EXPECT_EQ(back.findValue(L"SOFTWARE\\K", L"big")->number, 0xFFFFFFFFu);
  // Writing the hive just read gives the same text again, so loading and saving does not change a
  // file.
  EXPECT_EQ(written(back), text);
}

TEST(RegistryHive, ReadsAHandEditedHive) {
  // Covers what an editor may leave: a header line, a comment, CRLF line ends, spaces around a
  // value line and its "=", a root name in lower case and a number with fewer than eight digits.
  RegistryHive hive = parsed(
      "Windows Registry Editor Version 5.00\r\n"
      "; edited by hand\r\n"
      "\r\n"
      "[hkey_current_user\\software\\Brelvox\\Kestrix\\Settings]\r\n"
      "  \"W\" = dword:4B0\r\n"
      "\"Perspective\"=\"layout\\\\x\"   \r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\n");
  // Only the Settings key has a line of its own; its parents come into being with it.
  EXPECT_TRUE(hive.hasKey(L"SOFTWARE\\BRELVOX"));
  EXPECT_TRUE(hive.hasKey(L"Software\\Other"));
  EXPECT_TRUE(hive.hasSubKeys(L"Software\\Brelvox"));
  EXPECT_FALSE(hive.hasSubKeys(L"Software\\Other"));
  // 0x4B0 is 4 * 256 + 11 * 16 = 1200.
  EXPECT_EQ(hive.findValue(L"Software\\Brelvox\\Kestrix\\Settings", L"w")->number, 1200u);
  EXPECT_EQ(hive.findValue(L"Software\\Brelvox\\Kestrix\\Settings", L"Perspective")->text, L"layout\\x");
}

TEST(RegistryHive, SubKeysAreToldFromSiblingsWithLongerNames) {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  hive.createKey(L"A B\\C");
  hive.createKey(L"A");
  // "A B" begins with "A" too, but a space follows instead of a backslash, so it is a sibling and
  // not a subkey.
  EXPECT_FALSE(hive.hasSubKeys(L"A"));
  hive.createKey(L"a\\D");
  EXPECT_TRUE(hive.hasSubKeys(L"A"));
}

struct BadHive {
  const char* text;
  const char* error;
};

class RegistryHiveErrors : public ::testing::TestWithParam<BadHive> {};

TEST_P(RegistryHiveErrors, AreReportedWithTheLine) {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  std::istringstream in(GetParam().text);
  std::string error;
  EXPECT_FALSE(hive.read(in, error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_FALSE(hive.hasKey(L"Software"));
}

// Lines are counted from 1. The number 123456789 fails for its ninth digit, and "dword:" with
// nothing after it fails under the same rule. Two backslashes in a row make an empty key name,
// which no path may have.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RegistryHiveErrors,
    ::testing::Values(
        BadHive{"\"X\"=dword:1\n", "line 1: a value before the first key line"},
        BadHive{"[HKEY_CURRENT_USER\\Software]\n\"X\"=dword:123456789\n",
                "line 2: dword: must be followed by one to eight hexadecimal digits"},
        BadHive{"[HKEY_CURRENT_USER\\Software]\n\"X\"=dword:\n",
                "line 2: dword: must be followed by one to eight hexadecimal digits"},
        BadHive{"[HKEY_CURRENT_USER\\Software]\n\"X\"=\"open\n", "line 2: unterminated quoted text"},
        BadHive{"[HKEY_CURRENT_USER\\Software]\n\"X\"=\"a\\q\"\n", "line 2: unknown escape sequence"},
        BadHive{"[HKEY_CURRENT_USER\\Software]\n\"X\"=\"\\x4\"\n",
                "line 2: \\x must be followed by two hexadecimal digits"},
        BadHive{"[HKEY_CURRENT_USER\\Software]\n\"X\"=\"a\" b\n", "line 2: text after the closing quote"},
        BadHive{"[HKEY_CURRENT_USER\\Software]\n\"X\" dword:1\n", "line 2: = expected after the value name"},
        BadHive{"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n", "line 1: the key does not belong to HKEY_CURRENT_USER"},
        BadHive{"[HKEY_CURRENT_USER\\Software\\\\X]\n", "line 1: invalid key path"},
        BadHive{"[HKEY_CURRENT_USER\\Software\n", "line 1: a key line must end with ]"},
        BadHive{"[HKEY_CURRENT_USER\\Software]\n\"\xff\"=dword:1\n", "line 2: invalid UTF-8"}));

// Deeper keys would make a short file write a huge one (each level gets a line with its path).
TEST(RegistryHive, KeysLieAtMost512LevelsDeep) {
  std::wstring path = L"K";
  // The path starts with one level and the loop adds 511, which makes exactly 512. One more must
  // be refused by createKey, isValidPath and read alike.
  for (int level = 2; level <= 512; ++level) path += L"\\K";
  RegistryHive hive(L"HKEY_CURRENT_USER");
  EXPECT_TRUE(hive.createKey(path));
  EXPECT_FALSE(hive.createKey(path + L"\\K"));
  EXPECT_FALSE(RegistryHive::isValidPath(path + L"\\K"));
  // Copying the path character by character to narrow text works because it is plain ASCII.
  std::istringstream in("[HKEY_CURRENT_USER\\" + std::string(path.begin(), path.end()) + "\\K]\n");
  std::string error;
  EXPECT_FALSE(hive.read(in, error));
  EXPECT_EQ(error, "line 1: invalid key path");
}

// Names are folded once per value and kept beside it: look-ups, replacements and removals
// in any case must keep finding the other values where they are.
TEST(RegistryHive, ValueNamesMatchInAnyCaseAcrossSetAndDelete) {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  hive.createKey(L"K");
  for (const wchar_t* name : {L"Alpha", L"beta", L"Gamma", L"delta"})
    hive.setValue(L"K", {name, REG_DWORD, 1, L""});
  hive.setValue(L"K", {L"ALPHA", REG_DWORD, 2, L""});  // replaces, keeps its first spelling
  // Removing a value from the middle moves "Gamma" and "delta" up, so the look-ups below show that
  // the folded names moved along with their values.
  EXPECT_TRUE(hive.deleteValue(L"K", L"BETA"));
  EXPECT_FALSE(hive.deleteValue(L"K", L"beta"));
  hive.setValue(L"K", {L"Beta", REG_DWORD, 3, L""});  // comes back last
  ASSERT_NE(hive.findValue(L"K", L"gamma"), nullptr);
  EXPECT_EQ(hive.findValue(L"K", L"gamma")->name, L"Gamma");
  ASSERT_NE(hive.findValue(L"K", L"DELTA"), nullptr);
  EXPECT_EQ(hive.findValue(L"K", L"DELTA")->name, L"delta");
  EXPECT_EQ(written(hive),
            "[HKEY_CURRENT_USER\\K]\n"
            "\"Alpha\"=dword:00000002\n"
            "\"Gamma\"=dword:00000001\n"
            "\"delta\"=dword:00000001\n"
            "\"Beta\"=dword:00000003\n");
}

// All paths below one key sort together, yet a sibling's longer name may sort between a key
// and its subkeys: "AB" < "A\X" since 'B' < '\'.
TEST(RegistryHive, WritesKeysInTheOrderOfTheirUpperCasedPaths) {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  // The parents "A", "A B" and "b" are created by the first calls that need them, so the later "a"
  // finds "A" and does not change its spelling. In upper case a space sorts before "B" and "B"
  // before the backslash, hence the order A, A B, A B\C, AB, A\X.
  for (const wchar_t* path : {L"b\\c", L"A\\X", L"ab", L"A B\\c", L"a"}) hive.createKey(path);
  EXPECT_EQ(written(hive),
            "[HKEY_CURRENT_USER\\A]\n\n"
            "[HKEY_CURRENT_USER\\A B]\n\n"
            "[HKEY_CURRENT_USER\\A B\\c]\n\n"
            "[HKEY_CURRENT_USER\\ab]\n\n"
            "[HKEY_CURRENT_USER\\A\\X]\n\n"
            "[HKEY_CURRENT_USER\\b]\n\n"
            "[HKEY_CURRENT_USER\\b\\c]\n");
  // The empty path stands for the root. The listing must pass over "A\X", which sorts between "ab"
  // and "b", and still reach "b".
  EXPECT_EQ(hive.subKeyNames(L""), (std::vector<std::wstring>{L"A", L"A B", L"ab", L"b"}));
}

// Each key and value name is upper-cased once as it is read, not again on every comparison
// nor for every level below it, so reading folds no more characters than the text holds.
struct HiveShape {
  const char* what;
  std::string text;
};

class RegistryHiveFolds : public ::testing::TestWithParam<HiveShape> {};

TEST_P(RegistryHiveFolds, NoMoreCharactersThanTheTextHolds) {
  const std::string& text = GetParam().text;
  // The counter runs on across hives, so only the difference belongs to this read.
  const std::size_t before = registryNameCharactersFoldedForTests();
  RegistryHive hive = parsed(text);
  // The bound is small enough to catch repeated work. The deep key's text has 40 characters, which
  // allows 80 folds; folding the whole path again at each of its ten levels would take 1 + 3 + ...
  // + 19 = 100.
  EXPECT_LE(registryNameCharactersFoldedForTests() - before, 2 * text.size());
}

// Each lambda is called on the spot to build its text. The shapes aim at different costs:
// comparing a new key with its siblings, walking down the levels of one path, and looking for a
// value name among those already read.
INSTANTIATE_TEST_SUITE_P(
    Hostile, RegistryHiveFolds,
    ::testing::Values(
        HiveShape{"sibling keys", [] {
                    std::string text;
                    for (int i = 0; i < 10; ++i) text += "[HKEY_CURRENT_USER\\Key " + std::to_string(i) + "]\n";
                    return text;
                  }()},
        HiveShape{"one deep key", [] {
                    std::string text = "[HKEY_CURRENT_USER";
                    for (int i = 0; i < 10; ++i) text += "\\a";
                    return text + "]\n";
                  }()},
        HiveShape{"values of one key", [] {
                    std::string text = "[HKEY_CURRENT_USER\\K]\n";
                    for (int i = 0; i < 10; ++i) text += "\"Value " + std::to_string(i) + "\"=dword:1\n";
                    return text;
                  }()}),
    [](const ::testing::TestParamInfo<HiveShape>& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores, so "sibling keys" becomes
      // "sibling_keys".
      for (auto& c : name) c = c == ' ' ? '_' : c;
      return name;
    });
