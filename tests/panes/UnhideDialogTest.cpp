// The unhide dialog over a canvas with three hidden folders (and one hidden below a hidden
// folder, which the list cannot show), driven through its buttons inside its modal loop.
#include <algorithm>
#include <functional>

#include <wx/app.h>
#include <wx/listctrl.h>

#include "PropertiesFixture.h"
#include "app/PaneBuilders.h"
#include "disk/ProductProperties.h"
#include "framework/GuiHelpers.h"
#include "panes/PropertiesPaneBuilders.h"
#include "panes/UnhideDialog.h"

namespace panes_test {
namespace {

class UnhideTest : public PropertiesTest {
 protected:
  // The flags are set before open(), and the dialog comes last because it is built over the frame
  // and the canvas.
  void SetUp() override {
    for (const auto& [path, size] : {std::pair{L"big", 100 * MB}, {L"mid", 80 * MB}, {L"small", 50 * MB},
                                     {L"shown", 60 * MB}, {L"big\\inner", 30 * MB}}) {
      folder(path, size);
    }
    for (const wchar_t* path : {L"big", L"mid", L"small", L"big\\inner"}) hidden(path).set(true);
    open();
    dialog_ = std::make_unique<UnhideDialog>(frame_, canvas_.get());
  }
  // The dialog goes first, while the frame and the canvas it was given still belong to a living
  // fixture.
  void TearDown() override { dialog_.reset(); }

  // Returns a reference, so that tests can both set and read the flag. A path that was never made
  // throws from at().
  qk::Placed<Hidden>& hidden(const wchar_t* path) {
    return value<Hidden>(byPath_.at(path), PropertySchema::vertexHidden);
  }
  bool shown(const wchar_t* path) { return canvas_->subgraph()->containsVertex(byPath_.at(path)); }
  // Runs the dialog; the actions run inside its modal loop.
  bool run(std::function<void()> actions) {
    // The actions are queued before run() blocks and are carried out once its loop handles events.
    // They must end the dialog, or run() never returns.
    wxTheApp->CallAfter(std::move(actions));
    return dialog_->run();
  }
  void click(int id) {
    wxWindow* button = dialog_->FindWindow(id);
    ASSERT_NE(button, nullptr);
    // The event is handed straight to the button's handler and is finished when click returns, so
    // its effects can be checked on the next line.
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }
  void selectRow(long row) { dialog_->list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }
  // Each row carries its folder's vertex as item data. Read it before a click that renews the
  // list, since the rows then change.
  qk::Vertex* rowFolder(long row) { return reinterpret_cast<qk::Vertex*>(dialog_->list->GetItemData(row)); }

