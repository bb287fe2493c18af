// Whole runs of the application object in this process, one after the other on the same
// fixture drives, settings and cache: start-up (the loading dialog's texts, the log as the
// window shows it), the stored layout, and shut-down by a stop signal.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/dialog.h>
#include <wx/html/htmlpars.h>
#include <wx/html/winpars.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include "app/DiagramAdapters.h"
#include "app/InitDialog.h"
#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "app/PaneBuilders.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskPanel.h"
#include "disk/ChangeIntake.h"
#include "disk/DiskLog.h"
#include "disk/FolderScan.h"
#include "framework/MessageBox.h"
#include "framework/OutputWindow.h"
#include "framework/RegKey.h"
#include "support/GuiTestMain.h"
#include "support/ProgramRun.h"

namespace qk::test {
// The screen's pixels in the rectangle, read from the X server.
wxImage captureScreen(wxPoint at, wxSize size);
}  // namespace qk::test

namespace fs = std::filesystem;

namespace {

fs::path testRoot;

struct RunPlan {
  std::vector<std::string> options;
  bool loadThrows = false;  // the start-up load finds no disk store and throws
  // Runs once start-up is done; it must end the run. By default a stop signal does.
  std::function<void(Kestrix&)> whileUp = [](Kestrix&) { std::raise(SIGTERM); };
};

// What a run showed: each loading-dialog line's texts in order (repeats folded), the log's
// HTML once start-up was done, and the results of the main loop and of the exit.
struct RunRecord {
  bool started = false;
  std::vector<wxString> line1, line2;
  wxString log;
  int loopResult = -1, exitResult = -1;
};

void pump() {
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

RunRecord runKestrix(const RunPlan& plan) {
  RunRecord run;
  setInitDialogTextHookForTests([&run](int line, const wxString& text) {
    std::vector<wxString>& texts = line == 1 ? run.line1 : run.line2;
    if (texts.empty() || texts.back() != text) texts.push_back(text);
  });
  wxAppConsole* running = wxApp::GetInstance();
  {
    Kestrix app;
    wxApp::SetInstance(&app);
    std::vector<std::string> arguments{"Kestrix64"};
    arguments.insert(arguments.end(), plan.options.begin(), plan.options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    app.argc = static_cast<int>(arguments.size());
    app.argv.Init(app.argc, argv.data());
    if (plan.loadThrows) app.globalDataLoad.store = nullptr;
    run.started = app.OnInit();
    if (run.started) {
      pump();
      run.log = *static_cast<wxHtmlWindow*>(app.mainFrame.load()->outputWindow)->GetParser()->GetSource();
      plan.whileUp(app);
      run.loopResult = app.OnRun();
      run.exitResult = app.OnExit();
    }
  }
  wxApp::SetInstance(running);
  setInitDialogTextHookForTests(nullptr);
  return run;
}

RegKey settingsKey() {
  return RegKey(RegKey::HKCU, "Software\\Brelvox\\Kestrix\\Settings");
}

wxString storedText(const char* name) {
  wxString value;
  EXPECT_TRUE(settingsKey().QueryValue(name, value)) << name;
  return value;
}

fs::path cacheFile() {
  return testRoot / "data/Brelvox/Kestrix/space.qk";
}

// A pane's entry of a saved layout, its active flag cleared.
wxString paneEntry(const wxString& layout, const wxString& name) {
  for (const wxString& entry : wxSplit(layout, '|', '\0')) {
    if (!entry.StartsWith("name=" + name + ";")) continue;
    wxAuiPaneInfo pane;
    wxAuiManager().LoadPaneInfo(entry, pane);
    pane.SetFlag(wxAuiPaneInfo::optionActive, false);
    return wxAuiManager().SavePaneInfo(pane);
  }
  return "";
}

const char* const kGray = "<FONT SIZE=2 COLOR=\"Gray\">";
const char* const kBrown = "<FONT SIZE=2 COLOR=\"Brown\">";

class KestrixRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(testRoot / "data/Brelvox");
    fs::remove_all(testRoot / "config/Brelvox");
    setMessageBoxHook([this](const wxString& text, const wxString& caption, long, wxWindow*) {
      boxes.push_back(caption + ": " + text);
      return wxOK;
    });
  }
  void TearDown() override {
    setMessageBoxHook(nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }

  std::vector<wxString> boxes;
};

TEST_F(KestrixRunTest, FirstRunScansAndTheNextLoadsTheCacheAndLogsItsSummary) {
  const RunRecord first = runKestrix({});
  ASSERT_TRUE(first.started);
  EXPECT_EQ(first.line1, (std::vector<wxString>{"Initializing", "Discovering logical disk drives", "Finished",
                                                "Loading data", "Initial scan (depth: 2)", "Opening main window"}));
  EXPECT_TRUE(fs::exists(cacheFile()));
  EXPECT_EQ(first.log.Find("Cached data:"), wxNOT_FOUND);

  const RunRecord second = runKestrix({});
  ASSERT_TRUE(second.started);
  EXPECT_EQ(second.line1, (std::vector<wxString>{"Initializing", "Discovering logical disk drives", "Finished",
                                                 "Loading data", "Opening main window"}));
  for (const RunRecord* run : {&first, &second}) {
    ASSERT_GE(run->line2.size(), 3u);
    EXPECT_EQ(run->line2[0], "Disk C:\\");
    EXPECT_EQ(run->line2[1], "Disk D:\\");
    EXPECT_EQ(run->line2.back(), "");
  }
  EXPECT_NE(second.log.Find(wxString(kGray) + "Cached data:<br>"), wxNOT_FOUND) << second.log;
  EXPECT_EQ(second.log.Find(kBrown), wxNOT_FOUND) << second.log;
}

// A folder the start-up scan could not read is said on standard error at once and in the log
// (brown) once the window is up. The folder is unreadable only until the window exists, so the
// scans after it stay silent.
TEST_F(KestrixRunTest, StartUpScanWarningsReachTheLogOnceTheWindowShows) {
  static std::atomic<int> refusals{0};
  refusals = 0;
  FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
    Application* app = Application::get();
    if (search != L"C:\\a\\*.*" || app == nullptr || app->mainFrame.load() != nullptr) return 0;
    ++refusals;
    return ERROR_ACCESS_DENIED;
  });
  const RunRecord run = runKestrix({});
  FolderScan::setReadFaultHookForTests(nullptr);
  ASSERT_TRUE(run.started);
  EXPECT_GE(refusals.load(), 1) << "the start-up scan read the folder";
  EXPECT_NE(run.log.Find(wxString(kBrown) + "Folder C:\\a could not be read (error 5)"), wxNOT_FOUND) << run.log;
}

