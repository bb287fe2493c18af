// The drive page while its drive's update scan runs: the gauge and the status text, the
// rebuild at the end, pause and continue, the limit events, a page closed mid-scan, and the
// screenshot of a page during a scan.
#include <atomic>

#include <wx/gauge.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "CanvasPaint.h"
#include "PanelFixture.h"
#include "diagram/DiskPanelEvents.h"
#include "graphview/wx/WxTestSupport.h"

namespace qk::test {
wxImage captureScreen(wxPoint at, wxSize size);
}

namespace {

std::atomic<bool> blocking{false};
std::atomic<bool> blocked{false};
std::wstring blockedSearch;  // written before the scan starts

// Holds the scan at the listing of blockedSearch until blocking is cleared.
DWORD holdScan(const std::wstring& search) {
  if (search == blockedSearch) {
    blocked = true;
    while (blocking.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

class PanelScan : public PanelTest {
 protected:
  ~PanelScan() override {
    blocking = false;
    waitIdle();
    FolderScan::setReadFaultHookForTests(nullptr);
  }
  // The scan started by the command, held at the folder's listing ("C:\b\*.*").
  void startHeld(int id, const std::wstring& search) {
    blockedSearch = search;
    blocked = false;
    blocking = true;
    FolderScan::setReadFaultHookForTests(&holdScan);
    command(id);
    while (!blocked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void release() {
    blocking = false;
    finishScan();
  }
  // Handles the scan's events until the status text shows a folder (or a second passed).
  void waitForStatusText() {
    for (int i = 0; i < 200 && panel_->statusText->GetLabel().Trim().empty(); ++i) {
      pumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(PanelScan, ScanShowsProgressAndRebuildsOnce) {
  for (const char* file : {"a/a1", "b/b1", "b/c/c1"}) drives_.file(file, "data");
  open();
  std::vector<bool> gaugeAtPulse;
  std::vector<wxString> texts;
  panel_->Bind(EVT_SCAN_PULSE, [&](wxCommandEvent& event) {
    gaugeAtPulse.push_back(panel_->gauge->IsShown());
    event.Skip();
  });
  panel_->Bind(EVT_SCAN_TEXT, [&](wxCommandEvent& event) {
    texts.push_back(event.GetString());
    event.Skip();
  });
  drives_.file("b/new/n1", "fresh");
  command(8508);
  EXPECT_EQ(host_.lines, std::vector<std::wstring>{L"Prepearing for disk " + c_->root + L" full rescan"});
  finishScan();
  ASSERT_FALSE(gaugeAtPulse.empty());
  EXPECT_EQ(std::count(gaugeAtPulse.begin(), gaugeAtPulse.end(), false), 0);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front().Left(3), c_->root);
  EXPECT_EQ(host_.diagramUpdates, 1);
  EXPECT_FALSE(panel_->gauge->IsShown());
  EXPECT_FALSE(panel_->statusText->IsShown());
  EXPECT_TRUE(shown(L"b\\new"));  // the rebuilt diagram shows the new folder
}

std::atomic<bool> finishedSeen{false};
std::atomic<bool> finishedHandled{false};

// A page whose finished event is handled before its poster goes on: the main thread
// handles it the moment it is queued.
class PromptPage : public DiskPanel {
 public:
  using DiskPanel::DiskPanel;
  void postScanFinished() override {
    DiskPanel::postScanFinished();
    for (int i = 0; i < 5000 && !finishedHandled.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

class PromptPanelScan : public PanelScan {
 protected:
  DiskPanel* makePanel() override { return new PromptPage(host_, c_, frame_); }
};

// A folder shown below the page's depth (as a search or Expand shows one) is shown again by
// the rebuild at the end of a scan, however soon the page handles the scan's end.
TEST_F(PromptPanelScan, FoldersAddedStayShownAfterTheScanFinishedRebuild) {
  drives_.file("a/b/c/c1", "data");
  drives_.file("e/e1", "data");
  open(1);
  ASSERT_FALSE(shown(L"a\\b\\c"));
  panel_->diagram->showFolder(vertex(L"a\\b\\c"), false);
  ASSERT_TRUE(shown(L"a\\b\\c"));
  finishedSeen = false;
  finishedHandled = false;
  panel_->Bind(EVT_SCAN_FINISHED, [](wxCommandEvent& event) {
    finishedSeen = true;
    event.Skip();
  });
  command(8508);
  for (int i = 0; i < 20000 && !finishedSeen.load(); ++i) {
    pumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  finishedHandled = true;
  ASSERT_TRUE(finishedSeen.load());
  finishScan();
  EXPECT_EQ(host_.diagramUpdates, 1);
  EXPECT_TRUE(shown(L"a\\b\\c"));
  EXPECT_TRUE(shown(L"a\\b"));
}

TEST_F(PanelScan, PauseEndsTheScanEarlyAndContinueCompletesIt) {
  for (int i = 0; i < 40; ++i) drives_.file("f" + std::to_string(i) + "/x/y", "data");
  open();
  startHeld(8508, c_->root + L"f1\\*.*");
  command(6055);
  release();
  EXPECT_GT(c_->staleFolders.size(), 0u);
  EXPECT_EQ(host_.diagramUpdates, 1);
  command(6054);
  release();
  EXPECT_EQ(c_->staleFolders.size(), 0u);
  EXPECT_EQ(host_.diagramUpdates, 2);
}

TEST_F(PanelScan, LowerMaximumKeepsTheShownDepth) {
  drives_.file("a/b/c/d/e/f/g/h/i/j", "deep");
  open();
  wxSpinEvent spin(wxEVT_SPINCTRL, 8000);
  spin.SetPosition(8);
  panel_->depthSpin->SetValue(8);
  panel_->ProcessWindowEvent(spin);
  queuePanelEvent(panel_, EVT_MAX_DEPTH_CHANGED, wxString(), 5);
  queuePanelEvent(panel_, EVT_MAX_SIBLINGS_CHANGED, wxString(), 9);
  queuePanelEvent(panel_, EVT_MAX_SIZE_THRESHOLD_CHANGED, wxString(), 70);
  pumpEvents();
  EXPECT_EQ(panel_->depthSpin->GetMax(), 5);
  EXPECT_EQ(panel_->depthSpin->GetMin(), 1);
  EXPECT_EQ(panel_->widthSpin->GetMax(), 9);
  EXPECT_EQ(panel_->sizeSpin->GetMax(), 70);
  EXPECT_EQ(panel_->sizeSpin->GetMin(), 0);
  EXPECT_EQ(panel_->diagram->depth(), 8);
}

TEST_F(PanelScan, PageClosedDuringAScanWaitsForIt) {
  for (int i = 0; i < 200; ++i)
    for (int j = 0; j < 100; ++j) drives_.folder("t" + std::to_string(i) + "/u" + std::to_string(j));
  open();
  startHeld(8508, c_->root + L"t1\\*.*");
  // The page goes while the scan is held inside the drive; the scan goes on when released.
  std::thread releaser([] {
    // Time that must pass: the page's teardown has begun waiting for the held scan (no marker).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    blocking = false;
  });
  delete frame_;
  frame_ = nullptr;
  EXPECT_TRUE(c_->updateScan.isIdle());
  EXPECT_EQ(c_->diskPanel.load(), nullptr);
  releaser.join();
  pumpEvents();
  releaseScan();
}

// A page as wide as the disk pane of a 1280 x 800 window showing every pane: during a scan the
// limit controls, the gauge and the status text all stay on the limits tool bar (none in its
// overflow menu), the status text shows the folder being read and the gauge moves with a pulse.
TEST_F(PanelScan, LimitsToolBarKeepsItsControlsInAPaneOfA1280Window) {
  constexpr int kDiskPaneWidth = 760;
  for (const char* file : {"Users/ann/f", "Windows/System32/f"}) drives_.file(file, "data");
  open();
  frame_->SetClientSize(kDiskPaneWidth, 560);
  frame_->Show();
  for (int i = 0; i < 10; ++i) pumpEvents();
  startHeld(8508, c_->root + L"Windows\\*.*");
  waitForStatusText();
  for (int i = 0; i < 10; ++i) pumpEvents();
  EXPECT_EQ(panel_->statusText->GetLabel().Left(3), c_->root) << panel_->statusText->GetLabel();
  wxToolBar* bar = panel_->limitsToolBar;
  const wxRect shown(wxPoint(0, 0), bar->GetClientSize());
  const std::pair<const char*, wxWindow*> controls[] = {{"depth", panel_->depthSpin},
                                                        {"width", panel_->widthSpin},
                                                        {"size", panel_->sizeSpin},
                                                        {"gauge", panel_->gauge},
                                                        {"status text", panel_->statusText}};
  for (const auto& [name, control] : controls) {
    SCOPED_TRACE(name);
    const wxRect rect = control->GetRect();
    EXPECT_TRUE(control->IsShownOnScreen());
    EXPECT_GT(rect.width, 1);
    EXPECT_TRUE(shown.Contains(rect)) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height
                                      << " on a bar of " << shown.width;
  }
  const wxRect gauge(panel_->gauge->GetScreenRect());
  const wxImage before = qk::test::captureScreen(gauge.GetPosition(), gauge.GetSize());
  // A pulse as a scan sends it, then the toolkit runs for `ms` milliseconds.
  const auto pulseAndRun = [this](int ms) {
    wxCommandEvent event(EVT_SCAN_PULSE);
    panel_->ProcessWindowEvent(event);
    for (int i = 0; i < ms / 10; ++i) {
      pumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // Pulses a while apart, as a scan sends them.
  for (int pulse = 0; pulse < 4; ++pulse) pulseAndRun(300);
  panel_->gauge->Update();
  const wxImage after = qk::test::captureScreen(gauge.GetPosition(), gauge.GetSize());
  // The pulses change the gauge and nothing else: the diagram is not painted anew between them
  // (the toolkit's animated pulse mode laid the window out at every frame, and the diagram was
  // painted some 120 times a second).
  int paints = 0;
  const auto countPaint = [&paints](wxPaintEvent& event) {
    ++paints;
    event.Skip();
  };
  panel_->diagram->Bind(wxEVT_PAINT, countPaint);
  for (int pulse = 0; pulse < 3; ++pulse) pulseAndRun(500);
  panel_->diagram->Unbind(wxEVT_PAINT, countPaint);
  EXPECT_LE(paints, 3) << "diagram paints during 1.5 s of pulses";
  EXPECT_NE(std::vector<unsigned char>(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3),
            std::vector<unsigned char>(after.GetData(), after.GetData() + after.GetWidth() * after.GetHeight() * 3))
      << "the gauge moves with the pulses";
  const wxImage picture = qk::test::captureScreen(frame_->ClientToScreen(wxPoint(0, 0)), frame_->GetClientSize());
  qk::test::saveScreenshot(picture, "disk-panel-limits-1280.png");
  release();
}

TEST_F(PanelScan, ScreenshotDuringAScan) {
  const char* files[] = {"Users/ann/f", "Users/bob/f", "Program Files/Tool/f", "Windows/System32/f", "data/f"};
  for (const char* file : files) drives_.file(file, std::string(4096, 'x'));
  open();
  frame_->SetClientSize(900, 560);
  frame_->Show();
  paintCanvasLikeThePage(*panel_->diagram);
  frame_->Layout();
  for (int i = 0; i < 10; ++i) pumpEvents();
  startHeld(8508, c_->root + L"Windows\\*.*");
  waitForStatusText();
  panel_->statusText->SetLabel(panel_->statusText->GetLabel());  // the text as the scan left it
  for (int i = 0; i < 10; ++i) pumpEvents();
  frame_->Update();
  EXPECT_TRUE(panel_->gauge->IsShown());
  EXPECT_FALSE(panel_->statusText->GetLabel().Trim().empty());
  const wxImage picture = qk::test::captureScreen(frame_->ClientToScreen(wxPoint(0, 0)), frame_->GetClientSize());
  qk::test::saveScreenshot(picture, "disk-panel-scan.png");
  release();
}

}  // namespace
