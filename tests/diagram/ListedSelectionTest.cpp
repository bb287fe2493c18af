// Listed rows shown selected in the drive page's diagram: shown, hidden and vanished folders,
// the user's No, and the containing folder.
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "DiagramFixture.h"
#include "FolderInView.h"
#include "diagram/DiskPanel.h"
#include "diagram/FileOrFolderPtr.h"
#include "diagram/ListedSelection.h"
#include "framework/MessageBox.h"
#include "framework/TextConversion.h"
#include "platform/drives/Paths.h"

namespace {

// The message box hook captures nothing, so it reaches the recorded texts and the reply at
// namespace scope.
std::vector<std::string> questions;
// The fixture does not reset this between tests; a test whose rows lead to a question sets it
// first.
int answer = wxYES;

// The folders shown and hid\sub exist both on disk and in the graph, while gone and gone\below are
// in the graph only, which is what makes them vanished.
class ListedSelectionTest : public DiagramTest {
 protected:
  ListedSelectionTest() {
    disk_ = wxTestRoot() + "/listed-drive";
    std::filesystem::remove_all(disk_);
    for (const char* path : {"/shown", "/hid/sub"}) std::filesystem::create_directories(disk_ + path);
    setenv("KESTRIX_DRIVES", ("C=" + disk_).c_str(), 1);
    resetDriveMapForTests();
    folder(L"shown", 900 * MB);
    folder(L"hid\\sub", 800 * MB);
    // Only the parent is marked, before the panel is made, so hid\sub is out of the diagram
    // through hid and not through a mark of its own.
    value<Hidden>(folder(L"hid"), PropertySchema::vertexHidden).set(true);
    folder(L"gone\\below", 10);
    computeSizes();
    // The store's map holds the fixture's record only for the test's length.
    data_.drives().driveMap[wideToUtf8(record_.root)].reset(&record_);
    record_.driveType = 3;
    panel_ = new DiskPanel(host_, &record_, frame_);
    list_ = new wxListCtrl(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    for (int column = 0; column < 4; ++column) list_->AppendColumn("c");
    questions.clear();
    setMessageBoxHook([](const wxString& text, const wxString&, long, wxWindow*) {
      questions.push_back(text.utf8_string());
      return answer;
    });
  }
  ~ListedSelectionTest() override {
    setMessageBoxHook(nullptr);
    // Each row's data is a FileOrFolderPtr allocated by addRow; the list control does not free
    // item data, so it is deleted here while the rows can still be read.
    for (long row = 0; row < list_->GetItemCount(); ++row)
      delete reinterpret_cast<FileOrFolderPtr*>(list_->GetItemData(row));
    // The map's smart pointer was given the address of the fixture's own record. Without
    // release(), clear() would delete an object that the fixture still owns. Taking begin() relies
    // on that record being the map's first entry.
    data_.drives().driveMap.begin()->second.release();
    data_.drives().driveMap.clear();
    unsetenv("KESTRIX_DRIVES");
    resetDriveMapForTests();
  }
  long addRow(qk::Vertex* vertex) {
    const long row = list_->InsertItem(list_->GetItemCount(), folderName(vertex));
    list_->SetItemPtrData(row,
                          reinterpret_cast<wxUIntPtr>(new FileOrFolderPtr(vertex, record_.graph, record_.rootVertex)));
    return row;
  }
  // Keeps the order of the view's selection, and the tests compare whole vectors, so a different
  // order fails as well.
  std::vector<qk::Vertex*> selected() {
    std::vector<qk::Vertex*> vertices;
    for (qk::ViewEntry* entry : panel_->diagram->renderer()->selection().selectedVertices()) vertices.push_back(entry->vertex());
    return vertices;
  }
  // The result holds the rows reported as removed; it is empty when no folder was dropped.
  std::vector<long> select(const std::vector<long>& rows) {
    std::vector<long> removed;
    selectInDiskDiagram(data_, rows, record_.graph, record_.rootVertex, nullptr, *list_, false, removed);
    return removed;
  }

  std::string disk_;
  DiskPanel* panel_ = nullptr;
  wxListCtrl* list_ = nullptr;
};

TEST_F(ListedSelectionTest, YesShowsHiddenFoldersAndDropsVanishedOnes) {
  answer = wxYES;
  qk::Vertex* shown = folder(L"shown");
  qk::Vertex* sub = folder(L"hid\\sub");
  qk::Vertex* gone = folder(L"gone");
  // Makes sure the panel took hid as hidden at the start; otherwise the later check for an empty
  // list would prove nothing.
  ASSERT_EQ(panel_->diagram->hiddenFolders(), std::vector<qk::Vertex*>{folder(L"hid")});
  const std::vector<long> rows{addRow(shown), addRow(sub), addRow(gone)};
  // Of rows 0, 1 and 2 only the last, for gone, is reported.
  EXPECT_EQ(select(rows), std::vector<long>{rows[2]});
  EXPECT_EQ(selected(), (std::vector<qk::Vertex*>{shown, sub}));
  // Asked about the hidden parent only; it left the hidden list and its menu.
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("hid"), std::string::npos);
  EXPECT_TRUE(panel_->diagram->hiddenFolders().empty());
  EXPECT_FALSE(value<Hidden>(folder(L"hid"), PropertySchema::vertexHidden).get());
  EXPECT_EQ(panel_->hiddenMenu->GetMenuItemCount(), 0u);
  EXPECT_FALSE(record_.graph->containsVertex(gone));
  EXPECT_FALSE(record_.graph->containsVertex(folder(L"gone\\below")));
  // Six vertices less gone and gone\below leave four.
  EXPECT_EQ(record_.graph->order(), 4u);  // the root, shown, hid and hid\sub
}

// The question comes at the second row. The first is already selected by then, and the third is
// not reached, so gone stays in the graph although its folder is missing on disk.
TEST_F(ListedSelectionTest, NoLeavesThatRowAndTheLaterOnesAsTheyWere) {
  answer = wxNO;
  qk::Vertex* shown = folder(L"shown");
  qk::Vertex* gone = folder(L"gone");
  const std::vector<long> rows{addRow(shown), addRow(folder(L"hid\\sub")), addRow(gone)};
  EXPECT_TRUE(select(rows).empty());
  EXPECT_EQ(selected(), std::vector<qk::Vertex*>{shown});
  EXPECT_TRUE(value<Hidden>(folder(L"hid"), PropertySchema::vertexHidden).get());
  EXPECT_TRUE(record_.graph->containsVertex(gone));
}

TEST_F(ListedSelectionTest, VanishedFolderStaysWhileAScanRuns) {
  // No scan is started; these two flags alone make the record look busy, and that keeps the
  // missing folder from being dropped.
  record_.updateScan.neverRun = false;
  record_.updateScan.done = false;
  qk::Vertex* gone = folder(L"gone");
  EXPECT_TRUE(select({addRow(gone)}).empty());
  EXPECT_TRUE(record_.graph->containsVertex(gone));
  // Put back so that the record no longer looks busy during teardown.
  record_.updateScan.neverRun = true;
}

TEST_F(ListedSelectionTest, ContainingFolderOfAChildOfTheRootIsTheRoot) {
  // The record is found through the store's map, where the constructor entered it.
  EXPECT_EQ(findDriveRecord(data_, record_.graph), &record_);
  EXPECT_EQ(selectContainingFolder(data_, record_.graph, record_.rootVertex, folder(L"shown")), record_.rootVertex);
  EXPECT_EQ(selected(), std::vector<qk::Vertex*>{record_.rootVertex});
  EXPECT_EQ(selectContainingFolder(data_, record_.graph, record_.rootVertex, nullptr), nullptr);
}

// A folder selected from a list comes wholly into view: the first of the rows, wherever the
// view was.
TEST_F(ListedSelectionTest, TheFirstSelectedFolderComesIntoView) {
  std::vector<qk::Vertex*> many;
  // Sizes fall from 700 MB to 501 MB, so no two of these folders tie and all stay below shown and
  // hid\sub.
  for (int i = 0; i < 200; ++i) many.push_back(folder(L"many" + std::to_wstring(i), (700 - i) * MB));
  computeSizes();
  DiskGraphView& canvas = *panel_->diagram;
  canvas.buildSubgraph(2, 250, 0);
  // Kept small so that 200 folders cannot all fit and some lie outside the view at either scroll
  // position.
  panel_->SetSize(0, 0, 400, 300);
  frame_->Show();
  // The arrangement finishes through events, so they are pumped until the flag is set; the
  // deadline turns a hang into a failure at the assertion below.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!panel_->arranged && std::chrono::steady_clock::now() < end) pumpEvents();
  ASSERT_TRUE(panel_->arranged);
  // The second position is far past the end of the picture, and scrolling stops at the far corner,
  // so the folder has to be reached from both directions.
  for (const wxPoint start : {wxPoint(0, 0), wxPoint(100000, 100000)}) {
    canvas.Scroll(start.x, start.y);
    const auto away = std::find_if(many.begin(), many.end(), [&](qk::Vertex* v) { return !folderInView(canvas, v); });
    ASSERT_NE(away, many.end()) << "every folder is in view already";
    const long first = addRow(*away);
    // The mirror image of the first pick: index 0 pairs with 199, index 150 with 49. As the count
    // is even, the two are never the same folder.
    const long second = addRow(many[many.end() - away - 1]);
    select({first, second});
    // Only the first row's folder is checked, since the second may lie too far away to fit in the
    // same view.
    EXPECT_TRUE(folderInView(canvas, *away)) << start.x << "," << start.y;
  }
}

}  // namespace