TEST_F(KestrixRunTest, DefaultLayoutOptionReplacesTheStoredLayout) {
  // The first run leaves the Output shown, which the built-in default layout hides.
  RunRecord first = runKestrix({{}, false, [](Kestrix& app) {
                            auto* frame = static_cast<KestrixMainFrame*>(app.mainFrame.load());
                            frame->auiManager.GetPane("Output").Show();
                            frame->auiManager.Update();
                            std::raise(SIGTERM);
                          }});
  ASSERT_TRUE(first.started);
  const wxString stored = storedText("Perspective");
  wxString builtIn;
  RunRecord second = runKestrix({{"-defaultLayout"}, false, [&builtIn](Kestrix& app) {
                             auto* frame = static_cast<KestrixMainFrame*>(app.mainFrame.load());
                             builtIn = frame->perspectives[2];
                             EXPECT_EQ(app.perspective, builtIn);
                             EXPECT_FALSE(frame->auiManager.GetPane("Output").IsShown());
                             std::raise(SIGTERM);
                           }});
  ASSERT_TRUE(second.started);
  const wxString saved = storedText("Perspective");
  EXPECT_NE(saved, stored);
  // Saved as the frame had it: the built-in layout with the active pane marked and the
  // docks' measured sizes.
  for (const char* name : {"Output", "DiskPane", "ContentsPane", "PropertiesPane"}) {
    EXPECT_EQ(paneEntry(saved, name), paneEntry(builtIn, name)) << name;
  }
}

TEST_F(KestrixRunTest, StopSignalCancelsAnOpenModalDialogAndSavesEverything) {
  int answer = 0;
  const RunRecord run = runKestrix({{}, false, [&answer](Kestrix& app) {
                                app.CallAfter([&answer, &app] {
                                  wxDialog dialog(app.mainFrame.load(), wxID_ANY, "Settings");
                                  // Should the signal not end it, the dialog ends itself.
                                  wxTimer giveUp;
                                  giveUp.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) { dialog.EndModal(wxID_ABORT); });
                                  giveUp.StartOnce(10000);
                                  std::raise(SIGTERM);
                                  answer = dialog.ShowModal();
                                });
                              }});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(answer, wxID_CANCEL);
  EXPECT_EQ(run.loopResult, 0);
  EXPECT_EQ(run.exitResult, 0);
  EXPECT_TRUE(fs::exists(cacheFile()));
  long width = 0;
  EXPECT_TRUE(settingsKey().QueryValue("W", &width));
  EXPECT_GT(width, 0);
}

