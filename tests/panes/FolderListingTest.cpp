// The contents pane's listing of a folder as it is on disk, compared with the graph, and its
// modes and sorting as the diagram's selection changes.
#include "ListFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "disk/FolderScan.h"
#include "framework/ThreadPool.h"

namespace {

struct ListingCase {
  const char* label;
  std::vector<std::wstring> removeOnDisk;  // below "a"
  std::vector<std::wstring> createOnDisk;
  bool hiddenChild;    // the graph has ".h" (hidden, on disk) under "a"
  bool showHidden;
  bool showFiles;
  bool showSubfolders;
  std::vector<std::wstring> rows;  // sorted
  std::wstring line;               // the one gray line, or empty for none
};

class FolderListing : public ListTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(FolderListing, RowsAndOneNotice) {
  const ListingCase& test = GetParam();
  qk::Vertex* a = diskFolder(L"a", 1);
  diskFolder(L"a\\b", 1);
  diskFolder(L"a\\c", 1);
  diskFile(L"a\\f.txt", 10);
  if (test.hiddenChild) {
    value<filesy::AttributeFlags>(diskFolder(L"a\\.h", 1), PropertySchema::vertexAttributeFlags)
        .set(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  }
  for (const std::wstring& gone : test.removeOnDisk) std::filesystem::remove_all(tree_ / hostPath(L"a\\" + gone));
  for (const std::wstring& made : test.createOnDisk) tree_.folder(hostPath(L"a\\" + made));
  setUpToDate(a, true);
  host_.settings_.contentsPane.ShowHidden = test.showHidden;
  host_.settings_.contentsPane.ShowFiles = test.showFiles;
  host_.settings_.contentsPane.ShowSubfolders = test.showSubfolders;
  showDiagram();
  select({a});
  std::vector<std::wstring> listed = rows();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, test.rows) << test.label;
  EXPECT_EQ(pane_->GetColumnCount(), 3);
  EXPECT_EQ(pane_->mode, ContentsPane::contentsMode);
  if (test.line.empty()) {
    EXPECT_TRUE(grayLines_.empty()) << test.label;
    EXPECT_TRUE(upToDate(a)) << test.label;
  } else {
    ASSERT_EQ(grayLines_.size(), 1u) << test.label;
    EXPECT_EQ(grayLines_[0], test.line) << test.label;
    EXPECT_FALSE(upToDate(a)) << test.label;
  }
  pane_->DisplayFileList();  // a second listing says nothing more
  EXPECT_EQ(grayLines_.size(), test.line.empty() ? 0u : 1u) << test.label;
}

const std::wstring missingB = L"Subfolder not found in C:\\a: b. Marking C:\\a as not up-to-date.";

INSTANTIATE_TEST_SUITE_P(
    Listing, FolderListing,
    ::testing::Values(
        ListingCase{"unchanged", {}, {}, false, true, true, true, {L"b", L"c", L"f.txt"}, L""},
        ListingCase{"deleted outside", {L"b"}, {}, false, true, true, true, {L"c", L"f.txt"}, missingB},
        ListingCase{"created outside", {}, {L"d"}, false, true, true, true, {L"b", L"c", L"f.txt"},
                    L"New subfolder found in C:\\a: d. Marking C:\\a as not up-to-date."},
        ListingCase{"both: the missing one is told", {L"b"}, {L"d"}, false, true, true, true, {L"c", L"f.txt"},
                    missingB},
        ListingCase{"new but ignored", {}, {L"TEMPx"}, false, true, true, true, {L"b", L"c", L"f.txt"}, L""},
        ListingCase{"hidden child not listed", {}, {}, true, false, true, true, {L"b", L"c", L"f.txt"}, L""},
        ListingCase{"hidden child gone is told", {L".h"}, {}, true, false, true, true, {L"b", L"c", L"f.txt"},
                    L"Subfolder not found in C:\\a: .h. Marking C:\\a as not up-to-date."},
        ListingCase{"name differs in case", {L"c"}, {L"C"}, false, true, true, true, {L"b", L"f.txt"},
                    L"Subfolder not found in C:\\a: c. Marking C:\\a as not up-to-date."},
        ListingCase{"folders only", {}, {}, false, true, false, true, {L"b", L"c"}, L""},
        ListingCase{"nothing shown", {}, {}, false, true, false, false, {}, L""}));

std::atomic<bool> scanHeld{false};
std::atomic<bool> holdingScan{false};

std::wstring heldSearch;  // the listing holdScan holds

// Holds the update scan at the listing heldSearch names until holdingScan is cleared.
DWORD holdScan(const std::wstring& search) {
  if (search == heldSearch) {
    scanHeld = true;
    while (holdingScan.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

// An update scan of the record on a thread of its own, held at the listing `search` until
// release (or the end of the scope).
class HeldScan {
 public:
  HeldScan(GlobalData& data, DriveRecord& record, const std::wstring& search) : data_(data) {
    data.scans().threadPool = &pool_;
    scanHeld = false;
    holdingScan = true;
    heldSearch = search;
    FolderScan::setReadFaultHookForTests(&holdScan);
    scan_ = std::thread([&data, &record] { data.scans().updateScan(record); });
    while (!scanHeld.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HeldScan() { release(); }
  void release() {
    holdingScan = false;
    if (scan_.joinable()) scan_.join();
    FolderScan::setReadFaultHookForTests(nullptr);
    data_.scans().threadPool = nullptr;
  }

 private:
  GlobalData& data_;
  ThreadPool pool_{2};
  std::thread scan_;
};

// An update scan has read "a", added its new subfolder "d" and marked it up to date, and is
// reading "z": "a" listed now shows "d", says nothing and stays up to date.
TEST_F(ListTest, ListingDuringAScanSeesTheSubfoldersItAdded) {
  qk::Vertex* a = diskFolder(L"a", 1);
  diskFolder(L"a\\b", 1);
  qk::Vertex* z = diskFolder(L"z", 1);
  tree_.folder(hostPath(L"a\\d"));
  data_.scans().setFolderUpToDate(record_, a, false);
  data_.scans().setFolderUpToDate(record_, z, false);
  value<Priority>(a, PropertySchema::vertexPriority).set(20);  // read first
  showDiagram();
  HeldScan scan(data_, record_, L"C:\\z\\*.*");
  EXPECT_TRUE(upToDate(a));
  select({a});
  std::vector<std::wstring> listed = rows();
  scan.release();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"b", L"d"}));
  EXPECT_TRUE(grayLines_.empty()) << wideToUtf8(grayLines_.front());
  EXPECT_TRUE(upToDate(a));
}

// An update scan has listed "a" and reads its subfolder "b" when "d" is made in "a": the pane,
// listing "a" now, finds "d" missing from the graph, and "a" (not up to date while it is read)
// stays so after the scan, for the next one to read.
TEST_F(ListTest, AFolderFoundChangedWhileTheScanReadsItStaysMarked) {
  qk::Vertex* a = diskFolder(L"a", 1);
  qk::Vertex* b = diskFolder(L"a\\b", 1);
  data_.scans().setFolderUpToDate(record_, a, false);
  data_.scans().setFolderUpToDate(record_, b, false);
  // Only "a" is read, "b" with it: the root, read later, would read "a" again.
  data_.scans().setFolderUpToDate(record_, record_.rootVertex, true);
  value<Priority>(a, PropertySchema::vertexPriority).set(20);
  showDiagram();
  HeldScan scan(data_, record_, L"C:\\a\\b\\*.*");
  tree_.folder(hostPath(L"a\\d"));
  select({a});
  scan.release();
  EXPECT_TRUE(upToDate(b));
  EXPECT_FALSE(upToDate(a));
}

class PaneModes : public ListTest {
 protected:
  void clickColumn(int column) {
    wxListEvent event(wxEVT_LIST_COL_CLICK, pane_->GetId());
    event.m_col = column;
    pane_->onColumnClick(event);
  }
  void key(int code, int modifiers = wxMOD_NONE) {
    wxKeyEvent event(wxEVT_KEY_UP);
    event.m_keyCode = code;
    event.SetControlDown(modifiers & wxMOD_CONTROL);
    event.SetShiftDown(modifiers & wxMOD_SHIFT);
    event.SetAltDown(modifiers & wxMOD_ALT);
    pane_->onKeyUp(event);
  }
};

TEST_F(PaneModes, SortingOfAFreshListing) {
  diskFolder(L"Mid", 5000);
  diskFile(L"big", 9000);
  diskFile(L"alpha", 100);
  diskFile(L"zed", 10);
  showDiagram();
  select({});
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"big", L"Mid", L"alpha", L"zed"}));
  clickColumn(1);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"zed", L"alpha", L"Mid", L"big"}));
  clickColumn(0);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"alpha", L"big", L"Mid", L"zed"}));
  clickColumn(0);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"zed", L"Mid", L"big", L"alpha"}));
}

