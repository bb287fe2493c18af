// The program's keys and focus as a user meets them: Kestrix64 in its own process under a
// window manager (openbox) on the test's X server, with a fixture drive C, driven by clicks and
// keys typed with xdotool. What the keys did is read from outside: the print preview's window,
// the deletion question (a line on standard error), the folders on disk, the process itself,
// the colour of the panes' captions (the active pane's is blue), and the screen's pixels of the
// controls around the diagram while it paints.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/FileText.h"
#include "support/ProgramRun.h"
#include "support/TestControlClient.h"
#include "support/WaitFor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kMain = "Brelvox Kestrix";
const std::string kPreview = "Brelvox Kestrix Print Preview";

// Points in the main window, from its top-left corner inside the frame, in the layout of the
// first run (a 1128 x 822 window under openbox with the menu bar): the contents and properties
// panes on the left, the disk pane beside them with its limits tool bar at the bottom.
struct Point {
  int x, y;
};
constexpr Point kDepthSpinUp{472, 747};  // the depth control's + button
constexpr Point kDiagram{742, 300};  // beside the first folder's icon
constexpr Point kContentsList{150, 300};
constexpr Point kContentsCaption{150, 62};
constexpr Point kDiskCaption{900, 62};

// A box of the screen the seam's "controls" named.
struct ScreenBox {
  int x, y, width, height;
  std::string name;
};

