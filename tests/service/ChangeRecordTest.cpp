// The record set's rules (cutting, insertion, merging, folding) and the ignore rules.
#include <gtest/gtest.h>

#include "service/ChangeRecord.h"
#include "service/IgnorePatterns.h"
#include "service/ServiceSettings.h"

namespace {

// Checks the rules that shape stored changes and the rules that drop paths, by calling the
// functions directly with no engine running. One table drives cutChangePath; plain tests then fill
// a ChangeRecordSet through insertChange or mergeChange and fold it with collapseChanges. A second
// table sets the ignore patterns and asks isIgnored about one path. The patterns are process-wide
// state, so the tests that set them end with an empty list.
struct CutCase {
  const wchar_t* folder;
  const wchar_t* stored;
  bool subtree;
};

class PathCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PathCut, KeepsEightElements) {
  // Starts as the opposite of the expected flag, so a cutChangePath that leaves it unwritten fails
  // the test.
  bool subtree = !GetParam().subtree;
  EXPECT_EQ(cutChangePath(GetParam().folder, subtree), GetParam().stored);
  EXPECT_EQ(subtree, GetParam().subtree);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathCut,
    ::testing::Values(CutCase{L"C:\\", L"C:\\", false}, CutCase{L"C:\\Data\\", L"C:\\Data\\", false},
                      CutCase{L"C:\\a\\b\\c\\d\\e\\f", L"C:\\a\\b\\c\\d\\e\\f", false},
                      CutCase{L"C:\\a\\b\\c\\d\\e\\f\\", L"C:\\a\\b\\c\\d\\e\\f", true},
                      CutCase{L"C:\\a\\b\\c\\d\\e\\f\\g\\h", L"C:\\a\\b\\c\\d\\e\\f", true},
                      CutCase{L"C:/a/b/", L"C:\\a\\b\\", false}, CutCase{L"C:\\\\a\\\\\\b", L"C:\\a\\b", false},
                      CutCase{L"C:\\a//b/c\\d\\e\\f\\g", L"C:\\a\\b\\c\\d\\e\\f", true},
                      CutCase{L"", L"\\", false}));

// An equal path: a pending record keeps its first time, a merged one takes the later time; both
// take a subtree flag that either brings.
TEST(RecordSet, EqualPathsKeepOneRecord) {
  using Insert = void (*)(ChangeRecordSet&, const std::wstring&, std::int64_t, bool);
  for (const auto& [insert, time] : {std::pair<Insert, std::int64_t>{insertChange, 20}, {mergeChange, 30}}) {
    ChangeRecordSet set;
    // The times 20, 10, 30 tell the first from the smallest and the latest. Only the second call
    // brings the flag, so the third, with false, must not clear it.
    insert(set, L"C:\\a", 20, false);
    insert(set, L"C:\\a", 10, true);
    insert(set, L"C:\\a", 30, false);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.begin()->time, time);
    EXPECT_TRUE(set.begin()->subtree);
  }
}

TEST(RecordSet, OrderIsByCodePointAndCollapseStopsAtASiblingInsideTheRun) {
  ChangeRecordSet set;
  for (const wchar_t* path : {L"C:\\Data\\y\\z", L"C:\\Data2", L"C:\\Data", L"C:\\Data\\x", L"C:\\Data A",
                              L"C:\\Temp\\", L"C:\\Temp\\q", L"C:\\\u00e9"})
    insertChange(set, path, 5, false);
  collapseChanges(set);
  std::vector<std::wstring> paths;
  std::vector<bool> flags;
  for (const ChangeRecord& record : set) {
    paths.push_back(record.path);
    flags.push_back(record.subtree);
  }
  // " " and "2" sort before "\": C:\Data's run ends at them; a trailing "\" has nothing below.
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\Data", L"C:\\Data A", L"C:\\Data2", L"C:\\Data\\x",
                                              L"C:\\Data\\y\\z", L"C:\\Temp\\", L"C:\\Temp\\q", L"C:\\\u00e9"}));
  EXPECT_EQ(flags, (std::vector<bool>{false, false, false, false, false, false, false, false}));
  // With both siblings gone, C:\Data\x and C:\Data\y\z directly follow C:\Data and fold into it.
  // Six records become four, and C:\Data gets the subtree flag.
  set.erase(set.find(std::wstring_view(L"C:\\Data A")));
  set.erase(set.find(std::wstring_view(L"C:\\Data2")));
  collapseChanges(set);
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set.begin()->path, L"C:\\Data");
  EXPECT_TRUE(set.begin()->subtree);
}

struct IgnoreCase {
  const wchar_t* path;
  const wchar_t* patterns;
  bool ignored;
};

class Ignore : public ::testing::TestWithParam<IgnoreCase> {};

const wchar_t* const dataFolder = L"C:\\ProgramData\\Brelvox\\Kestrix\\Service";

TEST_P(Ignore, Path) {
  setIgnorePatterns(GetParam().patterns);
  EXPECT_EQ(isIgnored(GetParam().path, dataFolder), GetParam().ignored);
  // The list outlives the test, so it is emptied before another one runs.
  setIgnorePatterns(L"");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ignore,
    ::testing::Values(IgnoreCase{L"C:\\ProgramData\\Brelvox\\Kestrix\\Service\\disk_C.txt", L"", true},
                      IgnoreCase{L"C:\\ProgramData\\Brelvox\\Kestrix\\Service", L"", true},
                      IgnoreCase{L"C:/ProgramData/Brelvox", L"", true},
                      IgnoreCase{L"C:\\ProgramData", L"", true},
                      IgnoreCase{L"C:\\programdata", L"", false},
                      IgnoreCase{L"C:\\ProgramData\\Other", L"", false},
                      IgnoreCase{L"D:\\ProgramData", L"", false},
                      IgnoreCase{L"C:\\$Recycle.Bin\\S-1\\x", defaultIgnoreList, true},
                      IgnoreCase{L"C:\\System Volume Information", defaultIgnoreList, true},
                      IgnoreCase{L"C:\\Users\\system volume information\\x", defaultIgnoreList, true},
                      IgnoreCase{L"C:\\Users\\Recycler2", defaultIgnoreList, false},
                      IgnoreCase{L"C:\\TEMP\\a", L"temp", true}, IgnoreCase{L"C:\\Temp", L"temp", true},
                      IgnoreCase{L"C:\\x\\temp", L"temp", true},
                      IgnoreCase{L"C:\\Temporary", L"temp", false},
                      IgnoreCase{L"C:\\Temporary", L"temp*", true}, IgnoreCase{L"C:\\TEMP", L"temp*", true},
                      IgnoreCase{L"C:\\Attempt", L"temp*", false}, IgnoreCase{L"C:\\T\u00e9mp", L"T?MP", true},
                      IgnoreCase{L"C:\\t\u00e9mp", L"T\u00c9MP", false},
                      IgnoreCase{L"C:\\Temp", L"temp\r", false}, IgnoreCase{L"C:\\Temp", L"x\rtemp", false},
                      IgnoreCase{L"D:\\", L"*", false}));

TEST(IgnoreList, SplitsAtLineFeedsOnly) {
  setIgnorePatterns(L"temp\r\n\n a b\nlast");
  // Patterns are stored in upper case. The carriage return and the leading space stay part of
  // their pattern, the empty line is dropped, and the last line counts without a line feed.
  EXPECT_EQ(ignorePatterns(), (std::vector<std::wstring>{L"TEMP\r", L" A B", L"LAST"}));
  setIgnorePatterns(L"\n\n");
  EXPECT_TRUE(ignorePatterns().empty());
}

}  // namespace