  std::unique_ptr<UnhideDialog> dialog_;
};

// The drive's page goes while the dialog is open and the properties pane shows one of its
// folders: as the main window passes the news on, both let go of the diagram, and nothing
// they do afterwards reaches the destroyed canvas.
TEST_F(UnhideTest, AClosingPageEndsTheDialogAndThePropertiesPaneLetsGo) {
  installPropertiesPaneBuilders();
  select({L"shown"});
  long rowsAfter = -1;
  bool open = true;
  const bool ok = run([&] {
    // A row is selected so that the later clicks would have a folder to unhide if the dialog had
    // not let go.
    selectRow(0);
    // Both are told while the link and the canvas still exist; these are destroyed just after.
    paneBuilders().diagramClosing(link_.get());
    pane_->diagramClosing(link_.get());
    link_.reset();
    canvas_.reset();
    open = dialog_->IsModal();
    rowsAfter = dialog_->list->GetItemCount();
    // With the list empty, Unhide must do nothing at all here, not even warn about an empty
    // selection.
    click(wxID_APPLY);
    click(UnhideDialog::unhideAllId);
  });
  // The builders are shared by the whole program, so the defaults are put back for later tests.
  paneBuilders() = PaneBuilders();
  EXPECT_FALSE(ok);
  EXPECT_FALSE(open);
  EXPECT_EQ(rowsAfter, 0);
  for (const wchar_t* path : {L"big", L"mid", L"small"}) EXPECT_TRUE(hidden(path).get()) << path;
  EXPECT_TRUE(boxes_.empty());
  // The folder's data outlives the diagram, so an edit in the pane must still reach it.
  edit("Priority", 5L);
  EXPECT_EQ(value<Priority>(byPath_.at(L"shown"), PropertySchema::vertexPriority).get(), 5);
}

TEST_F(UnhideTest, UnhideShowsTheChosenFoldersAndKeepsTheDialogOpen) {
  std::vector<qk::Vertex*> chosen;
  qk::Vertex* left = nullptr;
  long rowsBefore = 0, rowsAfter = 0;
  bool open = false;
  const bool ok = run([&] {
    rowsBefore = dialog_->list->GetItemCount();
    selectRow(0);
    selectRow(2);
    // Taken before the click, which removes these two rows and moves the remaining one to row 0.
    chosen = {rowFolder(0), rowFolder(2)};
    click(wxID_APPLY);
    rowsAfter = dialog_->list->GetItemCount();
    left = rowFolder(0);
    open = dialog_->IsModal();
    // Cancel makes run() return false, yet the folders unhidden before it stay unhidden.
    click(wxID_CANCEL);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(rowsBefore, 3);
  EXPECT_EQ(rowsAfter, 1);
  EXPECT_TRUE(open);
  EXPECT_TRUE(boxes_.empty());
  for (qk::Vertex* folder : chosen) {
    EXPECT_FALSE(value<Hidden>(folder, PropertySchema::vertexHidden).get());
    EXPECT_EQ(canvas_->renderer()->vertexMap().count(folder), 1u);
  }
  EXPECT_TRUE(value<Hidden>(left, PropertySchema::vertexHidden).get());
  // The renewed hidden list: the row left and "big\\inner" below the unhidden "big".
  const std::vector<qk::Vertex*>& hiddenNow = canvas_->hiddenFolders();
  EXPECT_NE(std::find(hiddenNow.begin(), hiddenNow.end(), left), hiddenNow.end());
  for (qk::Vertex* folder : chosen) EXPECT_EQ(std::find(hiddenNow.begin(), hiddenNow.end(), folder), hiddenNow.end());
}

TEST_F(UnhideTest, NothingSelectedWarnsOnUnhideAndOkJustCloses) {
  bool openAfterWarning = false;
  const bool ok = run([&] {
    click(wxID_APPLY);
    openAfterWarning = dialog_->IsModal();
    // OK with nothing selected must close without a warning, so one box is expected in all, the
    // one from Unhide.
    click(wxID_OK);
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(openAfterWarning);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"Empty Selection");
  EXPECT_EQ(boxes_[0].text, L"Select the folders you want to unhide, please.");
  EXPECT_EQ(boxes_[0].style, wxOK | wxCANCEL | wxICON_INFORMATION);
  for (const wchar_t* path : {L"big", L"mid", L"small"}) EXPECT_TRUE(hidden(path).get()) << path;
  // Four folders carry the flag, but big\inner lies below the hidden big and is not counted.
  EXPECT_EQ(canvas_->hiddenFolders().size(), 3u);
}

TEST_F(UnhideTest, OkUnhidesTheSelectedRows) {
  EXPECT_TRUE(run([&] {
    selectRow(1);
    click(wxID_OK);
  }));
  // One of three is gone. Row 1 is not big, which is in row 0; unhiding big would have brought
  // big\inner into the list and left three.
  EXPECT_EQ(canvas_->hiddenFolders().size(), 2u);
}

TEST_F(UnhideTest, UnhideAllClearsHiddenOnTheWholeDriveAndEndsWithOk) {
  long rowsAfter = -1;
  EXPECT_TRUE(run([&] {
    // This button closes the dialog by itself, so no further click is needed to end the loop.
    click(UnhideDialog::unhideAllId);
    rowsAfter = dialog_->list->GetItemCount();
  }));
  EXPECT_EQ(rowsAfter, 0);
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
  // All folders are checked, since big\inner had no row in the list and must be cleared as well.
  for (const auto& [path, vertex] : byPath_)
    EXPECT_FALSE(value<Hidden>(vertex, PropertySchema::vertexHidden).get()) << wideToUtf8(path);
  EXPECT_TRUE(shown(L"big\\inner"));
  EXPECT_TRUE(canvas_->hiddenFolders().empty());
}

TEST_F(UnhideTest, RowsShowNamePathAndSizes) {
  dialog_->fillList();
  wxListCtrl& list = *dialog_->list;
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetColumnCount(), 5);
  for (long row = 0; row < 3; ++row) {
    qk::Vertex* folder = rowFolder(row);
    const std::wstring& name = value<qk::Name>(folder, PropertySchema::vertexName).get();
    const std::uint64_t files = value<filesy::Size>(folder, PropertySchema::vertexSize).get();
    const std::uint64_t below = value<filesy::SubtreeSize>(folder, PropertySchema::vertexSubtreeSize).get();
    // The expected texts come from the vertex the row carries, so this loop does not depend on the
    // order of the rows.
    EXPECT_EQ(list.GetItemText(row, 0), name);
    EXPECT_EQ(list.GetItemText(row, 1), L"T:\\" + name);
    // The total is the folder's own files and those below it: for big, 100 MB and 30 MB make 130
    // MB.
    EXPECT_EQ(list.GetItemText(row, 2), formatSize(files + below, 2)) << name;
    EXPECT_EQ(list.GetItemText(row, 3), formatSize(files, 2));
    EXPECT_EQ(list.GetItemText(row, 4), formatSize(below, 2));
  }
  EXPECT_EQ(list.GetItemText(0, 4), formatSize(30 * MB, 2));  // "big" holds the hidden "inner"
}

}  // namespace
}  // namespace panes_test
