// The first window on common laptop screens: Kestrix64 in its own process under openbox on an
// X server of the test's own at 1280 x 800 and 1024 x 768 (default windows of 933 x 700 and
// 874 x 655), with the Output pane shown. Every tool of the disk page's tool bars shows (none
// goes into a tool bar's overflow menu), and each column of the Contents pane shows its widest
// text whole, in a folder's contents (name, size, date) and in a list of folders (name, size,
// path).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/FileText.h"
#include "support/ProgramRun.h"
#include "support/TestControlClient.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A child process started with the variables given, its output dropped; its pid.
pid_t startQuietly(const std::vector<std::string>& argv, const std::string& display) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (freopen("/dev/null", "w", stderr) == nullptr || freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

void stopChild(pid_t& pid) {
  if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGTERM);
    if (waitForExit(pid, 10s) < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid = -1;
}

struct ScreenCase {
  const char* screen;  // Xvfb's "-screen 0" geometry
  const char* shot;    // the screenshot's name
};

class LayoutProgramTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool "
                          ">/dev/null"),
              0)
        << "Xvfb, openbox and xdotool are needed (tools/dev.sh deps)";
    std::string pattern = (fs::temp_directory_path() / "kestrix-layout-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* folder : {"home", "config", "data", "tmp", "sys", "ctl", "c/photos/2024", "c/videos"})
      fs::create_directories(root_ / folder);
    // Above the diagram's size threshold (a sparse file), so the folder shows.
    std::ofstream(root_ / "c/photos/2024/one.jpg").put('x');
    fs::resize_file(root_ / "c/photos/2024/one.jpg", 120u << 20);
    // An X server of the screen's size on a free display of its own.
    for (int number = 200 + getpid() % 300, tries = 0; tries < 20 && display_.empty(); ++number, ++tries) {
      if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
      const std::string display = ":" + std::to_string(number);
      server_ = startQuietly({"Xvfb", display, "-screen", "0", GetParam().screen, "-nolisten", "tcp"}, "");
      display_ = display;
      if (!onDisplay("xdotool getdisplaygeometry", 10s)) {
        stopChild(server_);
        display_.clear();
      }
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    manager_ = startQuietly({"openbox", "--sm-disable"}, display_);
    ASSERT_TRUE(onDisplay("xdotool getdisplaygeometry", 10s)) << "no display " << display_;
  }
  void TearDown() override {
    stopChild(pid_);
    stopChild(manager_);
    stopChild(server_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Runs the command on the test's display until it succeeds or the time is up.
  bool onDisplay(const std::string& command, std::chrono::seconds limit) {
    const std::string line = "DISPLAY=" + display_ + " " + command + " >/dev/null 2>&1";
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::system(line.c_str()) != 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(200ms);
    }
    return true;
  }
  // The seam's "layout" reply once the pane has been laid out again: the same twice in a row.
  std::string settledLayout() {
    std::string last = controlCommand(root_ / "ctl", "layout");
    for (int round = 0; round < 50; ++round) {
      std::this_thread::sleep_for(200ms);
      const std::string now = controlCommand(root_ / "ctl", "layout");
      if (now == last) return now;
      last = now;
    }
    return last;
  }

  fs::path root_;
  std::string display_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
  pid_t pid_ = -1;
};

TEST_P(LayoutProgramTest, EveryToolAndContentsColumnShowsWithTheOutputPane) {
  pid_ = startOnFixtureDrive(KESTRIX64_PATH, root_.string(), "stderr",
                             {{"KESTRIX_TEST_CONTROL", (root_ / "ctl").string()}, {"DISPLAY", display_}});
  ASSERT_TRUE(onDisplay("xdotool search --onlyvisible --name '^Brelvox Kestrix$'", 90s));
  ASSERT_TRUE(waitForScanEnd(root_ / "ctl", 120s)) << "the update scan did not end";
  ASSERT_EQ(controlCommand(root_ / "ctl", "command 6009"), "ok\n");  // View > Output Window
  // The folder's contents (name, size, date), then two folders listed (name, size, path).
  for (const auto& [selection, shot] : {std::pair{"C:\\photos", "contents-"}, {"C:\\photos|C:\\photos\\2024", "list-"}}) {
    SCOPED_TRACE(selection);
    ASSERT_EQ(controlCommand(root_ / "ctl", std::string("select ") + selection), "ok\n");
    const std::string layout = settledLayout();
    std::istringstream lines(layout);
    int bars = 0, columns = 0;
    for (std::string kind; lines >> kind;) {
      int needed = 0, width = 0;
      lines >> needed >> width;
      if (kind == "toolbar") {
        ++bars;
        EXPECT_LE(needed, width) << "a tool bar's tools go into its overflow menu:\n" << layout;
      } else {
        ++columns;
        EXPECT_LE(needed, width) << "a Contents column does not show its widest text whole:\n" << layout;
      }
    }
    EXPECT_EQ(bars, 2) << layout;
    EXPECT_EQ(columns, 3) << layout;
    if (const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR"))
      onDisplay("import -window root " + (fs::path(folder) / (shot + std::string(GetParam().shot))).string(), 30s);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutProgramTest,
                         ::testing::Values(ScreenCase{"1280x800x24", "layout-1280x800.png"},
                                           ScreenCase{"1024x768x24", "layout-1024x768.png"}));

}  // namespace
