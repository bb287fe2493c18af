// The table of files with several hard links: which folders a size change names, what it
// forgets, its bound and its text form.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disk/HardLinks.h"

namespace {

using LinkedFiles = std::vector<FolderScan::LinkedFile>;

FolderScan::LinkedFile linkedFile(std::uint64_t inode, std::uint64_t size, std::uint64_t device = 7) {
  return FolderScan::LinkedFile{device, inode, size};
}

std::vector<std::wstring> noteRead(HardLinkTable& table, const wchar_t* folder, const LinkedFiles& files,
                               HardLinkTable::Outcome* outcome = nullptr) {
  std::vector<std::wstring> changed;
  const HardLinkTable::Outcome result = table.noteFolder(folder, files, changed);
  if (outcome != nullptr) *outcome = result;
  std::sort(changed.begin(), changed.end());
  return changed;
}

using FolderNames = std::vector<std::wstring>;

TEST(HardLinkTable, ASizeChangedNamesTheFoldersOfTheOtherLinksOnly) {
  HardLinkTable table;
  EXPECT_EQ(noteRead(table, L"a", {linkedFile(1, 10), linkedFile(2, 5)}), FolderNames{});
  EXPECT_EQ(noteRead(table, L"b\\c", {linkedFile(1, 10)}), FolderNames{});
  EXPECT_EQ(noteRead(table, L"", {linkedFile(1, 10), linkedFile(1, 10)}), FolderNames{});  // two links in one folder
  // The same inode on another device is another file.
  EXPECT_EQ(noteRead(table, L"d", {linkedFile(1, 99, 8)}), FolderNames{});
  EXPECT_EQ(table.links(), 5u);

  EXPECT_EQ(noteRead(table, L"a", {linkedFile(1, 11), linkedFile(2, 5)}), (FolderNames{L"", L"b\\c"}));
  // Told once: the other folders' reads find the size recorded.
  EXPECT_EQ(noteRead(table, L"b\\c", {linkedFile(1, 11)}), FolderNames{});
  EXPECT_EQ(noteRead(table, L"", {linkedFile(1, 11)}), FolderNames{});
  EXPECT_EQ(noteRead(table, L"a", {linkedFile(2, 5)}), FolderNames{});  // a's link to file 1 removed
  EXPECT_EQ(noteRead(table, L"", {linkedFile(1, 12)}), FolderNames{L"b\\c"});
  table.forgetFolder(L"b\\c");
  EXPECT_EQ(noteRead(table, L"", {linkedFile(1, 13)}), FolderNames{});
  // A file whose other links are all gone is forgotten with its last folder.
  EXPECT_EQ(noteRead(table, L"", {}), FolderNames{});
  EXPECT_EQ(table.links(), 2u);
}

class HardLinkBound : public ::testing::Test {
 protected:
  void SetUp() override { table.setLinkLimit(limit); }
  static constexpr std::size_t limit = 500;
  HardLinkTable table;
};

TEST_F(HardLinkBound, PastItAsksOnceForAWholeReadOutsideWholeRuns) {
  LinkedFiles many;
  for (std::uint64_t inode = 1; inode <= limit; ++inode) many.push_back(linkedFile(inode, 1));
  HardLinkTable::Outcome outcome;
  noteRead(table, L"a", many, &outcome);
  EXPECT_FALSE(outcome.passedBound);
  EXPECT_EQ(table.links(), limit);

  noteRead(table, L"b", {linkedFile(1, 1)}, &outcome);
  EXPECT_TRUE(outcome.passedBound);
  EXPECT_TRUE(outcome.readWhole);
  EXPECT_TRUE(table.overflowed());
  EXPECT_EQ(table.links(), 0u);
  // Asked already: later reads add nothing and ask nothing until the whole run.
  noteRead(table, L"c", {linkedFile(9, 1)}, &outcome);
  EXPECT_FALSE(outcome.readWhole);
  {
    HardLinkRun whole(table, false);  // the run the request makes whole
    EXPECT_FALSE(table.overflowed());
    noteRead(table, L"b", {linkedFile(1, 1)}, &outcome);
    EXPECT_FALSE(outcome.readWhole);
    noteRead(table, L"a", many, &outcome);
    EXPECT_TRUE(outcome.passedBound);
    EXPECT_FALSE(outcome.readWhole);  // this run reads the drive whole already
  }
  {
    HardLinkRun partial(table, false);
    noteRead(table, L"c", {}, &outcome);
    EXPECT_FALSE(outcome.readWhole);  // a folder without such files tells nothing
    noteRead(table, L"c", {linkedFile(9, 2)}, &outcome);
    EXPECT_TRUE(outcome.readWhole);
  }
}

TEST(HardLinkTable, TextFormKeepsTheTableAndRefusesMalformedLines) {
  HardLinkTable table;
  noteRead(table, L"a", {linkedFile(1, 10), linkedFile(2, 20)});
  noteRead(table, L"b", {linkedFile(1, 10)});
  noteRead(table, L"c", {linkedFile(2, 20), linkedFile(3, 30)});
  noteRead(table, L"gone", {linkedFile(4, 1)});
  noteRead(table, L"gone", {});
  std::ostringstream out;
  table.write(out);

  HardLinkTable copy;
  std::istringstream in(out.str());
  std::string line;
  while (std::getline(in, line)) ASSERT_TRUE(copy.readLine(line)) << line;
  copy.endReading();
  EXPECT_EQ(copy.links(), table.links());
  EXPECT_EQ(noteRead(copy, L"a", {linkedFile(1, 11), linkedFile(2, 21)}), (FolderNames{L"b", L"c"}));
  EXPECT_EQ(noteRead(copy, L"c", {linkedFile(3, 30)}), FolderNames{});
  EXPECT_EQ(noteRead(copy, L"a", {linkedFile(2, 22)}), FolderNames{});  // c no longer holds file 2

  const char* malformed[] = {
      "folder",                  // no path
      "folder\ta\textra",        // a field too many
      "file\t7\t1\t10",          // no folders
      "file\t7\t1\t10\t",        // an empty list
      "file\t7\t1\t10\t5",       // a folder number not listed
      "file\t7\tx\t10\t0",       // not a number
      "file\t7\t1\t-1\t0",       // a negative size
      "file\t7\t1\t10\t0,0",     // a folder twice
      "entry\t1",                // an unknown kind
  };
  for (const char* text : malformed) {
    HardLinkTable fresh;
    ASSERT_TRUE(fresh.readLine("folder\tx"));
    EXPECT_FALSE(fresh.readLine(text)) << text;
    EXPECT_EQ(fresh.links(), 0u) << text;
  }
  HardLinkTable state;
  EXPECT_EQ(state.state(), "0 0");
  for (const char* text : {"", "1", "2 0", "1 1 ", "10 1"}) EXPECT_FALSE(state.restoreState(text)) << text;
  EXPECT_TRUE(state.restoreState("1 0"));
  EXPECT_TRUE(state.overflowed());
}

}  // namespace
