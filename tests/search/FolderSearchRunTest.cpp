#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "SearchFixture.h"
#include "disk/ProductProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "search/DriveGraphSearch.h"

namespace {

std::size_t countStarting(const std::vector<std::wstring>& lines, const std::wstring& prefix) {
  std::size_t n = 0;
  for (const std::wstring& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// A drive of small trees; the search runs on the calling thread, its traversal on the pool.
class FolderSearchRun : public ::testing::Test {
 protected:
  void scan() {
    drives.mapDrives({{'C', ""}});
    store = std::make_unique<SearchStore>();
    search.driveRecord = store->record;
    search.host = &host;
    search.progressTarget = &target;
  }
  // Runs the search; the update scan's hold must be released afterwards.
  void run(const wchar_t* findWhat, bool regex = false) {
    search.findWhat = findWhat;
    search.UseRegEx = regex;
    search.selectionChanged = false;
    search.execute();
    EXPECT_EQ(store->record->updateScan.disabled.load(), 0);
  }
  std::uint64_t found() const { return search.visitor ? search.visitor->count() : 0; }

  DriveFixture drives;
  std::unique_ptr<SearchStore> store;
  RecordingHost host;
  RecordingTarget target;
  DriveGraphSearch search;
};

// 500 folders a..., one b, 9499 c..., one d: the counts 500, 501, 10000 and 10001.
TEST_F(FolderSearchRun, OutcomesByCount) {
  char name[16];
  const std::pair<char, int> groups[] = {{'a', 500}, {'b', 1}, {'c', 9499}, {'d', 1}};
  for (const auto& [letter, count] : groups)
    for (int i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "%c%04d", letter, i);
      drives.folder(name);
    }
  scan();
  run(L"a*");
  EXPECT_EQ(found(), 500u);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(countStarting(host.lines, L"Search took "), 1u);

  host.answer = false;
  run(L"[ab]\\d+", true);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(L"The search has found 501 folders"), std::wstring::npos);
  EXPECT_EQ(search.visitor, nullptr);  // declined: nothing to open a tab on

  host.answer = true;
  run(L"[abc]\\d+", true);
  EXPECT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(found(), 10000u);

  host.boxes.clear();
  host.lines.clear();
  run(L"[abcd]\\d+", true);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], L"error Find & Select Folders: Too many folders.\n\nThe search has found more than 10000 "
                           L"folders matching the criteria. Narrow your search down please.");
  EXPECT_EQ(countStarting(host.lines, L"brown Too many folders."), 1u);
  EXPECT_EQ(search.visitor, nullptr);
  EXPECT_TRUE(search.resultsText.empty());
}

TEST_F(FolderSearchRun, NoMatchAndBadExpression) {
  drives.folder("x");
  scan();
  run(L"nothing*");
  EXPECT_EQ(host.boxes, std::vector<std::wstring>{L"tell Empty Search Results: Empty search results. No matching "
                                                  L"folders found\n\nThe search has discovered no files/folders "
                                                  L"that match the given criteria"});
  const auto events = target.events();
  for (const wchar_t* event : {L"text1 Finished", L"text2 No matching folders found", L"text3 "})
    EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;
  run(L"(unclosed", true);
  EXPECT_TRUE(search.failed.load());
  EXPECT_FALSE(search.getError().empty());
}

// An expression that backtracks too much on a folder's or a file's name fails the search with
// an error that names it, instead of ending as a search that found nothing.
TEST_F(FolderSearchRun, AnExpressionTooComplexForANameFailsTheSearch) {
  const std::string longName(200, 'a');
  drives.folder("x/" + longName);
  drives.file("y/" + longName + ".txt", "x");
  scan();
  for (int lookAt : {0, 1, 2}) {
    SCOPED_TRACE(lookAt);
    search.LookAt = lookAt;
    run(lookAt == 1 ? L"(a+)+b\\.txt" : L"(a+)+b", true);
    EXPECT_TRUE(search.failed.load());
    EXPECT_NE(search.getError().find(L"is too complex to test against the name \"AAAA"), std::wstring::npos)
        << search.getError();
    EXPECT_EQ(search.visitor, nullptr);
  }
}