// A stop signal reaches whichever thread does not block it, a worker as often as the main one:
// the run ends and saves the same way, and the worker's setting of the stop flag is ordered
// with the main thread's reading of it (the race checker's builds report it otherwise).
TEST_F(KestrixRunTest, StopSignalOnAWorkerThreadEndsTheRunAndSaves) {
  std::thread worker;
  const RunRecord run = runKestrix({{}, false, [&worker](Kestrix&) {
                                      worker = std::thread([] { std::raise(SIGTERM); });
                                    }});
  if (worker.joinable()) worker.join();
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.loopResult, 0);
  EXPECT_EQ(run.exitResult, 0);
  EXPECT_TRUE(fs::exists(cacheFile()));
}

TEST_F(KestrixRunTest, ThrowingLoadIsLoggedInBrownOnceTheWindowShows) {
  bool shown = false;
  const RunRecord run = runKestrix({{}, true, [&shown](Kestrix& app) {
                                shown = app.mainFrame.load()->IsShown();
                                std::raise(SIGTERM);
                              }});
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(shown);
  EXPECT_NE(run.log.Find(wxString(kBrown) + "Loading the disk data failed: The load has no disk store"), wxNOT_FOUND)
      << run.log;
  EXPECT_EQ(run.loopResult, 0);
}

// The change listener's count line carries its own markup: with the option "verbose" it shows
// in the Output pane, its quoted paths escaped.
TEST_F(KestrixRunTest, TheChangeCountLineReachesTheOutputWithVerbose) {
  for (const bool verbose : {true, false}) {
    SCOPED_TRACE(verbose ? "verbose" : "plain");
    wxString log;
    const RunRecord run = runKestrix({verbose ? std::vector<std::string>{"-verbose"} : std::vector<std::string>{}, false,
                                      [&log](Kestrix& app) {
                                        diskLogMarkup(DiskLogKind::verbose,
                                                      ChangeIntake::countLine(L'C', {{L"C:\\a<b\\", 0, 1}}));
                                        pump();
                                        log = *static_cast<wxHtmlWindow*>(app.mainFrame.load()->outputWindow)
                                                   ->GetParser()
                                                   ->GetSource();
                                        std::raise(SIGTERM);
                                      }});
    ASSERT_TRUE(run.started);
    const wxString line = wxString(kGray) + "Detected 1 change on disk C:\\<br><small>&quot;C:\\\\a&lt;b\\\\&quot;*</small>";
    EXPECT_EQ(log.Find(line) != wxNOT_FOUND, verbose) << log;
  }
}

// A damaged settings file and a damaged cache are said in the log once the window shows.
TEST_F(KestrixRunTest, DamagedSettingsAndCacheAreSaidInTheLog) {
  fs::create_directories(testRoot / "config/Brelvox");
  fs::create_directories(cacheFile().parent_path());
  std::ofstream(testRoot / "config/Brelvox/registry.reg") << "[HKEY_CURRENT_USER\\Software\n\"X\"=dword:zz\n";
  std::ofstream(cacheFile()) << "not a cache";
  const RunRecord run = runKestrix({});
  ASSERT_TRUE(run.started);
  EXPECT_NE(run.log.Find(wxString(kBrown) + "The settings file "), wxNOT_FOUND) << run.log;
  EXPECT_NE(run.log.Find("registry.reg.damaged"), wxNOT_FOUND) << run.log;
  EXPECT_NE(run.log.Find(wxString(kBrown) + "The cache "), wxNOT_FOUND) << run.log;
  EXPECT_EQ(run.exitResult, 0);
  EXPECT_TRUE(fs::exists(testRoot / "data/Brelvox/Kestrix/space.damaged.qk"));
  EXPECT_TRUE(fs::exists(testRoot / "config/Brelvox/registry.reg.damaged"));
  EXPECT_TRUE(settingsKey().Exists());
}

