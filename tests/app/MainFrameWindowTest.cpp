// The main window's own commands: pane, tool bar and menu bar toggles, full screen, About,
// help, print preview and the print-failure boxes, and the close sequence with running scans.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/cmndata.h>
#include <wx/filename.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/prntbase.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "FakePaneLinks.h"
#include "app/AboutKestrix.h"
#include "app/ExitDialog.h"
#include "app/HelpBook.h"
#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "framework/MessageBox.h"
#include "support/ScreenSettle.h"

namespace {

using namespace std::chrono_literals;

void pumpWindowEvents() {
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

// What one message box would have shown, as recorded by the fixture's hook.
struct WindowBox {
  wxString text, caption;
};

// Replaces message boxes by a list and lends the application its print data, so commands that
// would stop at a box can run unattended. The frame is really shown here, because full screen,
// focus and closing depend on it.
class MainFrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::installFakeBuilders(made, 2);
    frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(0, 0), wxSize(900, 600), false, true);
    frame->Show();
    Application& app = *Application::get();
    // The application object owns these in the program; here the test does.
    app.printData = printData.get();
    app.pageSetupData = pageSetupData.get();
    // Answers at once with wxOK. A real box would run its own modal loop and block the test until
    // somebody clicked it.
    setMessageBoxHook([this](const wxString& text, const wxString& caption, long, wxWindow*) {
      boxes.push_back({text, caption});
      return wxOK;
    });
  }
  void TearDown() override {
    setMessageBoxHook(nullptr);
    // A close test may already have ended the frame, in which case the weak reference is null and
    // there is nothing to destroy.
    if (frame) frame->Destroy();
    pumpWindowEvents();
    paneBuilders() = PaneBuilders();
    // The data belongs to the fixture and is about to be deleted, so the application must not keep
    // pointers to it.
    Application::get()->printData = nullptr;
    Application::get()->pageSetupData = nullptr;
  }
  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
  }

  fakes::FakePanes made;
  std::unique_ptr<wxPrintData> printData = std::make_unique<wxPrintData>();
  // Built from the print data, so it has to be declared after it: members are initialised in the
  // order of their declaration.
  std::unique_ptr<wxPageSetupDialogData> pageSetupData = std::make_unique<wxPageSetupDialogData>(*printData);
  // Becomes null by itself when the window is deleted. TearDown and the close tests rely on that
  // to find out whether the frame still exists.
  wxWeakRef<KestrixMainFrame> frame;
  std::vector<WindowBox> boxes;
};

TEST_F(MainFrameWindowTest, TogglesInvertTheirPanes) {
  const std::pair<int, wxWindow*> toggles[] = {
      {6038, frame->contentsWindow}, {6039, frame->propertiesWindow}, {6009, frame->resultsPane},
      {6014, frame->viewToolBar},    {6015, frame->printToolBar},     {6016, frame->settingsToolBar},
      {6017, frame->helpToolBar}};
  for (const auto& [id, window] : toggles) {
    const bool before = frame->auiManager.GetPane(window).IsShown();
    // Each command is sent twice, first expecting the opposite of the starting state and then the
    // starting state again, so the test does not depend on which panes are visible at first.
    for (bool shown : {!before, before}) {
      command(id);
      EXPECT_EQ(frame->auiManager.GetPane(window).IsShown(), shown) << id;
    }
  }
  // F10 detaches the menu bar and attaches it again; the object stays the frame's.
  wxMenuBar* bar = frame->GetMenuBar();
  command(6010);
  EXPECT_EQ(frame->GetMenuBar(), nullptr);
  EXPECT_EQ(frame->menuBar, bar);
  command(6010);
  EXPECT_EQ(frame->GetMenuBar(), bar);
}

// No builders are installed here, so the frame has its window for the contents but no pane link
// behind it. The toggle must then leave the pane as it was instead of hiding it.
TEST(MainFrameWindowNoPanes, TogglesOfMissingPanesDoNothing) {
  auto* frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(0, 0), wxSize(600, 400), false, false);
  ASSERT_EQ(frame->contentsPane, nullptr);
  for (int id : {6038, 6039}) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
  }
  EXPECT_TRUE(frame->auiManager.GetPane(frame->contentsWindow).IsShown());
  frame->Destroy();
  pumpWindowEvents();
}

// The tool's toggle and the menu's check mark are separate states that must both follow the
// window, when entering full screen and when leaving it.
TEST_F(MainFrameWindowTest, FullScreenTwiceLeavesTheChecksOff) {
  for (bool full : {true, false}) {
    command(6018);
    pumpWindowEvents();
    EXPECT_EQ(frame->IsFullScreen(), full);
    EXPECT_EQ(frame->viewToolBar->GetToolToggled(6018), full);
    EXPECT_EQ(frame->viewMenu->IsChecked(6018), full);
  }
}

