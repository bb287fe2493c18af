// The duplicate results tab on a fixture drive with duplicate files: its rows, its CSV, its
// sorting after the search has moved on, and its commands on files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "DupGuiFixture.h"
#include "panes/ContentListCtrl.h"
#include "panes/ListServices.h"
#include "platform/processes/Processes.h"
#include "platform/shell/ShellFileOperations.h"
#include "search/DupFileResultsPanel.h"
#include "search/ResultsCsv.h"
#include "search/DupFileSearch.h"
#include "support/FileText.h"
#include "support/WaitFor.h"

namespace {

// Runs a real search on a scanned fixture drive, shows its groups in a panel, and drives the panel
// through the events a user would cause. Most tests then compare the list's rows with the files
// left on disk. After makeTree the rows are 0 a/big, 1 b/big, 2 a/mid, 3 c/mid, 4 b/x and 5 c/x,
// and the tests select by these numbers.
class DupFileResultsPanelTest : public DupGuiTest {
 protected:
  void SetUp() override {
    capture.answer = wxYES;
    // Agrees to the shell layer's own question, so that only the program's boxes are recorded in
    // capture.
    setShellConfirmHook([](const std::wstring&, const std::wstring&, bool) { return true; });
    ListServices& services = listServices();
    services.host = &host;
    // Counts the requests for a rescan instead of starting one.
    services.startUpdateScan = [this](DriveRecord&) { ++updateScans; };
    services.findDriveRecord = [this](qk::Graph*) { return store->record; };
    services.diagramOf = [this](DriveRecord*) { return &canvas(); };
  }
  // The hook and the services outlive the test, and the service lambdas hold this object or a
  // test's locals, so they must be dropped here.
  void TearDown() override {
    setShellConfirmHook(nullptr);
    resetListServices();
  }
  // Three pairs: big (1 MiB) in a and b, mid in a and c, x in b and c.
  void makeTree() {
    // The three sizes differ, so files match only within their own pair. The scan comes last, once
    // all files exist.
    const std::string mebibyte(1048576, 'm');
    drives.file("a/big", mebibyte);
    drives.file("b/big", mebibyte);
    drives.file("a/mid", "12345");
    drives.file("c/mid", "12345");
    drives.file("b/x", "1");
    drives.file("c/x", "1");
    scan();
  }
  // Runs the duplicate search over the whole drive and fills a tab with its groups.
  DupFileResultsPanel& searchAndFill(bool checksums) {
    search.driveRecord = store->record;
    search.host = &searchHost;
    search.findWhat = L"*";
    search.calculateFileChecksums = checksums;
    search.execute();
    EXPECT_FALSE(search.failed.load()) << search.getError();
    // The frame is the parent window and destroys the panel, so it is not deleted here.
    panel = new DupFileResultsPanel(store->record, frame);
    panel->fill(search.description(true), search.groups);
    frame->Layout();
    return *panel;
  }
  std::vector<std::wstring> column(int index) {
    std::vector<std::wstring> texts;
    for (long row = 0; row < panel->list->GetItemCount(); ++row)
      texts.push_back(panel->list->GetItemText(row, index).ToStdWstring());
    return texts;
  }
  // Clears every row first, because setting a row's state leaves the selection of the others as it
  // was.
  void select(std::initializer_list<long> rows) {
    for (long row = 0; row < panel->list->GetItemCount(); ++row) panel->list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) panel->list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // ProcessEvent runs the handler before it returns, so a test can check the outcome right after
  // the call.
  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    panel->GetEventHandler()->ProcessEvent(event);
  }
  // A false from consume is taken to mean that the folder's change was on record. Asking may use
  // the record up, so each test asks only once for a key.
  bool registered(const std::wstring& key) { return !store->data.ownChanges().ignoreOnce.consume(key); }

  DupFileSearch search;
  RecordingHost searchHost;
  DupFileResultsPanel* panel = nullptr;
  BoxCapture capture;
  // Refers into capture and so must be declared after it, since members are initialised in the
  // order of declaration.
  std::vector<std::wstring>& boxes = capture.boxes;
  int updateScans = 0;
};

TEST_F(DupFileResultsPanelTest, RowsAlternateByGroupAndNumberWithinIt) {
  makeTree();
  searchAndFill(false);
  EXPECT_EQ(column(0), (std::vector<std::wstring>{L"big", L"big", L"mid", L"mid", L"x", L"x"}));
  EXPECT_EQ(column(1)[0], L"1048576");
  EXPECT_EQ(column(2), (std::vector<std::wstring>{L"1", L"2", L"1", L"2", L"1", L"2"}));
  EXPECT_EQ(column(3), (std::vector<std::wstring>{L"C:\\a", L"C:\\b", L"C:\\a", L"C:\\c", L"C:\\b", L"C:\\c"}));
  const wxColour first(245, 245, 253), second(253, 253, 253);
  // The colour changes with the group, not with the row: rows 0 and 1 share one, rows 2 and 3 the
  // other, and rows 4 and 5 the first again.
  const wxColour expected[] = {first, first, second, second, first, first};
  for (long row = 0; row < 6; ++row) {
    EXPECT_EQ(panel->list->GetItemBackgroundColour(row), expected[row]) << row;
    EXPECT_EQ(panel->list->GetItemTextColour(row), wxColour(30, 30, 30)) << row;
  }
  EXPECT_EQ(panel->description->GetLabel(), "Duplicate * files, found on Disk C:\\");
}