std::vector<ScreenBox> screenBoxes(const std::string& reply) {
  std::vector<ScreenBox> boxes;
  std::istringstream lines(reply);
  for (std::string line; std::getline(lines, line);) {
    ScreenBox box{};
    std::istringstream fields(line);
    if (fields >> box.x >> box.y >> box.width >> box.height && std::getline(fields >> std::ws, box.name))
      boxes.push_back(box);
  }
  return boxes;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Reads the boxes from the screen over and over on a thread of its own until stopped, and once
// more then: the names of the boxes it saw in one colour, a control's background without the
// text, frame or glyphs the control always shows.
class BlankWatch {
 public:
  explicit BlankWatch(std::vector<ScreenBox> boxes) : boxes_(std::move(boxes)), thread_([this] { run(); }) {}
  ~BlankWatch() {
    if (thread_.joinable()) stop();
  }
  std::set<std::string> stop() {
    stop_ = true;
    thread_.join();
    return seen_;
  }

 private:
  void run() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      seen_.insert("no display");
      return;
    }
    XSetErrorHandler(ignoreXErrors);  // a box partly off the screen reads nothing
    while (!stop_) look(*display);
    look(*display);
    XCloseDisplay(display);
  }
  void look(Display& display) {
    for (const ScreenBox& box : boxes_) {
      if (box.width <= 0 || box.height <= 0) continue;
      XImage* image =
          XGetImage(&display, DefaultRootWindow(&display), box.x, box.y, box.width, box.height, AllPlanes, ZPixmap);
      if (image == nullptr) continue;
      const unsigned long first = XGetPixel(image, 0, 0);
      bool oneColour = true;
      for (int y = 0; y < box.height && oneColour; ++y)
        for (int x = 0; x < box.width && oneColour; ++x) oneColour = XGetPixel(image, x, y) == first;
      XDestroyImage(image);
      if (oneColour) seen_.insert(box.name);
    }
  }

  const std::vector<ScreenBox> boxes_;
  std::set<std::string> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class KeysProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null && command -v openbox >/dev/null"), 0)
        << "xdotool and openbox are needed (tools/dev.sh deps)";
    std::string pattern = (fs::temp_directory_path() / "kestrix-keys-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* folder : {"home", "config", "data", "tmp", "sys", "ctl", "c/gamma", "c/music"})
      fs::create_directories(root_ / folder);
    // Above the diagram's size threshold (sparse files), so both folders show.
    for (const char* file : {"c/gamma/notes.bin", "c/music/take.bin"}) {
      std::ofstream(root_ / file).put('x');
      fs::resize_file(root_ / file, 120u << 20);
    }
    auto startManager = [this] {
      manager_ = fork();
      if (manager_ == 0) {
        if (freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
      }
    };
    startManager();
    // The window manager has taken the screen once it answers for the desktops. On a loaded
    // machine the display may turn its first connection away (the window manager then ends at
    // once): it is started again.
    ASSERT_TRUE(::waitFor(
        [&] {
          if (manager_ > 0 && waitpid(manager_, nullptr, WNOHANG) == manager_) startManager();
          return std::system("xdotool get_num_desktops >/dev/null 2>&1") == 0;
        },
        30s))
        << "openbox did not start";
  }
  void TearDown() override {
    // Nothing the test did made GTK complain (the print preview under the window manager too).
    for (const char* kind : {"Gtk-CRITICAL", "Gtk-WARNING"}) EXPECT_EQ(errors().find(kind), std::string::npos) << errors();
    for (pid_t* pid : {&pid_, &manager_}) {
      if (*pid > 0 && waitpid(*pid, nullptr, WNOHANG) == 0) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
      }
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void start() {
    pid_ = startOnFixtureDrive(KESTRIX64_PATH, root_.string(), "stderr",
                               {{"KESTRIX_TEST_CONTROL", (root_ / "ctl").string()}});
  }
  // Starts the program and waits until its window is up and its first update scan done (the
  // limit controls are disabled while it runs).
  void startAndWait() {
    start();
    ASSERT_TRUE(waitFor(kMain, true, 90s));
    ASSERT_TRUE(waitForScanEnd(root_ / "ctl", 120s)) << "the update scan did not end";
  }
  // Under a window manager the program's windows are not children of the root: xdotool looks
  // through the whole tree.
  bool shown(const std::string& title) {
    const std::string line = "xdotool search --all --onlyvisible --pid " + std::to_string(pid_) + " --name '^" + title +
                             "$' >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
  }
  bool waitFor(const std::string& title, bool wanted, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (shown(title) == wanted) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // Runs an xdotool line that finds the window of that title. On a busy machine xdotool's
  // window search can meet a window destroyed while it looks (the preview just closed:
  // BadWindow) and give up before sending anything: it is tried again while the window is up.
  int xdotoolRetried(const std::string& line, const std::string& title) {
    int status = std::system(line.c_str());
    for (int retry = 0; retry < 3 && status != 0 && shown(title); ++retry) {
      std::this_thread::sleep_for(500ms);
      status = std::system(line.c_str());
    }
    return status;
  }
  // Activates the main window and runs xdotool's command on it (%1 is the window).
  int onMain(const std::string& command) {
    const int status = xdotoolRetried("timeout 30 xdotool search --sync --onlyvisible --name '^" + kMain +
                                          "$' windowactivate --sync " + command + " >/dev/null 2>&1",
                                      kMain);
    handled();
    return status;
  }
  int click(Point point) {
    return onMain("mousemove --window %1 " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1");
  }
  // Activates the window of that title and types the keys through the X server's test
  // extension into its focused control, as a user's keys come (xdotool's key on a found window
  // would send synthetic events, which GTK drops). Only the activation is tried again, so no key
  // is typed twice.
  int typeInto(const std::string& title, const std::string& names) {
    int status = xdotoolRetried(
        "timeout 30 xdotool search --sync --onlyvisible --name '^" + title + "$' windowactivate --sync >/dev/null 2>&1",
        title);
    if (status == 0) status = std::system(("timeout 30 xdotool key --clearmodifiers --delay 150 " + names).c_str());
    handled();
    return status;
  }
  int keys(const std::string& names) { return typeInto(kMain, names); }
  // Waits until the program has handled the input sent so far and painted: the seam handles
  // what has arrived before it replies; or until the program has ended (a key that closes it).
  void handled() {
    controlCommand(root_ / "ctl", "drawn", [this] {
      siginfo_t info{};  // not collected: finish() does that
      return !(waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_);
    });
  }
  // Whether a top-level window of the program with that title is shown (the seam's list).
  bool programShows(const std::string& title) {
    const std::string titles = "\n" + controlCommand(root_ / "ctl", "windows");
    return titles.find("\n" + title + "\n") != std::string::npos;
  }
  // The colour of a pixel of the main window as "r,g,b". A capture can miss on a busy machine:
  // it is tried again.
  std::string pixel(Point point) {
    const std::string shot = (root_ / "shot.png").string();
    const std::string capture = "timeout 30 xdotool search --onlyvisible --name '^" + kMain +
                                "$' | head -1 | xargs -I{} import -window {} " + shot + " 2>/dev/null";
    fs::remove(shot);
    for (int attempt = 0; attempt < 3 && !fs::exists(shot); ++attempt) {
      if (std::system(capture.c_str()) != 0) std::this_thread::sleep_for(500ms);
    }
    if (!fs::exists(shot)) return "no screenshot";
    const std::string read = "convert " + shot + " -format '%[fx:int(255*p{" + std::to_string(point.x) + "," +
                             std::to_string(point.y) + "}.r)],%[fx:int(255*p{" + std::to_string(point.x) + "," +
                             std::to_string(point.y) + "}.g)],%[fx:int(255*p{" + std::to_string(point.x) + "," +
                             std::to_string(point.y) + "}.b)]' info: > " + (root_ / "pixel.txt").string();
    if (std::system(read.c_str()) != 0) return "unreadable";
    return text(root_ / "pixel.txt");
  }
  bool bluish(Point point) {
    int r = 0, g = 0, b = 0;
    return std::sscanf(pixel(point).c_str(), "%d,%d,%d", &r, &g, &b) == 3 && b > r + 30;
  }
  // Whether the pixel is (or is not) bluish within a few seconds: a busy program repaints late.
  bool becomesBluish(Point point, bool wanted) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (bluish(point) != wanted) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(300ms);
    }
    return true;
  }
  // The window's frame as "x y width height" (xdotool's geometry of the visible window of the
  // program with that title: --all, since xdotool's criteria are otherwise alternatives).
  std::array<int, 4> geometry(const std::string& title) {
    const std::string file = (root_ / "geometry.txt").string();
    const std::string line = "timeout 30 xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                             " --name '^" + title + "$' getwindowgeometry --shell > " + file + " 2>/dev/null";
    std::array<int, 4> box{-1, -1, -1, -1};
    if (std::system(line.c_str()) != 0) return box;
    std::istringstream read(text(file));
    for (std::string field; std::getline(read, field);) {
      const std::size_t equals = field.find('=');
      const std::string name = field.substr(0, equals);
      const int value = std::atoi(field.c_str() + equals + 1);
      const int index = name == "X" ? 0 : name == "Y" ? 1 : name == "WIDTH" ? 2 : name == "HEIGHT" ? 3 : -1;
      if (index >= 0) box[index] = value;
    }
    return box;
  }
  // The centre of the window's frame lies within a few pixels of the main window's. On a busy
  // machine a window read at once may not have its final size yet: it is read again for a while.
  void expectCentredOnMain(const std::string& title) {
    std::array<int, 4> main = geometry(kMain);
    std::array<int, 4> window = geometry(title);
    const auto centred = [&] {
      return std::abs(window[0] + window[2] / 2 - (main[0] + main[2] / 2)) <= 12 &&
             std::abs(window[1] + window[3] / 2 - (main[1] + main[3] / 2)) <= 12;
    };
    for (int retry = 0; retry < 20 && !centred(); ++retry) {
      std::this_thread::sleep_for(500ms);
      main = geometry(kMain);
      window = geometry(title);
    }
    EXPECT_NEAR(window[0] + window[2] / 2, main[0] + main[2] / 2, 12) << title;
    EXPECT_NEAR(window[1] + window[3] / 2, main[1] + main[3] / 2, 12) << title;
  }
  bool running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }
  int finish(std::chrono::seconds limit) {
    kill(pid_, SIGTERM);
    const int status = waitForExit(pid_, limit);
    if (status >= 0) pid_ = 0;
    return status;
  }
  std::string text(const fs::path& file) { return readFileText(file.string()); }
  std::string errors() { return text(root_ / "stderr.txt"); }
  void screenshot(const std::string& name) {
    if (const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR")) {
      const std::string command = "import -window root " + std::string(folder) + "/" + name;
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
  }

  fs::path root_;
  pid_t pid_ = 0;
  pid_t manager_ = 0;
};

// Ctrl+A, Ctrl+V and Ctrl+D typed into a spin control select nothing, open no preview and
// delete nothing (no deletion question either).
TEST_F(KeysProgramTest, AcceleratorsLeaveTextControlsAlone) {
  startAndWait();
  // A click on the control's + button focuses it (depth 3). On a busy machine the first click
  // can come before the window has settled: it is clicked again until the control has the focus.
  std::string focused;
  for (int attempt = 0; attempt < 5 && focused != "wxSpinCtrl\n"; ++attempt) {
    ASSERT_EQ(click(kDepthSpinUp), 0);
    focused = controlCommand(root_ / "ctl", "focus");
  }
  ASSERT_EQ(focused, "wxSpinCtrl\n");
  ASSERT_EQ(keys("ctrl+a ctrl+v ctrl+d"), 0);
  EXPECT_FALSE(programShows(kPreview)) << "Ctrl+V in the spin control opened the print preview";
  EXPECT_EQ(errors().find("message box"), std::string::npos) << errors();
  screenshot("keys-spin-control.png");
  EXPECT_TRUE(fs::exists(root_ / "c/gamma/notes.bin"));
  EXPECT_TRUE(fs::exists(root_ / "c/music/take.bin"));
  EXPECT_EQ(finish(120s), 0) << errors();
}

// With the diagram focused the keys act: Ctrl+A selects every folder, Ctrl+V opens the print
// preview, centred on the main window at every opening. A second opening once wrote "Negative
// content height" warnings to standard error (TearDown checks it) and once opened at the
// screen's top-left corner.
TEST_F(KeysProgramTest, DiagramKeysSelectAllAndOpenTheCentredPreview) {
  startAndWait();
  ASSERT_EQ(click(kDiagram), 0);
  // The selection is read through the control seam: where a folder's icon lies on the screen
  // depends on when the page was first arranged, which a busy machine delays.
  const auto selection = [this] {
    int selectedCount = -1, shownCount = -2;
    std::sscanf(controlCommand(root_ / "ctl", "selection").c_str(), "%d %d", &selectedCount, &shownCount);
    return std::make_pair(selectedCount, shownCount);
  };
  const auto before = selection();
  ASSERT_GT(before.second, 2) << "no diagram";
  EXPECT_LT(before.first, before.second) << "every folder selected before Ctrl+A";
  ASSERT_EQ(keys("ctrl+a"), 0);
  const auto end = std::chrono::steady_clock::now() + 10s;  // a busy program takes the key late
  auto after = selection();
  while (after.first != after.second && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(300ms);
    after = selection();
  }
  EXPECT_EQ(after.first, after.second) << "Ctrl+A on the diagram";
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_EQ(click(kDiagram), 0);
    ASSERT_EQ(keys("ctrl+v"), 0);
    ASSERT_TRUE(waitFor(kPreview, true, 10s)) << "Ctrl+V on the diagram opened no print preview";
    EXPECT_TRUE(programShows(kPreview)) << "the seam's list of windows misses the preview";
    expectCentredOnMain(kPreview);  // read again until the window manager has placed it
    if (opening == 2) screenshot("keys-print-preview.png");
    ASSERT_EQ(typeInto(kPreview, "alt+F4"), 0);
    ASSERT_TRUE(waitFor(kPreview, false, 10s));
  }
  EXPECT_EQ(finish(120s), 0) << errors();
}

