// The GUI program run as users run it: its own process on the test's X server, with fixture
// drives, a temporary home, XDG folders and system root, and message boxes as lines on
// standard error.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Kestrix.h"
#include "support/ProgramRun.h"
#include "support/ScopedEnv.h"
#include "support/TestControlClient.h"
#include "support/WaitFor.h"
#include "support/XWindows.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class KestrixProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrix-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* folder : {"home", "config", "data", "tmp", "sys", "bin", "d1/a/b", "d2/x"}) {
      fs::create_directories(root_ / folder);
    }
    std::ofstream(root_ / "d1/a/file.txt") << "some bytes";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The program under the given file name (a link to the built one).
  std::string program(const std::string& name) {
    const fs::path link = root_ / "bin" / name;
    if (!fs::exists(fs::symlink_status(link))) fs::create_symlink(KESTRIX64_PATH, link);
    return link.string();
  }

  // The program's standard error goes to errorFile in the temporary folder. While gate_ is an
  // open pipe, the child waits for its writing end to close before it runs the program.
  pid_t start(const std::string& path, const std::vector<std::string>& args = {},
              const std::string& errorFile = "stderr.txt") {
    const pid_t pid = fork();
    if (pid != 0) {
      started_ = pid;
      return pid;
    }
    const std::string r = root_.string();
    useFreshAccount(r);
    setenv("KESTRIX_DRIVES", ("C=" + r + "/d1;D=" + r + "/d2").c_str(), 1);
    setenv("KESTRIX_MESSAGE_BOXES", "stderr", 1);
    if (freopen((r + "/" + errorFile).c_str(), "w", stderr) == nullptr) _exit(127);
    if (gate_[0] >= 0) {
      close(gate_[1]);  // this child's copy of the open end
      char byte;
      while (read(gate_[0], &byte, 1) < 0 && errno == EINTR) {
      }
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }

  // Waits for a window of the program started last.
  bool waitForWindow(const std::string& title, std::chrono::seconds limit = 90s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (xWindowShown(display_, title, started_)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The exit status; -1 (and the process killed) when it did not end within the limit.
  int finish(pid_t pid, std::chrono::seconds limit = 90s) {
    const int status = waitForExit(pid, limit);
    if (status < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return status;
  }

  std::string standardError(const std::string& errorFile = "stderr.txt") {
    std::ifstream in(root_ / errorFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string hive() {
    std::ifstream in(root_ / "config/Brelvox/registry.reg");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool hiveExists() { return fs::exists(root_ / "config/Brelvox/registry.reg"); }
  bool cacheExists() { return fs::exists(root_ / "data/Brelvox/Kestrix/space.qk"); }

  fs::path root_;
  Display* display_ = nullptr;
  pid_t started_ = 0;
  int gate_[2] = {-1, -1};
};

TEST_F(KestrixProgramTest, ProgramNames) {
  struct Case {
    const char* name;
    bool accepted;
  };
  for (const Case& c : {Case{"Kestrix64", true}, Case{"Kestrix32", true}, Case{"Kestrix64.exe", true},
                        Case{"kestrix64", false}, Case{"Kestrix64.EXE", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Kestrix::checkProgramName(c.name), c.accepted);
  }
}

TEST_F(KestrixProgramTest, RenamedCopyIsRefusedAndWritesNothing) {
  const pid_t pid = start(program("kestrix64"));
  EXPECT_EQ(finish(pid), 255);
  EXPECT_EQ(standardError(),
            "Kestrix64 message box [Brelvox Kestrix]: Kestrix64 has been renamed into kestrix64.\\nPlease rename "
            "it back to its original name.\n");
  EXPECT_FALSE(hiveExists());
  EXPECT_FALSE(cacheExists());
}

TEST_F(KestrixProgramTest, UsageBoxEndsTheProgram) {
  const pid_t pid = start(program("Kestrix64"), {"-?"});
  EXPECT_EQ(finish(pid), 255);
  EXPECT_NE(standardError().find("Kestrix64 message box [Command Line Options]: "), std::string::npos);
  EXPECT_FALSE(hiveExists());
  EXPECT_FALSE(cacheExists());
}

TEST(KestrixGeometry, DefaultAndStoredRectangles) {
  struct Case {
    wxSize screen;
    int x, y, w, h;
    wxRect expected;
  };
  const Case cases[] = {
      {{1920, 1080}, 0, 0, 0, 0, {307, 25, 1306, 980}},
      {{1280, 1024}, 0, 0, 0, 0, {75, 44, 1130, 847}},
      {{1920, 1080}, 5, 6, 0, 700, {307, 25, 1306, 980}},
      {{1920, 1080}, 5, 6, 800, 0, {307, 25, 1306, 980}},
      {{1920, 1080}, 5, 6, 800, 700, {5, 6, 800, 700}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Kestrix::mainWindowRect(c.screen, c.x, c.y, c.w, c.h), c.expected)
        << c.screen.x << "x" << c.screen.y << " stored " << c.w << "x" << c.h;
  }
}

TEST_F(KestrixProgramTest, StopSignalOnceTheWindowIsUpSavesSettingsAndCache) {
  const pid_t pid = start(program("Kestrix64"));
  ASSERT_TRUE(waitForWindow("Brelvox Kestrix"));
  EXPECT_FALSE(xWindowShown(display_, "Kestrix is loading..."));
  // Nothing draws with OpenGL: the toolkit was kept from loading the GL driver at start.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(mapped.empty());
  EXPECT_EQ(mapped.find("/libGLX"), std::string::npos);
  kill(pid, SIGTERM);
  EXPECT_EQ(finish(pid, 60s), 0);
  EXPECT_TRUE(cacheExists());
  const std::string values = hive();
  // The test's screen is 1280 x 1024: the first run's default rectangle.
  for (const char* line : {"\"X\"=dword:0000004b", "\"Y\"=dword:0000002c", "\"W\"=dword:0000046a",
                           "\"H\"=dword:0000034f", "\"Maximized\"=dword:00000000", "\"HasMenu\"=dword:00000001"}) {
    EXPECT_NE(values.find(line), std::string::npos) << line;
  }
  EXPECT_NE(values.find("\"Perspective\"="), std::string::npos);
  EXPECT_NE(values.find("\"MaxLines\"="), std::string::npos);
}

TEST_F(KestrixProgramTest, StopSignalDuringLoadingEndsOnceTheWindowIsUp) {
  const pid_t pid = start(program("Kestrix64"));
  ASSERT_TRUE(waitForWindow("Kestrix is loading..."));
  kill(pid, SIGTERM);
  EXPECT_EQ(finish(pid, 60s), 0);
  EXPECT_TRUE(cacheExists());
  EXPECT_TRUE(hiveExists());
}

TEST_F(KestrixProgramTest, SecondRunLoadsTheCacheAndKeepsTheGeometry) {
  for (int run = 0; run < 2; ++run) {
    const pid_t pid = start(program("Kestrix64"), run == 1 ? std::vector<std::string>{"-defaultLayout"}
                                                           : std::vector<std::string>{});
    ASSERT_TRUE(waitForWindow("Brelvox Kestrix"));
    kill(pid, SIGINT);
    ASSERT_EQ(finish(pid, 60s), 0);
  }
  EXPECT_NE(hive().find("\"W\"=dword:0000046a"), std::string::npos);
  EXPECT_TRUE(cacheExists());
}

TEST_F(KestrixProgramTest, ExitClearsTheListeningFlagOfAnExistingBlockOnly) {
  const fs::path shared = root_ / "sys/ProgramData/Brelvox/Shared";
  fs::create_directories(shared);
  for (bool withBlock : {true, false}) {
    SCOPED_TRACE(withBlock ? "block" : "no block");
    const fs::path block = shared / "Brelvox.QEL";
    if (withBlock) {
      std::string bytes(10312, '\0');
      bytes[5] = 1;
      std::ofstream(block, std::ios::binary) << bytes;
    }
    const pid_t pid = start(program("Kestrix64"));
    ASSERT_TRUE(waitForWindow("Brelvox Kestrix"));
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, 60s), 0);
    // The change intake makes a missing block a second after it starts, which a slow start-up
    // (a sanitizer build on a busy machine) can reach before the signal; exit itself never does.
    if (withBlock) {
      ASSERT_TRUE(fs::exists(block));
    }
    if (fs::exists(block)) {
      std::ifstream in(block, std::ios::binary);
      std::string bytes(10312, '\1');
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      EXPECT_EQ(bytes[5], 0);
      fs::remove(block);
    }
  }
}

// Another program file named Kestrix64 stands in for a running copy. Copies on other system
// roots (a user's own, other tests') are not seen.
TEST_F(KestrixProgramTest, RunningCopyIsReportedAfterTenScansUnlessItEnds) {
  const fs::path copyFolder = root_ / "other";
  fs::create_directories(copyFolder);
  fs::copy_file("/bin/sleep", copyFolder / "Kestrix64");
  for (bool copyEnds : {false, true}) {
    SCOPED_TRACE(copyEnds ? "copy ends after three scans" : "copy keeps running");
    const pid_t copy = fork();
    if (copy == 0) {
      setenv("KESTRIX_SYSROOT", (root_ / "sys").c_str(), 1);  // a copy on the same system
      execl((copyFolder / "Kestrix64").c_str(), "Kestrix64", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The copy is running once its process is the program file (exec done).
    ASSERT_TRUE(waitFor([&] { return processRuns(copy, copyFolder / "Kestrix64"); }, 10s));
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = start(program("Kestrix64"));
    if (copyEnds) {
      std::this_thread::sleep_for(2500ms);  // time that must pass: a few of the program's checks for a copy
      kill(copy, SIGKILL);
      waitpid(copy, nullptr, 0);
      ASSERT_TRUE(waitForWindow("Brelvox Kestrix"));
      kill(pid, SIGTERM);
      EXPECT_EQ(finish(pid), 0);
    } else {
      EXPECT_EQ(finish(pid), 255);
      EXPECT_GE(std::chrono::steady_clock::now() - started, 9s);
      EXPECT_EQ(standardError(),
                "Kestrix64 message box [Brelvox Kestrix]: Another copy of Kestrix64.exe is already running\n");
      EXPECT_FALSE(hiveExists());
      kill(copy, SIGKILL);
      waitpid(copy, nullptr, 0);
    }
  }
}

// Two copies started at the same moment (two clicks on a launcher): exactly one shows its
// window; the other waits for it and gives up with the one box.
TEST_F(KestrixProgramTest, TwoCopiesStartedTogetherStartExactlyOne) {
  ASSERT_EQ(pipe(gate_), 0);
  const std::string path = program("Kestrix64");
  const pid_t copies[2] = {start(path, {}, "stderr-0.txt"), start(path, {}, "stderr-1.txt")};
  for (int& end : gate_) {
    close(end);  // both copies run now
    end = -1;
  }
  // Whether the copy has ended, without collecting it.
  auto ended = [](pid_t copy) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(copy), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == copy;
  };
  int shown = -1;
  const auto end = std::chrono::steady_clock::now() + 90s;
  while (shown < 0 && std::chrono::steady_clock::now() < end && !(ended(copies[0]) && ended(copies[1]))) {
    for (int i = 0; i < 2 && shown < 0; ++i)
      if (xWindowShown(display_, "Brelvox Kestrix", copies[i])) shown = i;
    if (shown < 0) std::this_thread::sleep_for(20ms);
  }
  if (shown < 0) {
    for (const pid_t copy : copies) finish(copy, 20s);
    FAIL() << "no copy showed its window: " << standardError("stderr-0.txt") << standardError("stderr-1.txt");
  }
  const int other = 1 - shown;
  EXPECT_EQ(finish(copies[other]), 255);
  EXPECT_EQ(standardError("stderr-" + std::to_string(other) + ".txt"),
            "Kestrix64 message box [Brelvox Kestrix]: Another copy of Kestrix64.exe is already running\n");
  EXPECT_TRUE(xWindowShown(display_, "Brelvox Kestrix", copies[shown]));
  kill(copies[shown], SIGTERM);
  EXPECT_EQ(finish(copies[shown], 60s), 0);
  EXPECT_EQ(standardError("stderr-" + std::to_string(shown) + ".txt").find("message box"), std::string::npos);
}

// F1 in the running program opens the help book shipped beside it in the program's own
// window "Kestrix Help" (no box, nothing else started); F1 again raises that window instead
// of opening a second. A screenshot "help-program.png" goes to KESTRIX_SCREENSHOT_DIR.
TEST_F(KestrixProgramTest, F1OpensTheHelpBookInItsOwnWindow) {
  ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed (tools/dev.sh deps)";
  const fs::path control = root_ / "ctl";
  fs::create_directories(control);
  const ScopedEnv seam("KESTRIX_TEST_CONTROL", control.c_str());
  const pid_t pid = start(program("Kestrix64"));
  ASSERT_TRUE(waitForWindow("Brelvox Kestrix"));
  // The seam replies once the input that has arrived is handled and the window painted.
  ASSERT_EQ(controlCommand(control, "drawn"), "ok\n");
  ASSERT_EQ(xdotoolOnWindow(display_, "Brelvox Kestrix", pid, "key F1"), 0);
  ASSERT_TRUE(waitForWindow("Kestrix Help", 30s)) << standardError();
  if (const char* screenshots = std::getenv("KESTRIX_SCREENSHOT_DIR")) {
    ASSERT_EQ(controlCommand(control, "drawn"), "ok\n");
    EXPECT_EQ(std::system(("import -window root " + std::string(screenshots) + "/help-program.png").c_str()), 0);
  }
  ASSERT_EQ(xdotoolOnWindow(display_, "Brelvox Kestrix", pid, "key F1"), 0);
  ASSERT_EQ(controlCommand(control, "drawn"), "ok\n");  // the second F1 handled
  const std::string windows = controlCommand(control, "windows");
  std::size_t helps = 0;
  for (std::size_t at = windows.find("Kestrix Help\n"); at != std::string::npos; at = windows.find("Kestrix Help\n", at + 1))
    ++helps;
  EXPECT_EQ(helps, 1u) << windows;
  EXPECT_EQ(std::system("test $(xdotool search --onlyvisible --name '^Kestrix Help$' | wc -l) -eq 1"), 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(finish(pid, 60s), 0);
  EXPECT_EQ(standardError().find("message box"), std::string::npos) << standardError();
}

// Files that are not what they seem: a FIFO as the cache and as the user hive is never waited
// on, a damaged hive is kept beside and said once; in every case the window shows, a stop
// signal ends the run and the session's settings and cache are saved.
TEST_F(KestrixProgramTest, FifosAndADamagedHiveNeitherHangNorLoseTheSession) {
  const std::string damaged = "[HKEY_CURRENT_USER\\Software\\Brelvox\n\"X\"=dword:zz\n";
  for (const bool fifoHive : {true, false}) {
    SCOPED_TRACE(fifoHive ? "FIFO hive" : "damaged hive");
    fs::remove_all(root_ / "config/Brelvox");
    fs::remove_all(root_ / "data/Brelvox");
    fs::create_directories(root_ / "config/Brelvox");
    fs::create_directories(root_ / "data/Brelvox/Kestrix");
    ASSERT_EQ(::mkfifo((root_ / "data/Brelvox/Kestrix/space.qk").c_str(), 0600), 0);
    if (fifoHive) {
      ASSERT_EQ(::mkfifo((root_ / "config/Brelvox/registry.reg").c_str(), 0600), 0);
    } else {
      std::ofstream(root_ / "config/Brelvox/registry.reg") << damaged;
    }
    const pid_t pid = start(program("Kestrix64"));
    ASSERT_TRUE(waitForWindow("Brelvox Kestrix", 60s));
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, 60s), 0);
    EXPECT_TRUE(fs::is_regular_file(root_ / "data/Brelvox/Kestrix/space.qk"));
    EXPECT_NE(hive().find("\"Perspective\"="), std::string::npos);
    const std::string text = standardError();
    const std::string notice = "registry.reg is damaged or not a regular file";
    EXPECT_NE(text.find(notice), std::string::npos) << text;
    EXPECT_EQ(text.find(notice), text.rfind(notice)) << text;  // said once
    EXPECT_NE(text.find("space.qk could not be loaded"), std::string::npos) << text;
    if (!fifoHive) {
      std::ifstream in(root_ / "config/Brelvox/registry.reg.damaged");
      std::stringstream kept;
      kept << in.rdbuf();
      EXPECT_EQ(kept.str(), damaged);
    }
  }
}

}  // namespace
