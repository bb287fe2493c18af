// Screenshots of the contents pane listing a folder and of a list's context menu, into
// KESTRIX_SCREENSHOT_DIR (skipped without it).
#include "ListFixture.h"
#include "support/ScreenSettle.h"

#include <cstdlib>

#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {

class ListScreenshots : public ListTest {
 protected:
  void SetUp() override {
    folder_ = std::getenv("KESTRIX_SCREENSHOT_DIR");
    if (folder_ == nullptr) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
  }
  // The pane alone in the frame, following the diagram with no selection (the root listed).
  void showPane(const wxSize& size) {
    showDiagram();
    frame_->SetSize(size);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(pane_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    frame_->Layout();
    select({});
    settle();
  }
  void settle() { EXPECT_TRUE(settleScreen()); }
  void shoot(const std::string& name) {
    EXPECT_EQ(std::system(("import -window root " + std::string(folder_) + "/" + name).c_str()), 0);
  }
  const char* folder_ = nullptr;
};

TEST_F(ListScreenshots, PaneAndMenu) {
  diskFolder(L"Documents", 40000000);
  diskFolder(L"Music", 9000000);
  value<filesy::AttributeFlags>(diskFolder(L".cache", 3000000), PropertySchema::vertexAttributeFlags)
      .set(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  diskFile(L"notes.txt", 120000);
  diskFile(L".profile", 800);
  diskFile(L"report.pdf", 2500000);
  showPane(wxSize(460, 300));
  EXPECT_EQ(pane_->GetItemCount(), 6);
  shoot("contents-pane.png");
  selectRows({0});
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    pumpEvents();
    shoot("contents-menu.png");
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  timer.StartOnce(500);
  wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, pane_->GetId(), pane_->ClientToScreen(wxPoint(60, 40)));
  pane_->onContextMenu(menu);
}

}  // namespace

// A long folder scrolled to its middle, sorted by name, two rows selected.
TEST_F(ListScreenshots, LongListScrolled) {
  for (int i = 0; i < 40; ++i) diskFolder(L"folder" + std::to_wstring(100 + i), 1000000 * (i + 1));
  for (int i = 0; i < 400; ++i) diskFile(L"file" + std::to_wstring(1000 + i) + L".dat", 1000 * i);
  showPane(wxSize(460, 400));
  ASSERT_EQ(pane_->GetItemCount(), 440);
  wxListEvent byName(wxEVT_LIST_COL_CLICK, pane_->GetId());
  byName.m_col = 0;
  pane_->GetEventHandler()->ProcessEvent(byName);
  selectRows({30, 31});
  pane_->EnsureVisible(45);
  settle();
  EXPECT_EQ(pane_->GetItemText(30, 0), "file1030.dat");
  shoot("contents-pane-long.png");
}