// Each dialog of the program opens and closes under the window manager without a GTK warning
// or critical on standard error (TearDown checks it): the settings once wrote criticals of a
// grid too low for its scroll bar.
TEST_F(KeysProgramTest, DialogsOpenWithoutToolkitWarnings) {
  startAndWait();
  struct Dialog {
    int command;
    const char* title;
    const char* close;
  };
  const Dialog dialogs[] = {{6031, "Settings", "Escape"},
                            {5014, "About...", "Escape"},
                            {6026, "Find & Select Folders", "Escape"},
                            {6061, "Find Duplicate Files", "Escape"},
                            {6050, "Unhide Hidden Folders", "Escape"},
                            {104, kPreview.c_str(), "alt+F4"}};
  for (const Dialog& dialog : dialogs) {
    SCOPED_TRACE(dialog.title);
    ASSERT_EQ(controlCommand(root_ / "ctl", "command " + std::to_string(dialog.command)), "ok\n");
    ASSERT_TRUE(waitFor(dialog.title, true, 10s)) << "no window";
    handled();
    screenshot("keys-dialog-" + std::to_string(dialog.command) + ".png");
    ASSERT_EQ(typeInto(dialog.title, dialog.close), 0);
    ASSERT_TRUE(waitFor(dialog.title, false, 10s)) << "still open";
  }
  EXPECT_EQ(finish(120s), 0) << errors();
}