TEST_F(PaneModes, SelectionDecidesTheMode) {
  qk::Vertex* b = diskFolder(L"b", 1);
  qk::Vertex* a = diskFolder(L"A", 1);
  diskFolder(L"A\\x", 1);
  showDiagram();
  select({b, a});
  EXPECT_EQ(pane_->mode, ContentsPane::folderListMode);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"A", L"b"}));
  EXPECT_EQ(pane_->GetItemText(0, 2), "C:\\A");
  qk::GraphView& view = *canvasPointer_->renderer();
  view.selection().deselectAllVertices();
  view.selection().selectVertex(view.vertexEntry(a), false);
  view.selection().deselectAllVertices();
  for (const auto& [edge, entry] : view.edgeMap()) {
    qk::ViewEntry copy = entry;
    view.selection().setEdgeSelected(copy, true);
    view.selection().collectSelectedEdges();
    break;
  }
  pane_->showSelection(record_.graph, &diagram_, record_.rootVertex);
  EXPECT_EQ(pane_->mode, ContentsPane::emptyMode);
  EXPECT_EQ(pane_->GetItemCount(), 0);
  EXPECT_EQ(pane_->GetColumnCount(), 0);
}

// In a pane narrower than its columns the Name column gives way (to 70 pixels at least), so the
// date and path columns show; a width the user gave the Name column stays.
TEST_F(PaneModes, NameColumnGivesWayInANarrowPane) {
  qk::Vertex* b = diskFolder(L"b", 1);
  qk::Vertex* a = diskFolder(L"a", 1);
  showDiagram();
  for (const auto& [paneWidth, list] : {std::pair{600, false}, {380, false}, {330, false}, {250, false}, {420, true}, {600, true}}) {
    pane_->SetSize(paneWidth, 300);
    select(list ? std::vector<qk::Vertex*>{a, b} : std::vector<qk::Vertex*>{});
    SCOPED_TRACE(std::to_string(paneWidth) + (list ? " list" : " contents"));
    const int client = pane_->GetClientSize().x;
    const int name = pane_->GetColumnWidth(0);
    const int others = pane_->GetColumnWidth(1) + pane_->GetColumnWidth(2);
    EXPECT_EQ(others, list ? 290 : 80 + pane_->dateColumnWidth());
    EXPECT_GE(name, 70);
    if (client >= 160 + others) EXPECT_EQ(name, 160);
    else if (client >= 70 + others) EXPECT_EQ(name + others, client);
    else EXPECT_EQ(name, 70);
  }
  pane_->SetColumnWidth(0, 200);
  pane_->SetSize(300, 300);
  EXPECT_EQ(pane_->GetColumnWidth(0), 200);
}

