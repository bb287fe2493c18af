// The program as a user drives it: Kestrix64 in its own process on the test's X server with a
// fixture drive C; Ctrl+F, a folder's name typed into the find dialog, Enter. The search runs,
// its name goes into the history the program saves at exit, nothing goes wrong on the way
// (no box: it was found), and a screenshot (KESTRIX_SCREENSHOT_DIR, "search-launch-program.png")
// shows the result tab and the folder selected in the diagram. Keys are typed with xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/ProgramRun.h"
#include "support/TestControlClient.h"
#include "support/WaitFor.h"
#include "support/XWindows.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class SearchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrix-search-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* folder : {"home", "config", "data", "tmp", "sys", "c/gamma", "c/music/jazz", "c/docs/reports"})
      fs::create_directories(root_ / folder);
    // Large enough (sparse) for the diagram's default size threshold of 10 MB, so both show
    // after the first scan.
    for (const char* file : {"c/gamma/notes.bin", "c/music/take.bin"}) {
      std::ofstream(root_ / file).put('x');
      fs::resize_file(root_ / file, 12u << 20);
    }
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void start() {
    fs::create_directories(control());
    pid_ = startOnFixtureDrive(KESTRIX64_PATH, root_.string(), "stderr", {{"KESTRIX_TEST_CONTROL", control().string()}});
  }
  fs::path control() const { return root_ / "ctl"; }
  bool waitFor(const std::string& title, bool shown, std::chrono::seconds limit) {
    return waitForWindowState(display_, title, pid_, shown, limit);
  }
  int keys(const std::string& title, const std::string& command) {
    return xdotoolOnWindow(display_, title, pid_, command);
  }
  int finish(std::chrono::seconds limit) {
    const int status = waitForExit(pid_, limit);
    if (status >= 0) pid_ = 0;
    return status;
  }
  std::string text(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  fs::path root_;
  Display* display_ = nullptr;
  pid_t pid_ = 0;
};

TEST_F(SearchProgramTest, CtrlFTypedNameEnterShowsTheResultTab) {
  ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed (tools/dev.sh deps)";
  start();
  ASSERT_TRUE(waitFor("Brelvox Kestrix", true, 90s));
  ASSERT_EQ(controlCommand(control(), "drawn"), "ok\n");  // the first paint and layout
  ASSERT_EQ(keys("Brelvox Kestrix", "key ctrl+f"), 0);
  ASSERT_TRUE(waitFor("Find & Select Folders", true, 30s)) << text(root_ / "stderr.txt");
  ASSERT_EQ(keys("Find & Select Folders", "type --delay 50 gamma"), 0);
  ASSERT_EQ(keys("Find & Select Folders", "key Return"), 0);
  ASSERT_TRUE(waitFor("Find & Select Folders", false, 30s)) << "Enter ends the dialog with Find";
  ASSERT_TRUE(::waitFor([&] { return controlCommand(control(), "searches") == "idle\n"; }, 60s)) << "the search did not end";
  ASSERT_TRUE(waitFor("Searching...", false, 30s));
  // The Output pane (hidden in the default layout) shown through its tool, the fourth of the
  // view tool bar at the top left of the window.
  EXPECT_EQ(keys("Brelvox Kestrix", "mousemove --window %1 92 37 click 1"), 0);
  ASSERT_EQ(controlCommand(control(), "drawn"), "ok\n");  // the tab and the diagram painted
  if (const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR")) {
    const std::string command = "import -window root " + std::string(folder) + "/search-launch-program.png";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  kill(pid_, SIGTERM);
  ASSERT_EQ(finish(60s), 0);
  const std::string errors = text(root_ / "stderr.txt");
  EXPECT_EQ(errors.find("message box"), std::string::npos) << errors;
  EXPECT_NE(text(root_ / "config/Brelvox/registry.reg").find("\"FindHistory0\"=\"gamma\""), std::string::npos)
      << "the search ran with the typed name";
}

}  // namespace