// The CSV's lines (the file dialog is the toolkit's); with checksums off each line ends in an
// empty field.
TEST_F(DupFileResultsPanelTest, CsvMatchesTheGoldenFiles) {
  makeTree();
  for (bool checksums : {false, true}) {
    searchAndFill(checksums);
    // Built as one string, header first, so that the comparison with the stored file covers
    // separators and line ends too.
    std::string bytes = csvLine(DupFileResultsPanel::csvHeader());
    for (const auto& row : panel->csvRows()) bytes += csvLine(row);
    const std::string golden = std::string(KESTRIX_SEARCH_GOLDEN) + (checksums ? "/dup-checksums.csv" : "/dup.csv");
    EXPECT_EQ(bytes, readFileText(golden));
  }
}

// The rows keep their own copies: sorting reads names and sizes after the search has run again
// and released what it kept.
TEST_F(DupFileResultsPanelTest, SortsAfterTheSearchHasMovedOn) {
  makeTree();
  searchAndFill(false);
  // Nothing matches this name, so the second search ends without the groups the rows were filled
  // from.
  search.findWhat = L"nothing";
  search.execute();
  wxListEvent click(wxEVT_LIST_COL_CLICK, panel->list->GetId());
  click.m_col = 0;
  click.SetEventObject(panel->list);
  panel->list->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(column(0), (std::vector<std::wstring>{L"big", L"big", L"mid", L"mid", L"x", L"x"}));
  // The same column again turns the order round; another column starts ascending.
  panel->list->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(column(0), (std::vector<std::wstring>{L"x", L"x", L"mid", L"mid", L"big", L"big"}));
  click.m_col = 1;
  panel->list->GetEventHandler()->ProcessEvent(click);
  // Sizes sort as numbers. As text, "1048576" would come before "5".
  EXPECT_EQ(column(1), (std::vector<std::wstring>{L"1", L"1", L"5", L"5", L"1048576", L"1048576"}));
  const std::vector<std::wstring> locations = column(3);
  for (int unordered : {3, 4}) {
    click.m_col = unordered;
    panel->list->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(column(3), locations) << "column " << unordered << " leaves the order";
  }
}

// The Delete keys run the tab's own deletion of files: Shift+Delete deletes one file, with
// no question of the program's own.
TEST_F(DupFileResultsPanelTest, ShiftDeleteOnAFileRowDeletesThatFile) {
  makeTree();
  searchAndFill(false);
  // Row 4 is b/x; its twin c/x must stay, and keeps its row although it is now alone in its group.
  select({4});
  wxKeyEvent key(wxEVT_KEY_UP);
  key.m_keyCode = WXK_DELETE;
  key.m_shiftDown = true;
  key.SetEventObject(panel->list);
  panel->list->GetEventHandler()->ProcessEvent(key);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(updateScans, 1);
  EXPECT_FALSE(std::filesystem::exists(drives / "b/x"));
  EXPECT_TRUE(std::filesystem::exists(drives / "c/x"));
  EXPECT_EQ(column(0), (std::vector<std::wstring>{L"big", L"big", L"mid", L"mid", L"x"}));
  EXPECT_TRUE(registered(L"C:\\b"));
}

TEST_F(DupFileResultsPanelTest, RecyclingTwoAsksOnceAndMarksTheirFolders) {
  makeTree();
  searchAndFill(false);
  // Rows 0 and 3 are a/big and c/mid: two files in two folders, from different groups.
  select({0, 3});
  command(6042);
  ASSERT_EQ(boxes.size(), 1u);
  // A result of 0 from rfind with start 0 means that the text begins with this title.
  EXPECT_EQ(boxes[0].rfind(L"Delete Multiple Files or Folders: ", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find(L"these 2 files/folders to Recycle Bin?"), std::wstring::npos) << boxes[0];
  EXPECT_FALSE(std::filesystem::exists(drives / "a/big"));
  EXPECT_FALSE(std::filesystem::exists(drives / "c/mid"));
  EXPECT_EQ(column(3), (std::vector<std::wstring>{L"C:\\b", L"C:\\a", L"C:\\b", L"C:\\c"}));
  // Both folders that lost a file are marked as out of date in the graph, while b, which was not
  // touched, stays up to date. One rescan serves both.
  EXPECT_EQ(store->value<filesy::UpToDate>(L"a", PropertySchema::vertexUpToDate).get(), false);
  EXPECT_EQ(store->value<filesy::UpToDate>(L"c", PropertySchema::vertexUpToDate).get(), false);
  EXPECT_EQ(store->value<filesy::UpToDate>(L"b", PropertySchema::vertexUpToDate).get(), true);
  EXPECT_TRUE(registered(L"C:\\a"));
  EXPECT_TRUE(registered(L"C:\\c"));
  EXPECT_EQ(updateScans, 1);
}

TEST_F(DupFileResultsPanelTest, ADeclinedQuestionDeletesNothing) {
  makeTree();
  searchAndFill(false);
  capture.answer = wxNO;
  // Both copies of "big" are selected, so going on after the refusal would leave none.
  select({0, 1});
  command(6044);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(drives / "a/big"));
  EXPECT_EQ(panel->list->GetItemCount(), 6);
  EXPECT_EQ(updateScans, 0);
}

