#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "SearchFixture.h"
#include "disk/ProductProperties.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "search/DupFileSearch.h"
#include "search/FileChecksum.h"

namespace {

class DupSearchRun : public ::testing::Test {
 protected:
  ~DupSearchRun() override {
    DupFileSearch::maxFolders = 1000000;
    setChecksumReadFaultForTests(nullptr);
  }
  void scan() {
    drives.mapDrives({{'C', ""}});
    store = std::make_unique<SearchStore>();
    search.driveRecord = store->record;
    search.host = &host;
    search.progressTarget = &target;
    search.lookInFolder = store->record->rootVertex;
  }
  void run(const wchar_t* findWhat = L"*") {
    search.findWhat = findWhat;
    search.selectionChanged = false;
    search.execute();
    EXPECT_FALSE(search.failed.load()) << search.getError();
    EXPECT_EQ(store->record->updateScan.disabled.load(), 0);
    EXPECT_TRUE(search.keptScans.empty());
  }
  std::uint64_t folders() const { return search.visitor ? search.visitor->count() : 0; }

  DriveFixture drives;
  std::unique_ptr<SearchStore> store;
  RecordingHost host;
  RecordingTarget target;
  DupFileSearch search;
};

// A file name the expression backtracks too much on, listed ahead by the prefetch workers:
// the search fails with an error that names the expression (it used to wait for the listing
// for ever).
TEST_F(DupSearchRun, AnExpressionTooComplexForAFileNameFailsTheSearch) {
  for (const char* folder : {"a/", "b/", "c/d/"}) drives.file(folder + std::string(200, 'a'), "x");
  scan();
  search.useRegEx = true;
  search.findWhat = L"(a+)+b";
  search.execute();
  EXPECT_TRUE(search.failed.load());
  EXPECT_NE(search.getError().find(L"The regular expression \"(A+)+B\" is too complex"), std::wstring::npos)
      << search.getError();
  EXPECT_EQ(store->record->updateScan.disabled.load(), 0);
  EXPECT_TRUE(search.keptScans.empty());
}

TEST_F(DupSearchRun, GroupCountsAndTheFolderLimit) {
  char name[16];
  for (int i = 0; i < 201; ++i) {
    std::snprintf(name, sizeof name, "f%03d", i);
    drives.file(std::string("a/") + name, "x");
    drives.file(std::string("b/") + name, "x");
  }
  drives.file("a/g", "y");
  drives.file("b/g", "y");
  scan();
  run(L"f0*");  // f000 ... f099
  EXPECT_EQ(search.groups.size(), 100u);
  run(L"f1*");
  EXPECT_TRUE(host.boxes.empty());
  search.useRegEx = true;
  run(L"f[01]\\d\\d");  // f000 ... f199: 200 groups, still no question
  EXPECT_EQ(search.groups.size(), 200u);
  EXPECT_TRUE(host.boxes.empty());
  search.useRegEx = false;
  host.answer = false;
  run(L"f*");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], L"ask Find Duplicate Files: The search has found 201 unique files matching the "
                           L"criteria.\n\nConsider narrowing your search down. Would you like to continue and "
                           L"display all files?");
  EXPECT_EQ(search.visitor, nullptr);

  host.boxes.clear();
  DupFileSearch::maxFolders = 1;
  run(L"g");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(L"more than 1000000 folders"), std::wstring::npos);
  EXPECT_EQ(host.boxes[0].rfind(L"error Find Duplicate Files: Too many folders.", 0), 0u);
  EXPECT_EQ(host.lines.back().rfind(L"brown Too many folders.", 0), 0u);
  EXPECT_EQ(search.visitor, nullptr);
}

// Run 1 finds folders on the whole disk but no duplicates; run 2 on a folder reports only
// what lies inside it: nothing kept from run 1 (out\x) pairs with the new in\b\x.
TEST_F(DupSearchRun, EveryRunStartsAfresh) {
  drives.file("in/a/x", "11");
  drives.folder("in/b");
  drives.file("out/x", "1");
  scan();
  run(L"x");
  EXPECT_EQ(folders(), 2u);
  EXPECT_TRUE(search.groups.empty());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], L"tell Empty Search Results: Empty search results. No duplicate files found\n\nThe "
                           L"search has discovered no duplicate files that match the given criteria");
  drives.file("in/b/x", "1");
  search.lookIn = 2;
  search.lookInFolder = store->folder(L"in");
  run(L"x");
  EXPECT_EQ(folders(), 2u);
  EXPECT_TRUE(search.groups.empty());
  drives.file("in/a/x", "2");
  run(L"x");
  ASSERT_EQ(search.groups.size(), 1u);
  ASSERT_EQ(search.groups[0].entries.size(), 2u);
  EXPECT_EQ(*search.groups[0].entries[0].folderPath, L"C:\\in\\a");
  EXPECT_EQ(*search.groups[0].entries[1].folderPath, L"C:\\in\\b");
  EXPECT_EQ(search.htmlText, L"<BR><U><I>Duplicate Files:</I></U><BR>x<BR><FONT COLOR=\"Gray\">C:\\in\\a<BR>"
                             L"C:\\in\\b<BR></FONT><BR><BR>");
}

bool failEverything(const std::wstring&, std::uint64_t) { return true; }