// A settings file that cannot be read (here a link to itself) is said once, on standard error
// and in the log; every save that fails says the settings were not saved: the Settings
// dialog's while the window is up, and the exit's on standard error.
TEST_F(KestrixRunTest, UnreadableSettingsAreSaidOnceAndEachFailedSaveToo) {
  fs::create_directories(testRoot / "config/Brelvox");
  fs::create_symlink("registry.reg", testRoot / "config/Brelvox/registry.reg");
  ::testing::internal::CaptureStderr();
  wxString log;
  const RunRecord run = runKestrix({{}, false, [&log](Kestrix& app) {
                                      pump();
                                      EXPECT_FALSE(app.storeSettings());
                                      pump();
                                      log = *static_cast<wxHtmlWindow*>(app.mainFrame.load()->outputWindow)
                                                 ->GetParser()
                                                 ->GetSource();
                                      std::raise(SIGTERM);
                                    }});
  const std::string errors = ::testing::internal::GetCapturedStderr();
  fs::remove(testRoot / "config/Brelvox/registry.reg");
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitResult, 0);
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const std::string unread = "registry.reg could not be read (Too many levels of symbolic links)";
  const std::string unsaved = "The settings were not saved in " + (testRoot / "config/Brelvox/registry.reg").string();
  EXPECT_EQ(count(errors, unread), 1u) << errors;
  EXPECT_EQ(count(errors, unsaved), 2u) << errors;  // the dialog's save and the exit's
  const std::string shown = log.utf8_string();
  EXPECT_EQ(count(shown, std::string(kBrown) + "The settings file "), 1u) << shown;
  EXPECT_EQ(count(shown, unread), 1u) << shown;
  EXPECT_EQ(count(shown, std::string(kBrown) + unsaved), 1u) << shown;
}

// Handles the loop's events until it is idle (nothing pending) for 50 ms on end; false when
// the deadline passes first. Idle handlers run at every pass.
bool settle(std::chrono::seconds limit = std::chrono::seconds(30)) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + limit;
  auto quietSince = Clock::now();
  while (Clock::now() < end) {
    bool busy = false;
    while (wxTheApp->Pending()) {
      wxTheApp->Dispatch();
      busy = true;
    }
    wxTheApp->ProcessIdle();
    if (busy) quietSince = Clock::now();
    if (Clock::now() - quietSince >= std::chrono::milliseconds(50)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The screen's pixels of the frame's controls around the diagram: the page's tool bars, the
// drive tabs and the docked panes' captions, each with its name.
std::vector<std::pair<std::string, wxImage>> controlPictures(KestrixMainFrame& frame, DiskPanel& page) {
  std::vector<std::pair<std::string, wxImage>> pictures;
  auto take = [&pictures](const std::string& name, wxPoint at, wxSize size) {
    if (size.x > 0 && size.y > 0) pictures.emplace_back(name, qk::test::captureScreen(at, size));
  };
  take("page tool bar", page.mainToolBar->GetScreenPosition(), page.mainToolBar->GetSize());
  take("limits tool bar", page.limitsToolBar->GetScreenPosition(), page.limitsToolBar->GetSize());
  for (wxWindow* child : frame.diskWindow->GetChildren())
    if (dynamic_cast<wxAuiTabCtrl*>(child) != nullptr) take("drive tabs", child->GetScreenPosition(), child->GetSize());
  const int caption = frame.auiManager.GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
  const wxAuiPaneInfoArray& panes = frame.auiManager.GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    const wxAuiPaneInfo& pane = panes[i];
    if (!pane.IsShown() || !pane.HasCaption()) continue;
    take("caption of " + pane.name.ToStdString(), frame.ClientToScreen(pane.rect.GetTopLeft()),
         wxSize(pane.rect.width, caption));
  }
  return pictures;
}

// Paints each control of controlPictures again on its own, the diagram in none of the passes:
// what a control shows then is what it should show.
bool repaintControlsAlone(KestrixMainFrame& frame, DiskPanel& page) {
  bool settled = true;
  auto alone = [&settled](wxWindow& window, const wxRect& rect) {
    window.RefreshRect(rect, false);
    settled = settle() && settled;
  };
  alone(*page.mainToolBar, page.mainToolBar->GetClientRect());
  alone(*page.limitsToolBar, page.limitsToolBar->GetClientRect());
  for (wxWindow* child : frame.diskWindow->GetChildren())
    if (dynamic_cast<wxAuiTabCtrl*>(child) != nullptr) alone(*child, child->GetClientRect());
  const int caption = frame.auiManager.GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
  const wxAuiPaneInfoArray& panes = frame.auiManager.GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i)
    if (panes[i].IsShown() && panes[i].HasCaption())
      alone(frame, wxRect(panes[i].rect.GetTopLeft(), wxSize(panes[i].rect.width, caption)));
  return settled;
}