TEST_F(DupFileResultsPanelTest, AFileWhoseFolderIsGoneFromTheGraphStillGoes) {
  makeTree();
  searchAndFill(false);
  {
    // The graph is changed under the diagram's mutex, which is released again before the command
    // runs. Only the graph loses the folder; c/x is still on disk.
    std::lock_guard<std::recursive_mutex> lock(page.diagramMutex());
    store->data.scans().removeFolder(*store->record, store->folder(L"c"));
  }
  select({5});
  command(6044);
  EXPECT_FALSE(std::filesystem::exists(drives / "c/x"));
  EXPECT_EQ(panel->list->GetItemCount(), 5);
  // With no folder left in the graph to mark, no change of its own is recorded either.
  EXPECT_FALSE(registered(L"C:\\c"));
}

TEST_F(DupFileResultsPanelTest, ShowInExplorerOpensTheLocation) {
  makeTree();
  searchAndFill(false);
  const std::string record = drives / "opened.txt";
  // The script appends its first argument to the record, so the test can see which folder was
  // opened.
  drives.file("opener.sh", "#!/bin/sh\necho \"$1\" >> '" + record + "'\n");
  std::filesystem::permissions(drives / "opener.sh", std::filesystem::perms::owner_all);
  setOpenerProgramForTests(drives / "opener.sh");
  select({1});
  command(6063);
  // The setting holds for the whole process, so it is put back as soon as the command has
  // returned.
  setOpenerProgramForTests("");
  // The opener runs as its own process: its whole line is the event.
  EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(record) && readFileText(record) == drives.host("b") + "\n"; },
                      std::chrono::seconds(10)))
      << (std::filesystem::exists(record) ? readFileText(record) : "no record");
}

// The folders are looked up by the rows' Location; rows whose folder is gone from disk go.
TEST_F(DupFileResultsPanelTest, ShowInDiagramHandsTheRowsOverByPath) {
  makeTree();
  searchAndFill(false);
  std::vector<long> handed;
  bool byPath = false;
  // Replaces the jump to the diagram: it notes the rows and the flag it was given, and reports row
  // 3 as one whose folder is gone.
  listServices().selectInDiskDiagram = [&](const std::vector<long>& rows, qk::Graph*, qk::Vertex*, qk::Vertex*,
                                           wxListCtrl*, bool text, std::vector<long>& removed) {
    handed = rows;
    byPath = text;
    removed = {3};
  };
  select({1, 3});
  command(6064);
  EXPECT_EQ(handed, (std::vector<long>{1, 3}));
  EXPECT_TRUE(byPath);
  // Row 3, C:\c, has left the list; row 1 was handed over as well but not reported, so it stays.
  EXPECT_EQ(column(3), (std::vector<std::wstring>{L"C:\\a", L"C:\\b", L"C:\\a", L"C:\\b", L"C:\\c"}));
}

// Open With is offered the files still on disk; one gone meanwhile is skipped silently.
TEST_F(DupFileResultsPanelTest, OpenWithSkipsFilesNoLongerThere) {
  makeTree();
  searchAndFill(false);
  std::vector<wxString> offered;
  listServices().openWith = [&](wxWindow*, const wxString& path) { offered.push_back(path); };
  // Deleted behind the panel's back, so row 4 is still listed and selected although its file is
  // gone.
  std::filesystem::remove(drives / "b/x");
  select({4, 5});
  command(6066);
  EXPECT_EQ(offered, std::vector<wxString>{"C:\\c\\x"});
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DupFileResultsPanelTest, Screenshot) {
  if (screenshotFolder() == nullptr) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
  makeTree();
  searchAndFill(true);
  // Makes the panel fill the frame for the picture; SetSizer passes the sizer's ownership to the
  // frame.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  frame->Layout();
  select({2});
  snap("dup-tab");
}

}  // namespace
