// The disk notebook over fixture drives of every kind: tabs, images, the selected page and its
// scan, captions, and the active pane.
#include <wx/uiaction.h>

#include "PanelFixture.h"
#include "diagram/DiskPane.h"
#include "framework/SizeText.h"
#include "support/ScreenSettle.h"

namespace {

// Host whose system drive a test can choose before the notebook is built, and which remembers the
// last window reported as active.
class NotebookHost : public PanelHost {
 public:
  wxString systemDrive() override { return drive; }
  void setActivePane(wxWindow* window) override { active = window; }
  wxString drive = "C:";
  wxWindow* active = nullptr;
};

struct Kind {
  int driveType, busType;
};

class DiskPaneTest : public PanelTest {
 protected:
  // The notebook's pages use this fixture's host, which goes before the base fixture's close.
  ~DiskPaneTest() override { closePanel(); }

  // Drives C: to H: with the kinds, in that order.
  void openDrives(const std::vector<Kind>& kinds) {
    std::vector<std::pair<char, std::string>> drives;
    for (std::size_t i = 0; i < kinds.size(); ++i) drives.emplace_back(char('C' + i), std::string(1, char('c' + i)));
    // The drives have to be mapped before the store is prepared and scanned, since the records
    // walked below come from that. C: maps to the fixture folder c, D: to d, and so on.
    drives_.mapDrives(drives);
    prepareStore(data_, settings_, pool_);
    data_.scans().initialScan(nullptr);
    std::size_t i = 0;
    for (DriveRecord* record : data_.drives().driveRecords()) {
      // The kinds overwrite what the records held, and this must happen before notebook() builds
      // the pages from them.
      record->driveType = kinds[i].driveType;
      record->busType = kinds[i].busType;
      ++i;
    }
    notebookHost_.settingsRecord = &settings_;
    notebookHost_.data = &data_;
    c_ = &driveOf(data_, L'C');
    frame_ = new wxFrame(nullptr, wxID_ANY, "disks", wxDefaultPosition, wxSize(900, 600));
  }
  DiskPane& notebook() {
    // The frame is the parent and destroys the pane with its other children, so pane_ does not own
    // it.
    pane_ = new DiskPane(notebookHost_, frame_, 0, 0);
    return *pane_;
  }
  void waitScans() {
    // The tests end with this so that no scan is still running when the fixture is torn down; the
    // pump then handles the events the scans queued.
    for (DriveRecord* record : data_.drives().driveRecords()) EXPECT_EQ(record->updateScan.wait(20000), 0);
    pumpEvents();
  }

  NotebookHost notebookHost_;
  DiskPane* pane_ = nullptr;
};

// The bus type separates the two entries of drive type 2. The last kind gets no page, hence five
// pages for six drives.
const std::vector<Kind> everyKind{{3, 0}, {5, 0}, {4, 0}, {2, 7}, {2, 1}, {0, 0}};

TEST_F(DiskPaneTest, PagesByKindInRecordOrderWithTheSystemDriveSelected) {
  openDrives(everyKind);
  DiskPane& pane = notebook();
  ASSERT_EQ(pane.GetPageCount(), 5u);
  const char* const images[] = {"qk_Drive", "qk_Drive_CD", "qk_Drive_Network", "qk_Drive_USB", "qk_Drive_Disk"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(pane.GetPageText(i), wxString::Format("%c:\\", char('C' + i)));
    const DriveRecord* record = pane.panel(static_cast<int>(i))->driveRecord;
    EXPECT_STREQ(DiskPane::tabArtId(record->driveType, record->busType), images[i]);
    EXPECT_TRUE(pane.GetPageBitmap(i).IsOk());
  }
  EXPECT_EQ(pane.GetSelection(), 0);
  EXPECT_FALSE(c_->updateScan.neverRun.load());
  // Only the selected page starts its scan; the other drives wait.
  EXPECT_TRUE(driveOf(data_, L'D').updateScan.neverRun.load());
  waitScans();
}

TEST_F(DiskPaneTest, SystemDriveInOtherCaseSelectsNothingByFlag) {
  openDrives({{5, 0}, {3, 0}});
  notebookHost_.drive = "d:";
  DiskPane& pane = notebook();
  // The toolkit selects the first page appended on its own; D: was not chosen by the flag.
  EXPECT_EQ(pane.GetSelection(), 0);
  EXPECT_TRUE(driveOf(data_, L'D').updateScan.neverRun.load());
  waitScans();
}

TEST_F(DiskPaneTest, CaptionsShowBlanksForSeparatorsAndSkipAnEmptyLabel) {
  openDrives({{3, 0}, {3, 0}});
  DriveRecord& d = driveOf(data_, L'D');
  c_->label = L"a|b;c";
  // Zero sizes make the expected text independent of the real disk the fixture lies on.
  c_->freeBytes = 0;
  c_->totalBytes = 0;
  d.label = L"";
  d.freeBytes = 0;
  d.totalBytes = 0;
  DiskPane& pane = notebook();
  const wxString zero = formatSizeText(0, 0);
  EXPECT_EQ(pane.pageCaption(0), "Disk (C:)     a b c     " + zero + " free of " + zero);
  // An empty label also drops its five blanks, so the caption has no double gap.
  EXPECT_EQ(pane.pageCaption(1), "Disk (D:)     " + zero + " free of " + zero);
  // With two pages, index 2 is past the end and yields an empty caption.
  EXPECT_EQ(pane.pageCaption(2), "");
  waitScans();
}

TEST_F(DiskPaneTest, AClickInAPageMakesTheDiskPaneActive) {
  openDrives({{3, 0}});
  DiskPane& pane = notebook();
  frame_->Show();
  pane.SetSize(frame_->GetClientSize());
  ASSERT_TRUE(settleScreen());
  DiskGraphView* canvas = pane.panel(0)->diagram;
  wxUIActionSimulator mouse;
  mouse.MouseMove(canvas->ClientToScreen(wxPoint(canvas->GetClientSize().x - 5, canvas->GetClientSize().y - 5)));
  // The move is processed before the click, so the click lands on the canvas.
  pumpEvents();
  mouse.MouseClick();
  for (int i = 0; i < 4; ++i) pumpEvents();
  EXPECT_EQ(notebookHost_.active, &pane);
  waitScans();
}

}  // namespace
