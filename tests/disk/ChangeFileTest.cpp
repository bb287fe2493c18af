/*
 * Checks the text format that stores folder changes and the path helpers used with it. Each record
 * takes three lines: path, time and flag. Records go through writeChangeRecords and are compared
 * byte for byte or read back with readChangeRecords; a path the format can't hold is first cut to
 * an ancestor. The path tests feed splitPathElements, whose names then go into ownChangeKey.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disk/ChangeFile.h"
#include "disk/PathElements.h"

namespace {

// Hands back the records even when ok is false, so that a test can check what came before a fault.
std::vector<ChangeFileRecord> readAll(const std::string& bytes, bool& ok, std::string& error) {
  std::istringstream in(bytes);
  std::vector<ChangeFileRecord> records;
  ok = readChangeRecords(in, records, error);
  return records;
}

// The third record, with an empty path, leaves no bytes at all. The last one's flag 2 comes out as
// 1.
TEST(ChangeFile, WritesGoldenBytes) {
  std::ostringstream out;
  writeChangeRecords(out, {{L"C:\\Users\\Public\\", 1765700000, 0}, {L"C:\\", 5, 1}, {L"", 7, 0},
                           {L"C:\\Caf\u00e9", -3, 2}});
  EXPECT_EQ(out.str(), "C:\\Users\\Public\\\r\n1765700000\r\n0\r\nC:\\\r\n5\r\n1\r\nC:\\Caf\xe9\r\n-3\r\n1\r\n");
}

TEST(ChangeFile, AnUnstorableNameBecomesItsAncestorWithTheSubtreeFlag) {
  const ChangeFileRecord record = storableChangeRecord({L"C:\\Data\\\u20ac uros\\x", 9, 0});
  EXPECT_EQ(record.path, L"C:\\Data");
  EXPECT_EQ(record.flag, 1);
  EXPECT_EQ(storableChangeRecord({L"C:\\\u20ac", 9, 0}).path, L"C:\\");
}

// A folder name may hold a line feed or carriage return: written as it stands it would end the
// path line early and forge the lines after it. Such a name is unstorable like a wide one.
TEST(ChangeFile, ANameWithALineBreakBecomesItsAncestorAndReadsBackAsOneRecord) {
  // Written raw, the first name would give the lines C:\Data\x, 1, 0, C:\forged\y, 9, 0, which
  // read back as two good records.
  for (const wchar_t* name : {L"x\n1\n0\nC:\\forged", L"x\r", L"a\rb"}) {
    const std::wstring path = L"C:\\Data\\" + std::wstring(name) + L"\\y";
    std::ostringstream out;
    writeChangeRecords(out, {{path, 9, 0}});
    std::istringstream in(out.str());
    std::vector<ChangeFileRecord> records;
    std::string error;
    EXPECT_TRUE(readChangeRecords(in, records, error)) << error;
    ASSERT_EQ(records.size(), 1u) << out.str();
    EXPECT_EQ(records[0].path, L"C:\\Data");
    EXPECT_EQ(records[0].flag, 1);
  }
}

struct ReadCase {
  const char* name;
  std::string bytes;
  bool ok;
  std::vector<std::wstring> paths;
};

class ChangeFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ChangeFileRead, Records) {
  bool ok = false;
  std::string error;
  const auto records = readAll(GetParam().bytes, ok, error);
  EXPECT_EQ(ok, GetParam().ok) << error;
  EXPECT_EQ(ok, error.empty());
  std::vector<std::wstring> paths;
  for (const auto& record : records) paths.push_back(record.path);
  EXPECT_EQ(paths, GetParam().paths);
}

// One character more than in LongestPath, whose 4095 are still accepted.
const std::string longPath(4096, 'a');

// A fault ends the reading but keeps the complete records before it: TimeNotANumber and Cut both
// yield C:\a alone. A missing final line end is no fault.
INSTANTIATE_TEST_SUITE_P(
    Forms, ChangeFileRead,
    ::testing::Values(
        ReadCase{"CrLf", "C:\\a\\\r\n1\r\n0\r\n\\b\r\n2\r\n1\r\n", true, {L"C:\\a\\", L"\\b"}},
        ReadCase{"LfOnly", "C:\\a\\\n1\n0\n\\b\n2\n1\n", true, {L"C:\\a\\", L"\\b"}},
        ReadCase{"Unterminated", "C:\\a\\\n1\n0\n\\b\n2\n1", true, {L"C:\\a\\", L"\\b"}},
        ReadCase{"Latin1", "C:\\\xe9t\xe9\r\n1\r\n0\r\n", true, {L"C:\\\u00e9t\u00e9"}},
        ReadCase{"Empty", "", true, {}},
        ReadCase{"EmptyPathSkipped", "\r\n1\r\n0\r\nC:\\x\r\n1\r\n0\r\n", true, {L"C:\\x"}},
        ReadCase{"LongestPath", std::string(4095, 'a') + "\n1\n0\n", true, {std::wstring(4095, L'a')}},
        ReadCase{"OverlongPath", "C:\\a\n1\n0\n" + longPath + "\n1\n0\n", false, {L"C:\\a"}},
        ReadCase{"OverlongTime", "C:\\a\n" + std::string(100, '1') + "\n0\n", false, {}},
        ReadCase{"TimeNotANumber", "C:\\a\n1\n0\nC:\\b\nsoon\n0\n", false, {L"C:\\a"}},
        ReadCase{"FlagNotANumber", "C:\\a\n1\nyes\n", false, {}},
        ReadCase{"Cut", "C:\\a\n1\n0\nC:\\b\n1\n", false, {L"C:\\a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks around the flag are accepted, and a 2 is kept as read, though the writer would turn it
// into 1.
TEST(ChangeFile, FlagAndTimeAsRead) {
  bool ok = false;
  std::string error;
  const auto records = readAll("C:\\a\n-7\n 1 \nC:\\b\n9223372036854775807\n2\n", ok, error);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].time, -7);
  EXPECT_EQ(records[0].flag, 1);
  EXPECT_EQ(records[1].time, 9223372036854775807LL);
  EXPECT_EQ(records[1].flag, 2);
}

struct SplitCase {
  std::wstring path;
  std::wstring drive;
  bool rooted;
  std::vector<std::wstring> names;
  bool trailing;
};

class PathSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplit, Elements) {
  const PathElements elements = splitPathElements(GetParam().path);
  EXPECT_EQ(elements.drive, GetParam().drive);
  EXPECT_EQ(elements.rooted, GetParam().rooted);
  EXPECT_EQ(elements.names, GetParam().names);
  EXPECT_EQ(elements.trailingSeparator, GetParam().trailing);
}

INSTANTIATE_TEST_SUITE_P(
    ChangeFile, PathSplit,
    ::testing::Values(SplitCase{L"C:\\", L"C:", true, {}, false},
                      SplitCase{L"C:\\Users\\Public\\", L"C:", true, {L"Users", L"Public"}, true},
                      SplitCase{L"\\Users\\Public", L"", true, {L"Users", L"Public"}, false},
                      SplitCase{L"\\", L"", true, {}, false},
                      SplitCase{L"C:/a//b", L"C:", true, {L"a", L"b"}, false}));

struct KeyCase {
  std::wstring path;
  std::wstring key;
};

class OwnChangeKey : public ::testing::TestWithParam<KeyCase> {};

// The drive comes from the argument, so \a\b and C:\a\b share one key. A trailing separator is
// dropped except at the root, and names after the sixth are left out.
TEST_P(OwnChangeKey, FromPath) {
  EXPECT_EQ(ownChangeKey(L'C', splitPathElements(GetParam().path).names), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(ChangeFile, OwnChangeKey,
                         ::testing::Values(KeyCase{L"C:\\", L"C:\\"}, KeyCase{L"C:\\a\\", L"C:\\a"},
                                           KeyCase{L"\\a\\b", L"C:\\a\\b"},
                                           KeyCase{L"C:\\1\\2\\3\\4\\5\\6\\7\\8", L"C:\\1\\2\\3\\4\\5\\6"}));

}  // namespace