// Long paints of the diagram leave nothing around it blank: after each action, once the loop
// is idle, the tool bars, the drive tabs and the pane captions look as they do after the whole
// frame was painted again.
TEST_F(KestrixRunTest, ActionsLeaveNoControlAroundTheDiagramBlank) {
  // A drive of 1,600 folders two levels deep: the initial scan reads it whole, and its
  // diagram takes long to paint.
  const fs::path wide = testRoot / "d1/wide";
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) fs::create_directories(wide / ("f" + std::to_string(i)) / ("g" + std::to_string(j)));
  struct Remove {
    fs::path path;
    ~Remove() { fs::remove_all(path); }
  } removeAtEnd{wide};
  // The drive pages as the program builds them.
  installDiskPane();
  struct Uninstall {
    ~Uninstall() { paneBuilders() = PaneBuilders(); }
  } uninstallAtEnd;
  std::vector<std::string> blank;
  bool settled = true;
  const RunRecord run = runKestrix({{}, false, [&](Kestrix& app) {
    app.CallAfter([&] {
      struct Stop {
        ~Stop() { std::raise(SIGTERM); }  // also when an assertion ends the run early
      } stopAtEnd;
      auto* frame = static_cast<KestrixMainFrame*>(app.mainFrame.load());
      // Wide enough for the Size field, Pause and Continue on the limits tool bar.
      frame->SetSize(0, 0, 1280, 1000);
      auto* notebook = static_cast<wxAuiNotebook*>(frame->diskWindow);
      DiskPanel* page = nullptr;
      for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        auto* candidate = static_cast<DiskPanel*>(notebook->GetPage(i));
        if (wxString(candidate->driveRecord->root) == "C:\\") page = candidate;
      }
      ASSERT_NE(page, nullptr);
      notebook->SetSelection(static_cast<size_t>(notebook->GetPageIndex(page)));
      auto command = [](wxWindow* target, int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(target);
        target->ProcessWindowEvent(event);
      };
      auto limit = [page](int id, int value) {
        wxCommandEvent event(wxEVT_SPINCTRL, id);
        event.SetInt(value);
        page->ProcessWindowEvent(event);
      };
      limit(8001, 40);
      limit(8002, 0);
      page->diagram->SetFocus();  // no caret blinks in a limit's field
      settled = settled && settle();
      const std::pair<const char*, std::function<void()>> actions[] = {
          {"limits", [&] {
             limit(8000, 10);
             limit(8001, 80);
             limit(8002, 0);
           }},
          {"wheel", [page] {
             wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
             wheel.SetPosition(wxPoint(100, 100));
             wheel.m_wheelRotation = -120;
             wheel.m_wheelDelta = 120;
             wheel.m_linesPerAction = 3;
             wheel.SetEventObject(page->diagram);
             for (int notch = 0; notch < 3; ++notch) page->diagram->ProcessWindowEvent(wheel);
           }},
          {"Arrange", [&] { command(page, 7999); }},
          {"Rotate", [&] { command(page, 6023); }},
          {"dialog closed over the frame", [frame] {
             // As a search's progress dialog does at the search's end.
             wxDialog progress(frame, wxID_ANY, "Searching", wxDefaultPosition, wxSize(400, 200));
             progress.Centre();
             progress.Show();
             settle();
             progress.Hide();
           }},
          {"Rescan Disk", [&] {
             command(page, 8508);
             const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             while (!page->driveRecord->scanIdle() && std::chrono::steady_clock::now() < end) settle(std::chrono::seconds(1));
           }},
          {"F10", [&] { command(frame, 6010); }},
          {"F10 again", [&] { command(frame, 6010); }},
      };
      for (const auto& [name, action] : actions) {
        action();
        settled = settled && settle();
        const auto before = controlPictures(*frame, *page);
        settled = repaintControlsAlone(*frame, *page) && settled;
        const auto after = controlPictures(*frame, *page);
        for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
          if (!(before[i].second.GetSize() == after[i].second.GetSize() &&
                std::equal(before[i].second.GetData(),
                           before[i].second.GetData() + 3 * before[i].second.GetWidth() * before[i].second.GetHeight(),
                           after[i].second.GetData())))
            blank.push_back(std::string(name) + ": " + before[i].first);
      }
    });
  }});
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(settled) << "the loop never went idle";
  std::string said;
  for (const std::string& line : blank) said += line + "\n";
  EXPECT_TRUE(blank.empty()) << said;
}

}  // namespace

int main(int argc, char** argv) {
  GuiTestProgram program{"kestrix-run", [] { return new wxApp; }};
  program.callOnInit = false;
  // Two drives with a few folders and a file.
  program.prepare = [](const std::string& root) {
    testRoot = root;
    for (const char* folder : {"d1/a/b", "d2/x"}) fs::create_directories(testRoot / folder);
    std::ofstream(testRoot / "d1/a/file.txt") << "some bytes";
    setenv("KESTRIX_DRIVES", ("C=" + root + "/d1;D=" + root + "/d2").c_str(), 1);
  };
  return runGuiTests(argc, argv, program);
}