TEST_F(MainFrameWindowTest, AboutBoxShowsItsTextsAndEndsWithOk) {
  EXPECT_EQ(AboutKestrix::aboutText(false), "Brelvox Kestrix, Version 1.7.2");
  const wxString details = AboutKestrix::aboutText(true);
  // Each question mark matches one character, which covers a build date and a seven-character text
  // in brackets without fixing their values. The literal is split because two question marks
  // followed by a minus sign or a closing bracket form a trigraph.
  EXPECT_TRUE(details.Matches("Brelvox Kestrix, Version 1.7.2\nBuild ????" "-??" "-?? (???????" ")")) << details;
  AboutKestrix about(frame, true);
  EXPECT_EQ(about.GetTitle(), "About...");
  EXPECT_EQ(about.GetDefaultItem(), about.okButton);
  EXPECT_EQ(about.okButton->GetId(), 5100);
  auto* icon = wxDynamicCast(about.FindWindow("staticBitmap"), wxStaticBitmap);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetBitmap().GetSize(), wxSize(96, 96));
  // Queued before ShowModal, which blocks, and run by the dialog's own loop. Capturing the dialog
  // by reference works because ShowModal returns only after this click has ended it.
  about.CallAfter([&about] {
    wxCommandEvent click(wxEVT_BUTTON, 5100);
    click.SetEventObject(about.okButton);
    // Sent through the button's handler, as a real click would be, and passed up from there to the
    // dialog. ShowModal must then return the button's id, 5100.
    about.okButton->GetEventHandler()->ProcessEvent(click);
  });
  EXPECT_EQ(about.ShowModal(), 5100);
}

// The book is looked for beside the program (here the test program, which has none): the
// error names the file looked for. An open "Kestrix Help" window is raised instead.
TEST_F(MainFrameWindowTest, HelpNamesAMissingBookAndRaisesAnOpenHelpWindow) {
  const wxString path = KestrixMainFrame::helpFilePath();
  EXPECT_TRUE(path.StartsWith("/")) << path;
  EXPECT_TRUE(path.EndsWith("/KestrixHelp/Kestrix.hhp")) << path;
  // With no book to open the command has to report it in one box that contains the full path
  // tried.
  command(5009);
  ASSERT_EQ(boxes.size(), 1u) << "the missing book is reported";
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_NE(boxes[0].text.Find(path), wxNOT_FOUND) << boxes[0].text;
  // Any top-level window with this title will do as the open help window; it needs no book in it.
  // The box count staying at 1 shows that the command did not try to load the book again.
  auto* help = new wxFrame(nullptr, wxID_ANY, "Kestrix Help");
  help->Show();
  pumpWindowEvents();
  wxTheApp->Yield(true);
  command(5009);
  EXPECT_EQ(boxes.size(), 1u) << "raised, nothing opened";
  help->Destroy();
}

// Counts over the toolkit's list of top-level windows and skips hidden ones, so a window that is
// waiting for deletion after being hidden does not count.
int helpWindowsShown() {
  int count = 0;
  for (wxWindow* window : wxTopLevelWindows)
    if (window->IsShown() && window->GetLabel() == "Kestrix Help") ++count;
  return count;
}

// The book shipped beside the program opens in the program's own window "Kestrix Help" at its
// first page, with a contents entry and an index for every page, each of which exists; the
// help command then raises that window instead of opening a second one.
TEST_F(MainFrameWindowTest, ShippedHelpBookOpensInItsOwnWindow) {
  wxFrame* help = openHelpBook(frame, KESTRIX_HELP_BOOK);
  ASSERT_NE(help, nullptr);
  // The streamed text is evaluated only when the check fails, so the first box is not read from an
  // empty list.
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  pumpWindowEvents();
  EXPECT_EQ(help->GetTitle(), "Kestrix Help");
  EXPECT_TRUE(help->IsShown());
  wxHtmlHelpWindow* book = nullptr;
  // The help window is found by its type among the frame's direct children.
  for (wxWindow* child : help->GetChildren())
    if (auto* found = dynamic_cast<wxHtmlHelpWindow*>(child)) book = found;
  ASSERT_NE(book, nullptr);
  EXPECT_TRUE(book->GetHtmlWindow()->GetOpenedPage().EndsWith("index.html")) << book->GetHtmlWindow()->GetOpenedPage();
  EXPECT_EQ(book->GetHtmlWindow()->GetOpenedPageTitle(), "Kestrix");
  const wxString folder = wxFileName(KESTRIX_HELP_BOOK).GetPath();
  const wxHtmlHelpDataItems& contents = book->GetData()->GetContentsArray();
  const wxHtmlHelpDataItems& index = book->GetData()->GetIndexArray();
  EXPECT_GE(contents.size(), 9u);
  EXPECT_GE(index.size(), 9u);
  std::set<wxString> pages;
  // Cuts off an anchor, so two entries for different sections of one page count as a single page;
  // an entry without an anchor is kept whole. Collecting contents and index in one set then gives
  // the distinct pages, which must number exactly 9.
  for (std::size_t i = 0; i < contents.size(); ++i) pages.insert(contents[i].page.BeforeFirst('#'));
  for (std::size_t i = 0; i < index.size(); ++i) pages.insert(index[i].page.BeforeFirst('#'));
  EXPECT_EQ(pages.size(), 9u);
  // Page names are relative to the folder of the book's project file.
  for (const wxString& page : pages) EXPECT_TRUE(wxFileName::FileExists(folder + "/" + page)) << page;
  if (const char* screenshots = std::getenv("KESTRIX_SCREENSHOT_DIR")) {
    help->Raise();
    EXPECT_TRUE(settleScreen());
    EXPECT_EQ(std::system(("import -window root " + std::string(screenshots) + "/help-window.png").c_str()), 0);
  }
  command(5009);
  pumpWindowEvents();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(helpWindowsShown(), 1) << "raised, not opened again";
  help->Destroy();
  pumpWindowEvents();
}