// A pane as wide as it asks to be shows the narrowest Name column, the Size column and each
// row's date whole.
TEST_F(PaneModes, BestWidthShowsEachRowsDateWhole) {
  diskFolder(L"a", 1);
  diskFile(L"f.txt", 10);
  showDiagram();
  pane_->SetSize(pane_->GetBestSize().x, 300);
  select({});
  ASSERT_EQ(pane_->mode, ContentsPane::contentsMode);
  ASSERT_EQ(pane_->GetItemCount(), 2);
  EXPECT_LE(pane_->GetColumnWidth(0) + pane_->GetColumnWidth(1) + pane_->GetColumnWidth(2), pane_->GetClientSize().x);
  for (long row = 0; row < pane_->GetItemCount(); ++row) {
    const wxString date = pane_->GetItemText(row, 2);
    // The list draws a cell's text 8 pixels narrower than its column.
    EXPECT_LE(pane_->GetTextExtent(date).x + 8, pane_->GetColumnWidth(2)) << date;
  }
}

TEST_F(PaneModes, RebuildDropsConsecutiveVanishedRows) {
  std::vector<qk::Vertex*> folders{diskFolder(L"a", 1), diskFolder(L"b", 1), diskFolder(L"c", 1), diskFolder(L"d", 1)};
  showDiagram();
  select(folders);
  record_.graph->removeSubtree(folders[1]);
  record_.graph->removeSubtree(folders[2]);
  pane_->onDiagramUpdated(canvasPointer_->renderer());
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"a", L"d"}));
}

TEST_F(PaneModes, BackspaceOnTheRootKeepsIt) {
  diskFolder(L"a", 1);
  showDiagram();
  int asked = 0;
  listServices().selectContainingFolder = [&asked](qk::Graph*, qk::Vertex*, qk::Vertex*) -> qk::Vertex* {
    ++asked;
    return nullptr;
  };
  select({});
  key(WXK_BACK);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(pane_->shownFolder, record_.rootVertex);
  EXPECT_EQ(rows(), std::vector<std::wstring>{L"a"});
}

}  // namespace