TEST_F(DupSearchRun, UnreadableFilesAreReportedNotGrouped) {
  drives.file("a/x", "1");
  drives.file("b/x", "1");
  scan();
  setChecksumReadFaultForTests(&failEverything);
  search.calculateFileChecksums = true;
  run(L"x");
  EXPECT_TRUE(search.groups.empty());
  EXPECT_EQ(std::count_if(host.lines.begin(), host.lines.end(),
                          [](const std::wstring& line) { return line.rfind(L"brown The checksums of 2 files", 0) == 0; }),
            1);
}

std::atomic<char>* cancelOnRead = nullptr;
std::atomic<int> blocksRead{0};
bool cancelAtFirstRead(const std::wstring&, std::uint64_t) {
  if (blocksRead++ == 0) cancelOnRead->exchange(1);
  return false;
}

// The user cancels while the checksums are read: the reading stops at the next block on every
// thread, the run ends without results and without a question, and nothing stays kept.
TEST_F(DupSearchRun, CancelWhileReadingChecksums) {
  const std::string big(3 * checksumBlockSize, 'z');
  for (int i = 0; i < 8; ++i)
    for (const char* folder : {"a/", "b/"}) drives.file(folder + std::to_string(i), big);
  scan();
  cancelOnRead = &search.cancel;
  blocksRead = 0;
  setChecksumReadFaultForTests(&cancelAtFirstRead);
  search.calculateFileChecksums = true;
  run(L"*");
  EXPECT_TRUE(search.groups.empty());
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(std::count_if(host.lines.begin(), host.lines.end(),
                          [](const std::wstring& line) { return line.rfind(L"Search took", 0) == 0; }),
            0);
  // 16 files of three blocks each: a cancel seen only between files would read 3 blocks
  // at least; each thread reads at most the block it had started.
  EXPECT_LE(blocksRead.load(), static_cast<int>(store->pool.growthStep()) + 1);
  search.cancel.exchange(0);
  setChecksumReadFaultForTests(nullptr);
  run(L"*");
  EXPECT_EQ(search.groups.size(), 8u);
}

// hid is hidden; LookIn 0 only selects what is shown; LookIn 1 adds the rest.
TEST_F(DupSearchRun, SelectsAndAddsFoldersOfDuplicates) {
  for (const char* path : {"a/x", "b/c/x", "hid/x", "hid/d/x"}) drives.file(path, "1");
  scan();
  store->value<Hidden>(L"hid", PropertySchema::vertexHidden).set(true);
  FakeDiagram diagram;
  diagram.shown = {store->record->rootVertex, store->folder(L"a")};
  host.shown = &diagram;
  search.addToDiagram = true;
  search.lookIn = 0;
  run(L"x");
  EXPECT_EQ(diagram.selected, std::set<qk::Vertex*>{store->folder(L"a")});
  EXPECT_EQ(diagram.addPathCalls, 0);
  search.lookIn = 1;
  run(L"x");
  EXPECT_EQ(diagram.selected, (std::set<qk::Vertex*>{store->folder(L"a"), store->folder(L"b\\c")}));
  EXPECT_EQ(diagram.withViews, (std::set<qk::Vertex*>{store->folder(L"b"), store->folder(L"b\\c")}));
  EXPECT_TRUE(search.verticesAdded);
  EXPECT_EQ(diagram.arranged, 1);
}

// The cancel arrives while the root's listing is under way; later folders are not tested.
TEST_F(DupSearchRun, CancelledSearches) {
  for (const char* path : {"x", "a/x", "b/x"}) drives.file(path, "1");
  scan();
  CancellingTarget cancelling(search.cancel);
  search.progressTarget = &cancelling;
  FolderScan::setReadFaultHookForTests(&slowListing);
  run(L"nothing");
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(std::count_if(host.lines.begin(), host.lines.end(),
                          [](const std::wstring& line) { return line.rfind(L"Search took", 0) == 0; }),
            0);
  host.answer = false;
  run(L"x");
  FolderScan::setReadFaultHookForTests(nullptr);
  // The cancel reaches the traversal before or after it tests the root, and after one, two or
  // all three folders holding an "x" were found, as the pool schedules it: with a folder found
  // the user is asked once, with the count, otherwise nothing is; either way nothing is kept.
  if (!host.boxes.empty()) {
    const std::wstring ask = L"ask Incomplete Search Results: The search has already discovered ";
    const std::wstring tail = L" the given criteria.\n\nWould you like to display partial search results?";
    const std::vector<std::wstring> counts{L"1 folder that matches", L"2 folders that match",
                                           L"3 folders that match"};
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(std::find_if(counts.begin(), counts.end(),
                           [&](const std::wstring& count) { return host.boxes[0] == ask + count + tail; }),
              counts.end())
        << std::string(host.boxes[0].begin(), host.boxes[0].end());
  }
  EXPECT_EQ(search.visitor, nullptr);
  EXPECT_TRUE(search.groups.empty());
}

TEST_F(DupSearchRun, Descriptions) {
  drives.folder("x");
  scan();
  search.findWhat = L"*.jpg";
  search.lookIn = 0;
  EXPECT_EQ(search.description(false), L"Duplicate *.jpg files on all Disks");
  search.lookIn = 1;
  search.sizeMin = 1;
  EXPECT_EQ(search.description(true), L"Duplicate *.jpg files, at least 1024 bytes, found on Disk C:\\");
  search.lookIn = 2;
  search.lookInFolder = store->folder(L"x");
  store->value<filesy::FullPath>(L"x", PropertySchema::vertexFullPath).set(L"C:\\x");
  EXPECT_EQ(search.description(false), L"Duplicate *.jpg files in C:\\x");
}

}  // namespace
