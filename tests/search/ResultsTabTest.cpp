/*
 * Tests a result tab from search to user action: folders are made in the fixture, a depth-first
 * search collects those starting with "x", and its visitor fills the panel's list. The tests then
 * send the list or panel the events that a click or command would cause, and check the rows, the
 * saved bytes, the disk and the recorded boxes and shell calls. Folders must be made before
 * makeTab(), because the search walks the graph once, there. Most tests sort by name first, so
 * that their row numbers don't depend on the order of the traversal.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "SearchWindowSupport.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "panes/ContentListCtrl.h"
#include "panes/ListFixture.h"
#include "search/FindAndSelectDialog.h"
#include "search/FullPathCache.h"
#include "search/SearchProgressDialog.h"
#include "search/ResultsPane.h"
#include "search/ResultsCsv.h"
#include "search/ResultsPanel.h"
#include "support/ScreenSettle.h"

namespace {

// Folders whose name starts with "x".
class XFolders : public qk::VertexSearchVisitor::VertexPredicate {
 public:
  // With position 0, rfind tries a match at the start only, so "ax" is refused without scanning
  // the rest of the name.
  bool test(qk::Vertex* vertex, qk::Graph*) override { return folderName(vertex).rfind(L"x", 0) == 0; }
};

// Binary mode keeps each \r\n as it is on disk, so comparisons cover the line ends too. A file
// that can't be opened reads as an empty string.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The dialog hook is a plain function pointer and can't carry a path, so the answer is kept here
// for choosePath to return.
std::string chosenPath;
wxString choosePath(wxWindow*) { return wxString::FromUTF8(chosenPath); }

// Answers the save dialog with a path while it exists.
class SaveAs {
 public:
  explicit SaveAs(std::string path) {
    chosenPath = std::move(path);
    chooseCsvFile = &choosePath;
  }
  ~SaveAs() { chooseCsvFile = saved_; }

 private:
  // This initializer runs before the constructor's body, so it holds the hook that was in place
  // before choosePath replaced it; the destructor puts that one back.
  wxString (*saved_)(wxWindow*) = chooseCsvFile;
};

// A results pane in the frame with the log page and one tab of the x folders, filled from a
// depth-first search of the drive.
class ResultsTab : public ListTest {
 protected:
  // Call it once, after the folders are made. The log becomes page 0 and the result tab page 1,
  // which is selected; tests rely on these indexes.
  void makeTab() {
    showDiagram();
    const std::uint64_t fullPath = data_.schema().propertyIndex[PropertySchema::vertexFullPath];
    visitor = std::make_unique<qk::DirectedDepthFirstVertexSearchVisitor>(
        record_.graph, record_.rootVertex, data_.schema().propertyIndex[PropertySchema::graphVertexVisited], &predicate,
        0);
    // The loop does two jobs: next() drives the search to its end, so that the visitor holds all
    // matches for fill(), and each match gets its full path cached on the way.
    for (qk::Vertex* v = visitor->first(); v != nullptr; v = visitor->next())
      cachedFullPath(v, record_.rootVertex, record_.graph, fullPath);
    pane = new ResultsPane(frame_);
    log = new OutputWindow(pane);
    pane->AddPage(log, "Log", true);
    panel = new ResultsPanel(&record_, pane);
    pane->AddPage(panel, "x* on Disk C:\\", true);
    panel->fill("Folders containing x* folders, found on Disk C:\\", visitor.get(), &record_);
  }
  std::vector<std::wstring> tabRows() const {
    std::vector<std::wstring> names;
    for (long row = 0; row < panel->list->GetItemCount(); ++row)
      names.push_back(panel->list->GetItemText(row, 0).ToStdWstring());
    return names;
  }
  void clickColumn(int column) {
    wxListEvent click(wxEVT_LIST_COL_CLICK, panel->list->GetId());
    click.m_col = column;
    click.SetEventObject(panel->list);
    panel->list->GetEventHandler()->ProcessEvent(click);
  }
  void selectTabRows(const std::vector<long>& rows) {
    // Each row is set or cleared, so nothing stays selected from before. The mask limits the
    // change to the selection and leaves the focus state alone.
    for (long row = 0; row < panel->list->GetItemCount(); ++row)
      panel->list->SetItemState(row, rows.end() != std::find(rows.begin(), rows.end(), row) ? wxLIST_STATE_SELECTED : 0,
                                wxLIST_STATE_SELECTED);
  }
  void command(int id) {
    wxCommandEvent event(id == 7073 ? wxEVT_TOOL : wxEVT_MENU, id);
    panel->GetEventHandler()->ProcessEvent(event);
  }
  // The file goes beside the fixture's tree, not into it, so a saved CSV never becomes part of the
  // folders under test.
  std::string csvPath(const char* name) const {
    return (std::filesystem::path(tree_.path()).parent_path() / name).string();
  }

  // Declared before the visitor, which is given its address, so that it is destroyed after the
  // visitor.
  XFolders predicate;
  std::unique_ptr<qk::DirectedDepthFirstVertexSearchVisitor> visitor;
  ResultsPane* pane = nullptr;
  OutputWindow* log = nullptr;
  ResultsPanel* panel = nullptr;
};

TEST_F(ResultsTab, OnlyAnActiveResultTabShowsACloseButton) {
  diskFolder(L"x1", 10);
  makeTab();
  EXPECT_TRUE(pane->HasFlag(wxAUI_NB_CLOSE_ON_ACTIVE_TAB));
  pane->SetSelection(0);
  EXPECT_FALSE(pane->HasFlag(wxAUI_NB_CLOSE_ON_ACTIVE_TAB));
  pane->SetSelection(1);
  EXPECT_TRUE(pane->HasFlag(wxAUI_NB_CLOSE_ON_ACTIVE_TAB));
  EXPECT_EQ(panel->description->GetLabel(), "Folders containing x* folders, found on Disk C:\\");
  EXPECT_EQ(panel->toolBar->GetToolShortHelp(7073), "Save results as CSV file");
  pane->DeletePage(1);  // closing destroys the panel and its rows
  pumpEvents();
}

// Rows newest first; "Full Path" sorts by total size, a second click reverses.
TEST_F(ResultsTab, RowsInReverseOrderAndFullPathSortsBySize) {
  diskFolder(L"x1", 300);
  diskFolder(L"a\\x2", 100);
  diskFolder(L"x3", 200);
  makeTab();
  std::vector<std::wstring> found;
  // Inserting at the front turns the visitor's order around: the last match found is expected in
  // row 0.
  for (qk::Vertex* v : visitor->results()) found.insert(found.begin(), folderName(v));
  EXPECT_EQ(tabRows(), found);
  EXPECT_EQ(panel->list->GetItemText(0, 1), "C:\\" + found[0]);
  // The sizes 100, 200 and 300 give x2, x3, x1. Sorting by the path's text would give x2, x1, x3
  // instead, so this order proves that the size is the key.
  clickColumn(1);
  EXPECT_EQ(tabRows(), (std::vector<std::wstring>{L"x2", L"x3", L"x1"}));
  clickColumn(1);
  EXPECT_EQ(tabRows(), (std::vector<std::wstring>{L"x1", L"x3", L"x2"}));
  // A click on another column starts ascending again, although the click before it had left the
  // list descending.
  clickColumn(0);
  EXPECT_EQ(tabRows(), (std::vector<std::wstring>{L"x1", L"x2", L"x3"}));
}

TEST_F(ResultsTab, CsvOfThreeAsciiRowsEqualsTheGoldenFile) {
  diskFolder(L"x1", 300);
  diskFolder(L"a\\x2", 100);
  diskFolder(L"x3", 200);
  makeTab();
  // Puts the rows in the golden file's order, whatever order the search found them in.
  clickColumn(0);
  const std::string path = csvPath("three.csv");
  SaveAs answer(path);
  command(7073);
  // The fixture numbers its folders in the order made: the root 1, x1 2, a 3, x2 4, x3 5.
  EXPECT_EQ(readBytes(path), readBytes(std::string(KESTRIX_SEARCH_GOLDEN) + "/results-three.csv"));
}

TEST_F(ResultsTab, CsvQuotesACommaKeepsCyrillicAndReportsAnUnwritableFile) {
  diskFolder(L"x,y", 1);
  diskFolder(L"xПапка", 1);
  makeTab();
  clickColumn(0);
  const std::string path = csvPath("named.csv");
  {
    SaveAs answer(path);
    command(7073);
  }
  const std::string id1 = std::to_string(folder(L"x,y")->id());
  const std::string id2 = std::to_string(folder(L"xПапка")->id());
  // Only the fields with a comma are quoted, and the Cyrillic letters are expected as UTF-8, two
  // bytes each (the first is D0 9F). As the whole file is compared, nothing may come before the
  // header.
  EXPECT_EQ(readBytes(path), "Folder,FullPath,VertexID\r\n\"x,y\",\"C:\\x,y\"," + id1 + "\r\n" +
                                 "x\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0,C:\\x\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0," +
                                 id2 + "\r\n");
  // The folders on this path don't exist, so the file can't be created. The single box expected
  // below also shows that the first save raised none.
  SaveAs unwritable(tree_.path() + "/missing/folder/named.csv");
  command(7073);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind(L"Save results|", 0), 0u);
  EXPECT_GT(boxes_[0].size(), std::wstring(L"Save results|").size()) << "the reason";
}

TEST_F(ResultsTab, RecyclingTwoRowsTrashesThemAndRegistersTheirParents) {
  diskFolder(L"p\\x1", 1);
  diskFolder(L"q\\x2", 1);
  diskFolder(L"x3", 1);
  // Both parents start as up to date; otherwise the checks for false at the end would prove
  // nothing about the recycling.
  for (qk::Vertex* parent : {folder(L"p"), folder(L"q")}) setUpToDate(parent, true);
  makeTab();
  clickColumn(0);  // x1, x2, x3
  selectTabRows({0, 1});
  answers_.push_back(wxYES);
  shellAnswer_ = [](SHFILEOPSTRUCTW* operation) {  // the trash is the desktop's: delete instead
    operation->fFlags &= ~FOF_ALLOWUNDO;
    return SHFileOperationW(operation);
  };
  // Taken just before the command, so that the growth by 2 counts only the entries for p and q,
  // one for each recycled row's parent.
  const std::size_t registered = data_.ownChanges().ignoreOnce.size();
  command(6042);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_NE(calls_[0].flags & FOF_ALLOWUNDO, 0) << "to the trash";
  EXPECT_EQ(tabRows(), std::vector<std::wstring>{L"x3"});
  EXPECT_FALSE(onDisk(L"p\\x1"));
  EXPECT_FALSE(upToDate(folder(L"p")));
  EXPECT_FALSE(upToDate(folder(L"q")));
  EXPECT_EQ(data_.ownChanges().ignoreOnce.size(), registered + 2);
  EXPECT_FALSE(data_.ownChanges().ignoreOnce.consume(L"C:\\p"));
}

TEST_F(ResultsTab, OpenStartsTheFileManagerOnExistingFolders) {
  diskFolder(L"x1", 1);
  // Both rows are selected below, yet only x1 may be opened, and the missing folder must not stop
  // the other.
  folder(L"x2", 1);  // not on disk: skipped
  makeTab();
  clickColumn(0);
  selectTabRows({0, 1});
  command(6065);
  EXPECT_EQ(opened_, std::vector<std::wstring>{L"explorer C:\\x1"});
}

// The find dialog, the progress dialog and a result tab, into KESTRIX_SCREENSHOT_DIR.
TEST_F(ResultsTab, Screenshots) {
  // Runs only when the variable names a folder to write to, since it needs a real screen and the
  // import command; otherwise the test is skipped.
  const char* shots = std::getenv("KESTRIX_SCREENSHOT_DIR");
  if (shots == nullptr) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
  auto snap = [shots](const std::string& name) {
    EXPECT_TRUE(settleScreen());
    EXPECT_EQ(std::system(("import -window root " + std::string(shots) + "/" + name + ".png").c_str()), 0);
  };
  diskFolder(L"x1", 3000000);
  diskFolder(L"Users\\ann\\x-files", 1000000);
  diskFolder(L"Projects\\x264", 2000000);
  makeTab();
  // The fixture's own windows are hidden and the results pane gets the only sizer item, so it
  // fills the whole frame in the pictures.
  canvasPointer_->Hide();
  pane_->Hide();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(pane, 1, wxEXPAND);
  frame_->SetSizer(sizer);
  frame_->SetSize(900, 400);
  frame_->Show();
  frame_->Layout();
  {
    FindAndSelectDialog find(frame_, canvasPointer_, folder(L"Users\\ann"), {"x*", "*.tmp"});
    find.findWhat->SetValue("x*");
    find.setMinSize(1024);
    find.Centre(wxBOTH);
    find.Show();
    snap("find-dialog");
  }
  {
    // The slot is declared before the dialog that points to it and so outlives it. The block's end
    // removes the dialog before the last picture, which shows the tab alone.
    DriveSearchSlot search;
    SearchProgressDialog progress(frame_, &search);
    progress.Centre(wxBOTH);
    progress.Show();
    progress.postText(1, L"Searching (2 matches found so far)");
    progress.postText(2, L"C:\\Users\\ann\\Documents\\Projects\\2026\\Quarterly reports\\drafts\\old");
    progress.postText(3, L"Close this window to stop the search [Alt+F4]");
    progress.postProgress(120);
    snap("search-progress");
  }
  snap("results-tab");
}

}  // namespace