TEST_F(FolderSearchRun, ResultsTextIsExactAndEscaped) {
  drives.folder("<b>&");
  scan();
  run(L"<b>&");
  EXPECT_EQ(search.resultsText, L"<BR><U><I>Find &amp; Select Results:</I></U><BR>&lt;b&gt;&amp;<BR><FONT "
                                L"COLOR=\"Gray\">C:\\&lt;b&gt;&amp;</FONT><BR><BR>");
  search.ListInOutputWindow = false;
  run(L"<b>&");
  EXPECT_TRUE(search.resultsText.empty());
  EXPECT_EQ(found(), 1u);
}

// m and m\n\m below it match; neither is shown. h is hidden: its match is listed, not added.
TEST_F(FolderSearchRun, AddsAndSelectsMatchesExceptUnderHiddenFolders) {
  drives.folder("m/n/m");
  drives.folder("h/m");
  scan();
  store->value<Hidden>(L"h", PropertySchema::vertexHidden).set(true);
  FakeDiagram diagram;
  diagram.graph = store->record->graph;
  diagram.shown.insert(store->record->rootVertex);
  host.shown = &diagram;
  search.AddToDiagram = true;
  run(L"m");
  EXPECT_EQ(found(), 3u);
  EXPECT_EQ(diagram.selected, (std::set<qk::Vertex*>{store->folder(L"m"), store->folder(L"m\\n\\m")}));
  EXPECT_EQ(diagram.withViews,
            (std::set<qk::Vertex*>{store->folder(L"m"), store->folder(L"m\\n"), store->folder(L"m\\n\\m")}));
  EXPECT_EQ(diagram.arranged, 1);
  EXPECT_TRUE(search.selectionChanged);
  EXPECT_NE(search.resultsText.find(L"C:\\h\\m"), std::wstring::npos);

  FakeDiagram inDiagram;  // LookIn 1 never adds
  inDiagram.graph = store->record->graph;
  inDiagram.shown.insert(store->record->rootVertex);
  host.shown = &inDiagram;
  search.LookIn = 1;
  run(L"m");
  EXPECT_EQ(inDiagram.addPathCalls, 0);
  EXPECT_EQ(found(), 3u);
}

TEST_F(FolderSearchRun, CancelledSearches) {
  drives.file("x.txt", "x");
  drives.file("f/x.txt", "x");
  scan();
  CancellingTarget cancelling(search.cancel);
  search.progressTarget = &cancelling;
  search.LookAt = 1;
  FolderScan::setReadFaultHookForTests(&slowListing);
  run(L"nothing.*");  // cancelled before any match: silent
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(countStarting(host.lines, L"Search took "), 0u);
  host.answer = false;
  run(L"*.txt");
  FolderScan::setReadFaultHookForTests(nullptr);
  // The cancel reaches the traversal before or after it tests the root, as the pool schedules
  // it: with the root found the user is asked, otherwise nothing is; either way nothing is kept.
  ASSERT_LE(host.boxes.size(), 1u);
  if (!host.boxes.empty()) {
    EXPECT_EQ(host.boxes[0], L"ask Incomplete Search Results: The search has already discovered 1 folder that "
                             L"matches the given criteria.\n\nWould you like to display partial search results?");
  }
  EXPECT_EQ(search.visitor, nullptr);
  EXPECT_TRUE(search.resultsText.empty());
}