// The smallest printout a preview accepts: one page, page 1, with nothing drawn on it.
class TestPrintout : public wxPrintout {
 public:
  bool OnPrintPage(int) override { return true; }
  bool HasPage(int page) override { return page == 1; }
};

TEST_F(MainFrameWindowTest, PreviewOpensItsWindowPrintFailuresAreReported) {
  Application::get()->printPreviewW = 640;
  Application::get()->printPreviewH = 480;
  fakes::FakeDiagram& diagram = made.disks->fakePage(0)->fakeDiagram();
  wxFrame* opened = nullptr;
  wxSize asked;
  diagram.makePrintout = [] { return new TestPrintout; };
  // Stands in for the program's preview frame and notes the window and the size asked for. That
  // size must be the 640 by 480 stored in the application object above.
  diagram.makePreviewFrame = [&opened, &asked](wxPrintPreview* preview, wxWindow* parent, const wxString& title,
                                               const wxSize& size, long style) {
    asked = size;
    opened = new wxPreviewFrame(preview, parent, title, wxDefaultPosition, size, style, "frame");
    return opened;
  };
  command(104);
  // Whether a preview can be built depends on the host's printing support, so either outcome is
  // accepted: a visible window with the right title and size, or exactly one box saying why not.
  if (opened == nullptr) {
    // No print back end on this host: the preview cannot be built and says so.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Previewing");
  } else {
    EXPECT_EQ(opened->GetTitle(), "Brelvox Kestrix Print Preview");
    EXPECT_EQ(asked, wxSize(640, 480));
    EXPECT_TRUE(opened->IsShown());
    opened->Close(true);  // closing, not destroying, ends the preview's window disabler
  }
  // Without a diagram the print commands do nothing.
  made.disks->fakePage(0)->hasDiagram = false;
  // The first half may have left a box in the list, which would spoil the check that the commands
  // stay silent without a diagram.
  boxes.clear();
  command(101);
  command(104);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameWindowTest, PageSetupCopiesItsDataBack) {
  Application& app = *Application::get();
  app.pageSetupData->SetMarginTopLeft(wxPoint(21, 22));
  app.printData->SetOrientation(wxPORTRAIT);
  // The dialog's modal loop blocks the command below, so the key press that cancels it is queued
  // beforehand and delivered from inside that loop.
  frame->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
  command(103);
  EXPECT_EQ(app.pageSetupData->GetMarginTopLeft(), wxPoint(21, 22)) << "cancelled: the margins stay";
  EXPECT_EQ(app.printData->GetOrientation(), wxPORTRAIT);
}

// Sets the printer's last error as a failed print leaves it.
struct PrinterError : wxPrinterBase {
  // The last error is a protected static member of wxPrinterBase, and a derived type is what gives
  // the test access to it.
  static void set(wxPrinterError error) { sm_lastError = error; }
};

// The box's text depends on the printer's last error alone, so one call after a failure and one
// after a cancellation must give different messages.
TEST_F(MainFrameWindowTest, PrintFailureBoxByPrinterError) {
  PrinterError::set(wxPRINTER_ERROR);
  frame->showPrintFailure();
  PrinterError::set(wxPRINTER_CANCELLED);
  frame->showPrintFailure();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "There was a problem printing.\nPerhaps your current printer is not set correctly.");
  EXPECT_EQ(boxes[1].text, "Print has been canceled");
  EXPECT_EQ(boxes[1].caption, "Printing");
}

