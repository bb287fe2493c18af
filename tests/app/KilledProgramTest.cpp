// Kestrix64 killed after it took changes from the service: with the service running throughout
// and a cache saved by a clean exit, a folder with subfolders is deleted and a file appended
// to; once the program has taken the change file it is killed with SIGKILL and started again
// (no rescan). After its update scan every folder shown carries the sum of the files below it
// and is current, and no drive was read whole for it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "service/ServiceProgram.h"
#include "support/FileText.h"
#include "support/ProgramRun.h"
#include "support/ScopedEnv.h"
#include "support/TestControlClient.h"
#include "support/XWindows.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class KilledProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"home", "config", "data", "tmp", "ctl"}) fs::create_directories(service_.root() / folder);
    sparse("big/f.bin", 300u << 20);
    sparse("big/sub/g.bin", 150u << 20);
    for (const char* folder : {"d1", "d2", "d3"}) sparse(std::string("big/sub/deep/") + folder + "/x.bin", 7u << 20);
    sparse("big/sub/deep/h.bin", 20u << 20);
    sparse("music/notes.txt", 12);
    sparse("music/jazz/take.bin", 40u << 20);
    sparse("docs/reports/r.txt", 5000);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    killIfRunning(pid_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  void sparse(const std::string& path, std::uintmax_t size) {
    fs::create_directories((service_.drive() / path).parent_path());
    std::ofstream(service_.drive() / path).put('x');
    fs::resize_file(service_.drive() / path, size);
  }
  fs::path control() const { return service_.root() / "ctl"; }
  fs::path dataFolder() const { return service_.root() / "data/Brelvox/Kestrix"; }

  // The program on the service's system root and drive, up to the end of its first update scan.
  void start() {
    pid_ = startOnFixtureDrive(KESTRIX64_PATH, service_.root().string(), "stderr-yes",
                               {{"KESTRIX_TEST_CONTROL", control().string()},
                                {"KESTRIX_DRIVES", "C=" + service_.drive().string()}});
    ASSERT_TRUE(waitForWindowState(display_, "Brelvox Kestrix", pid_, true, 90s));
    ASSERT_TRUE(waitForScanEnd(control(), 120s)) << "the update scan did not end";
  }
  // The program listens on the channel (it has compared the service's numbers before).
  void waitUntilListening() {
    const std::atomic<bool> noStop{false};
    const auto end = std::chrono::steady_clock::now() + 30s;
    SharedMemory block;
    std::wstring error;
    while (!(block.open(error) && stillListening(block, noStop).listening)) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the program does not listen";
      std::this_thread::sleep_for(50ms);
    }
  }
  void cleanExit() {
    kill(pid_, SIGTERM);
    ASSERT_EQ(waitForExit(pid_, 60s), 0);
    pid_ = 0;
  }

  // The batches the program keeps beside its cache, as one text.
  std::string keptText() const {
    std::string text;
    if (fs::exists(dataFolder()))
      for (const auto& entry : fs::directory_iterator(dataFolder()))
        if (entry.path().filename().string().rfind("kept_", 0) == 0) text += readFileText(entry.path().string());
    return text;
  }
  // The bytes of the files below a folder of the drive ("C:\big").
  std::uintmax_t sumOfFiles(const std::string& path) const {
    std::string relative = path.substr(3);
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(service_.drive() / relative))
      if (entry.is_regular_file()) total += entry.file_size();
    return total;
  }

  ServiceProgram service_;
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", service_.systemRoot().c_str()};
  Display* display_ = nullptr;
  pid_t pid_ = 0;
};

TEST_F(KilledProgramTest, ChangesTakenBeforeAKillAreReadAtTheNextStart) {
  ASSERT_EQ(service_.run({"-i"}).exitCode, 0);
  ASSERT_TRUE(service_.waitForState("RUNNING"));
  start();
  waitUntilListening();
  cleanExit();
  ASSERT_TRUE(fs::exists(dataFolder() / "space.qk"));

  start();
  waitUntilListening();
  fs::remove_all(service_.drive() / "big/sub/deep");
  std::ofstream(service_.drive() / "music/notes.txt", std::ios::app) << std::string(1000, 'n');
  // Taken: the change file is gone from the service's folder and both changes are in the batches
  // the program keeps.
  const fs::path changeFile = service_.changeFolder() / "disk_C.txt";
  const auto end = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    const std::string kept = keptText();
    if (kept.find("C:\\big\\sub\\\r\n") != std::string::npos && kept.find("C:\\music\\\r\n") != std::string::npos &&
        !fs::exists(changeFile))
      break;
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "the change file was not taken: " << kept;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(kill(pid_, SIGKILL), 0);
  ASSERT_EQ(waitForExit(pid_, 30s), 128 + SIGKILL);
  pid_ = 0;

  start();
  std::stringstream totals(controlCommand(control(), "totals"));
  int shown = 0;
  for (std::string line; std::getline(totals, line);) {
    std::vector<std::string> field;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) field.push_back(part);
    if (field.size() < 4 || field[0] != "folder") continue;
    SCOPED_TRACE(field[1]);
    ++shown;
    EXPECT_NE(field[1], "C:\\big\\sub\\deep");
    EXPECT_EQ(field[2], std::to_string(sumOfFiles(field[1])));
    EXPECT_EQ(field[3], "1");
  }
  EXPECT_GE(shown, 5);
  // A drive read whole keeps its root with the subtree flag among the batches.
  std::stringstream kept(keptText());
  for (std::string line; std::getline(kept, line);) EXPECT_NE(line, "C:\\\r") << "the drive was read whole";
  cleanExit();
  EXPECT_EQ(keptText(), "");
  EXPECT_EQ(readFileText((dataFolder() / "numbers.txt").string()).rfind("C ", 0), 0u);
  const std::string errors = readFileText((service_.root() / "stderr.txt").string());
  EXPECT_EQ(errors.find("Gtk-CRITICAL"), std::string::npos) << errors;
}

}  // namespace