std::atomic<int> listings{0};
std::atomic<std::atomic<char>*> cancelAtListing{nullptr};
// Cancels the search when the 702nd folder (the root and 701 holding a match) is listed, and
// holds that listing until the run has passed the cancel on to the predicate.
DWORD cancelAfter700Matches(const std::wstring&) {
  if (++listings == 702 && cancelAtListing.load() != nullptr) {
    cancelAtListing.load()->exchange(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the listing held, as said above
  }
  return 0;
}

// Cancelled after 701 matches: Yes to the partial results leads to the question above 500;
// No to either shows nothing.
TEST_F(FolderSearchRun, CancelledAfter700Matches) {
  char name[32];
  for (int i = 0; i < 900; ++i) {
    std::snprintf(name, sizeof name, "d%04d/x.txt", i);
    drives.file(name, "x");
  }
  scan();
  search.LookAt = 1;
  cancelAtListing = &search.cancel;
  FolderScan::setReadFaultHookForTests(&cancelAfter700Matches);
  const std::vector<std::vector<bool>> answers = {{true, true}, {true, false}, {false}};
  for (const std::vector<bool>& given : answers) {
    listings = 0;
    host.boxes.clear();
    host.answers = given;
    run(L"*.txt");
    ASSERT_EQ(host.boxes.size(), given.size());
    EXPECT_EQ(host.boxes[0], L"ask Incomplete Search Results: The search has already discovered 701 folders that "
                             L"match the given criteria.\n\nWould you like to display partial search results?");
    if (given.size() == 2) {
      EXPECT_EQ(host.boxes[1], L"ask Find & Select Folders: The search has found 701 folders matching the criteria."
                               L"\n\nConsider narrowing your search down. Would you like to continue and display "
                               L"all 701 folders?");
    }
    const bool shown = given == std::vector<bool>{true, true};
    EXPECT_EQ(found(), shown ? 701u : 0u);
    EXPECT_EQ(search.resultsText.empty(), !shown);
  }
  FolderScan::setReadFaultHookForTests(nullptr);
  cancelAtListing = nullptr;
}

std::atomic<DriveRecord*> scannedRecord{nullptr};
std::atomic<bool> scanRunning{false};
// Holds the update scan's read of the root until the scan is asked to stop.
DWORD rootReadUntilStopped(const std::wstring& search) {
  if (search != L"C:\\*.*" || scannedRecord.load() == nullptr) return 0;
  scanRunning = true;
  while (!scannedRecord.load()->updateScan.stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return 0;
}

// An update scan started after the launcher's idle check is stopped and waited for before
// the traversal; afterwards the scan may run again.
TEST_F(FolderSearchRun, StopsARunningUpdateScanFirst) {
  drives.folder("x");
  scan();
  StandInPanel panel;
  store->record->diskPanel = &panel;
  store->data.scans().setFolderUpToDate(*store->record, store->folder(L""), false);
  scannedRecord = store->record;
  scanRunning = false;
  FolderScan::setReadFaultHookForTests(&rootReadUntilStopped);
  store->record->startUpdateScan();
  while (!scanRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  run(L"x");
  scannedRecord = nullptr;
  FolderScan::setReadFaultHookForTests(nullptr);
  EXPECT_TRUE(store->record->updateScan.isIdle());
  EXPECT_EQ(found(), 1u);
  store->record->diskPanel = nullptr;
}

TEST_F(FolderSearchRun, Descriptions) {
  drives.folder("x");
  scan();
  search.findWhat = L"*.TMP";
  search.LookAt = 1;
  EXPECT_EQ(search.description(false), L"*.TMP on Disk C:\\");
  EXPECT_EQ(search.description(true), L"Folders containing *.TMP files, found on Disk C:\\");
  search.LookAt = 0;
  search.LookIn = 1;
  search.SizeMin = 2097152;
  search.DateTo = wxDateTime(10, wxDateTime::Mar, 2024);
  EXPECT_EQ(search.description(true),
            L"Folders containing *.TMP folders, at least 2.00 GB, modified before 10 Mar 2024, found in Diagram C:\\");
  search.SizeMax = 1;
  search.DateFrom = wxDateTime(9, wxDateTime::Mar, 2024);
  search.LookAt = 2;
  search.LookIn = 2;
  search.lookInFolder = store->folder(L"x");
  store->value<filesy::FullPath>(L"x", PropertySchema::vertexFullPath).set(L"C:\\x");
  EXPECT_EQ(search.description(true), L"Folders containing *.TMP files and folders, between 2.00 GB and 1024 bytes, "
                                      L"modified between 09 Mar 2024 and 10 Mar 2024, found in C:\\x");
}

}  // namespace