// Ctrl+Q is none of the window's keys: with the menu bar shown (as on a first run) it leaves
// the program running.
TEST_F(KeysProgramTest, CtrlQDoesNotQuit) {
  startAndWait();
  ASSERT_EQ(click(kDiagram), 0);
  ASSERT_EQ(keys("ctrl+q"), 0);
  // Time that must pass: a quit ends the process through the close timers after the key is
  // handled, and nothing marks that it will not come.
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(running()) << "Ctrl+Q ended the program";
  EXPECT_TRUE(waitFor(kMain, true, 1s));
  EXPECT_EQ(finish(120s), 0) << errors();
}

// A click into the contents pane makes it the active pane, one into the diagram the disk pane
// again; the default window layout (F9) keeps the active pane.
TEST_F(KeysProgramTest, ActivePaneFollowsTheFocus) {
  startAndWait();
  ASSERT_EQ(click(kContentsList), 0);
  EXPECT_TRUE(becomesBluish(kContentsCaption, true)) << pixel(kContentsCaption);
  EXPECT_TRUE(becomesBluish(kDiskCaption, false)) << pixel(kDiskCaption);
  ASSERT_EQ(click(kDiagram), 0);
  EXPECT_TRUE(becomesBluish(kDiskCaption, true)) << pixel(kDiskCaption);
  EXPECT_TRUE(becomesBluish(kContentsCaption, false)) << pixel(kContentsCaption);
  ASSERT_EQ(keys("F9"), 0);
  EXPECT_TRUE(becomesBluish(kDiskCaption, true)) << "after F9: " << pixel(kDiskCaption);
  screenshot("keys-active-pane.png");
  EXPECT_EQ(finish(120s), 0) << errors();
}