// Counts the exit dialog's pulses.
class PulseCounter : public wxEventFilter {
 public:
  // The filter sees each event of the program while it is registered. It must be removed before
  // the object dies, or the toolkit would keep calling a dead filter.
  PulseCounter() { wxEvtHandler::AddFilter(this); }
  ~PulseCounter() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    // The type is tested before the cast, since other events need not be command events. A
    // progress value of -1 is what counts as a pulse.
    if (event.GetEventType() == EVT_EXIT_PROGRESS && static_cast<wxCommandEvent&>(event).GetInt() == -1) ++pulses;
    return Event_Skip;
  }
  // Increased on the interface thread and read by the scan thread, hence atomic.
  std::atomic<int> pulses{0};
};

// Puts an extra drive, Z, into the application's own list so that closing the frame finds its
// scan. The list outlives the test, so the drive is taken out again in TearDown.
class CloseTest : public MainFrameWindowTest {
 protected:
  void SetUp() override {
    MainFrameWindowTest::SetUp();
    auto record = std::make_unique<DriveRecord>();
    // Both raw pointers are taken before the record is moved into the map. Moving a unique_ptr
    // leaves the object where it is, so they stay valid until the entry is erased.
    scan = &record->updateScan;
    drive = record.get();
    Kestrix::get()->globalData.drives().driveMap.emplace("Z", std::move(record));
  }
  void TearDown() override {
    Kestrix::get()->globalData.drives().driveMap.erase("Z");
    MainFrameWindowTest::TearDown();
  }
  // A scan that runs until it is asked to pause and the exit dialog has pulsed `pulses` times
  // (at most 10 s), then ends.
  std::thread runScan(const PulseCounter& counter, int pulses) {
    // Set before the thread starts, so that a close right after this call already sees a running
    // scan.
    scan->neverRun = false;
    scan->done = false;
    // The thread keeps a reference to the counter, so the caller must join it before the counter
    // goes out of scope.
    return std::thread([this, &counter, pulses] {
      while (scan->pause.load() == 0) std::this_thread::sleep_for(1ms);
      const auto limit = std::chrono::steady_clock::now() + 10s;
      while (counter.pulses.load() < pulses && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
      }
      // Ends the wait in the close. Setting it after the time limit too keeps a missing pulse from
      // hanging the test; the pulse count then fails instead.
      scan->done = true;
    });
  }

  DriveRecord* drive = nullptr;
  DriveGraphUpdateScan* scan = nullptr;
};

TEST_F(CloseTest, WaitsForARunningScanPulsingTheExitDialog) {
  PulseCounter counter;
  std::thread worker = runScan(counter, 3);
  // Starts as true, so reading false later proves that the queued close really ran and was
  // refused.
  bool secondClose = true;
  // Runs while the first close is waiting, which shows that the wait goes on handling events.
  frame->CallAfter([this, &secondClose] { secondClose = frame->Close(); });
  EXPECT_TRUE(frame->Close());
  worker.join();
  EXPECT_FALSE(secondClose) << "a close during the wait is ignored";
  EXPECT_GE(counter.pulses.load(), 3);
  // The accepted close only schedules the deletion; once the events are handled the weak reference
  // turns null.
  pumpWindowEvents();
  EXPECT_FALSE(frame) << "the frame is gone";
}

// With no scan running there is nothing to wait for: no pulse and well under two seconds. The
// pause flag is set all the same.
TEST_F(CloseTest, IdleClosesAtOnce) {
  PulseCounter counter;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(frame->Close());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(counter.pulses.load(), 0);
  EXPECT_EQ(scan->pause.load(), 1);
  pumpWindowEvents();
  EXPECT_FALSE(frame);
}

// Guards nest, and a close requested under them is remembered instead of lost. It is refused at
// first but cancels both searches of the drive at once, then goes through after the last guard has
// gone.
TEST_F(CloseTest, ANestedLoopDefersTheClose) {
  {
    KestrixMainFrame::NestedLoopGuard outer(*frame);
    {
      KestrixMainFrame::NestedLoopGuard inner(*frame);
      EXPECT_FALSE(frame->Close());
      EXPECT_EQ(drive->search->cancel.load(), 1);
      EXPECT_EQ(drive->dupSearch->cancel.load(), 1);
    }
    // Events are pumped here to give a close that was released too early the chance to happen; one
    // guard is still alive, so the frame must remain.
    pumpWindowEvents();
    EXPECT_TRUE(frame) << "an outer guard still holds it";
  }
  pumpWindowEvents();
  EXPECT_FALSE(frame);
}

}  // namespace