// While the diagram paints after each action, and once it has, the controls around it show what
// they hold: the limit fields, the drive tabs and the panes' captions are never painted over
// with their background. A diagram of some hundred folders takes long to paint; a window of the
// frame drawn unbuffered put the frame's paint pass on the screen half done, the controls drawn
// after the diagram blank until the pass ended. The input is a user's (clicks, keys and the
// wheel through the X server) or the menu's commands; no repaint is added to what they cause.
TEST_F(KeysProgramTest, ControlsAroundTheDiagramNeverShowBlank) {
  // 70 folders of 70 folders, each with a sparse file of 2 MB.
  for (int i = 0; i < 70; ++i) {
    for (int j = 0; j < 70; ++j) {
      const fs::path folder = root_ / "c/wide" / ("f" + std::to_string(i)) / ("g" + std::to_string(j));
      fs::create_directories(folder);
      std::ofstream(folder / "part.bin").put('x');
      fs::resize_file(folder / "part.bin", 2u << 20);
    }
  }
  startAndWait();
  ASSERT_EQ(click(kDiagram), 0);  // the disk pane active: the menu's layout commands act on it
  const fs::path control = root_ / "ctl";
  const auto xdotool = [](const std::string& arguments) {
    return std::system(("timeout 30 xdotool " + arguments + " >/dev/null 2>&1").c_str());
  };
  const auto limits = [&] {
    // Depth 10, Width 20, Size 0, each typed into its field and taken with Return.
    std::vector<ScreenBox> fields;
    for (const ScreenBox& box : screenBoxes(controlCommand(control, "controls")))
      if (box.name == "tool bar's wxSpinCtrl") fields.push_back(box);
    ASSERT_EQ(fields.size(), 3u) << controlCommand(control, "controls");
    const char* values[] = {"10", "20", "0"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const ScreenBox& field = fields[i];
      ASSERT_EQ(xdotool("mousemove " + std::to_string(field.x + field.width / 4) + " " +
                        std::to_string(field.y + field.height / 2) + " click --repeat 3 1"),
                0);
      ASSERT_EQ(xdotool("key --clearmodifiers ctrl+a type --delay 100 " + std::string(values[i])), 0);
      ASSERT_EQ(xdotool("key --clearmodifiers Return"), 0);
    }
  };
  const auto menu = [&](int command) {
    ASSERT_EQ(controlCommand(control, "command " + std::to_string(command)), "ok\n");
  };
  // F10 hides or shows the menu bar (pressed while the diagram has the focus), and the frame's
  // first pass after it draws the controls at their old places: during it no box is watched,
  // after it the controls are found again.
  struct Action {
    const char* name;
    std::function<void()> run;
    bool movesControls;
  };
  const Action actions[] = {
      {"F10", [&] { ASSERT_EQ(xdotool("key --clearmodifiers F10"), 0); }, true},
      {"F10 again", [&] { ASSERT_EQ(xdotool("key --clearmodifiers F10"), 0); }, true},
      {"limits typed", limits, false},
      {"wheel",
       [&] {
         ASSERT_EQ(xdotool("search --onlyvisible --name '^" + kMain + "$' mousemove --window %1 " +
                           std::to_string(kDiagram.x) + " " + std::to_string(kDiagram.y) +
                           " click --repeat 6 --delay 100 5"),
                   0);
       },
       false},
      {"Radial Layout", [&] { menu(6020); }, false},
      {"Rotate Clockwise", [&] { menu(6023); }, false},
      {"Rescan Disk",
       [&] {
         ASSERT_EQ(controlCommand(control, "rescan"), "ok\n");
         ASSERT_TRUE(waitForScanEnd(control, 120s)) << "the rescan did not end";
       },
       false},
  };
  const auto boxes = [&] {
    std::vector<ScreenBox> found = screenBoxes(controlCommand(control, "controls"));
    EXPECT_GE(found.size(), 5u) << "the fields, the tabs and the captions";
    return found;
  };
  for (const Action& action : actions) {
    SCOPED_TRACE(action.name);
    const std::vector<ScreenBox> before = boxes();
    ASSERT_FALSE(before.empty());
    std::optional<BlankWatch> during;
    if (!action.movesControls) during.emplace(before);
    action.run();
    ASSERT_EQ(controlCommand(control, "painted"), "ok\n");
    std::set<std::string> blank = during ? during->stop() : std::set<std::string>();
    const std::vector<ScreenBox> after = boxes();
    ASSERT_FALSE(after.empty());
    if (action.movesControls) {
      EXPECT_NE(after.back().y, before.back().y) << "the menu bar was not toggled";
    }
    blank.merge(BlankWatch(after).stop());  // once idle, where the controls are now
    for (const std::string& name : blank) ADD_FAILURE() << action.name << ": the " << name << " showed blank";
  }
  screenshot("keys-controls-around-the-diagram.png");
  std::string selected = controlCommand(control, "selection");
  EXPECT_GT(std::atoi(selected.substr(selected.find(' ') + 1).c_str()), 400) << "the diagram is not of the wide drive";
  EXPECT_EQ(finish(120s), 0) << errors();
}

}  // namespace
