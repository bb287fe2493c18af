// The numbers the program shows, checked against the disk: Kestrix64 on a fresh account with
// a fixture drive several levels deep (sparse files, so sizes are large and the run is quick).
// After its first update scan, after a new file and "Rescan Disk", and after a folder deleted
// from the Contents pane, every folder the diagram shows carries the total of the files below
// it as `du --apparent-size -b` counts them, in its label and in the Properties pane. The
// windows are read through the program's test seam (KESTRIX_TEST_CONTROL, programs/TestControl.h).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/SizeText.h"
#include "framework/TextConversion.h"
#include "support/FileText.h"
#include "support/ProgramRun.h"
#include "support/TestControlClient.h"
#include "support/XWindows.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uintmax_t MB = 1u << 20;

// One shown folder as the seam reports it.
struct ShownFolder {
  std::string bytes;       // Size + SubtreeSize of its vertex
  bool current = false;    // its sizes below are current (no "(?)")
  std::string label;       // the diagram's size lines, "|" between them
  std::string properties;  // the Properties pane's Total for it (empty for the root)
};

// What the seam's "totals" says.
struct Totals {
  std::map<std::string, ShownFolder> folders;  // by full path ("C:\big")
  std::string listed;                          // the Contents pane's folder
  std::map<std::string, std::string> rows;     // its rows: name, size text
};

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) out.push_back(field);
  if (!line.empty() && line.back() == '\t') out.push_back("");
  return out;
}

std::string sizeText(std::uintmax_t bytes) { return wideToUtf8(formatSizeText(bytes, 2)); }

class TotalsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrix-totals-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* folder : {"home", "config", "data", "tmp", "sys", "ctl"}) fs::create_directories(root_ / folder);
    file("c/top.txt", 100);
    file("c/big/f.bin", 300 * MB);
    file("c/big/sub/g.bin", 150 * MB);
    file("c/big/sub/deep/h.bin", 20 * MB + 7);
    file("c/big/sub/deep/small.txt", 4321);
    file("c/music/jazz/take.bin", 40 * MB);
    file("c/music/notes.txt", 12);
    file("c/docs/reports/r.txt", 5000);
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

  // A sparse file of `size` bytes below the test's folder.
  void file(const std::string& path, std::uintmax_t size) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path).put('x');
    fs::resize_file(root_ / path, size);
  }

  void start() {
    pid_ = startOnFixtureDrive(KESTRIX64_PATH, root_.string(), "stderr-yes",
                               {{"KESTRIX_TEST_CONTROL", root_.string() + "/ctl"}});
  }
  bool waitForWindow(const std::string& title, std::chrono::seconds limit) {
    return waitForWindowState(display_, title, pid_, true, limit);
  }
  int finish(std::chrono::seconds limit) {
    const int status = waitForExit(pid_, limit);
    if (status >= 0) pid_ = 0;
    return status;
  }
  std::string text(const fs::path& path) { return readFileText(path.string()); }

  std::string command(const std::string& line) { return controlCommand(root_ / "ctl", line); }
  void waitForScan() { ASSERT_TRUE(waitForScanEnd(root_ / "ctl", 120s)) << "the update scan did not end"; }
  Totals totals() {
    Totals out;
    std::stringstream in(command("totals"));
    std::string line;
    while (std::getline(in, line)) {
      const std::vector<std::string> f = fields(line);
      if (f.size() >= 6 && f[0] == "folder") {
        out.folders[f[1]] = ShownFolder{f[2], f[3] == "1", f[4], f[5]};
      } else if (f.size() >= 2 && f[0] == "contents") {
        out.listed = f[1];
      } else if (f.size() >= 3 && f[0] == "row") {
        out.rows[f[1]] = f[2];
      }
    }
    return out;
  }

  // The host folder of a path on drive C: ("C:\big\sub").
  fs::path hostFolder(const std::string& path) {
    std::string relative = path.substr(3);
    for (char& c : relative)
      if (c == '\\') c = '/';
    return relative.empty() ? root_ / "c" : root_ / "c" / relative;
  }
  // The bytes of the files in and below a folder: du's apparent size, less the folders' own.
  std::uintmax_t filesBelow(const fs::path& folder) {
    const std::string line = "du --apparent-size -b -s '" + folder.string() + "'";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return 0;
    unsigned long long total = 0;
    if (std::fscanf(pipe, "%llu", &total) != 1) total = 0;
    pclose(pipe);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) total -= static_cast<unsigned long long>(st.st_size);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_directory() && ::stat(entry.path().c_str(), &st) == 0) total -= static_cast<unsigned long long>(st.st_size);
    return total;
  }

  // Every shown folder's totals against the disk.
  void expectTotalsAsOnDisk(const Totals& shown, const std::vector<std::string>& mustShow) {
    for (const std::string& path : mustShow) EXPECT_EQ(shown.folders.count(path), 1u) << path << " is not shown";
    for (const auto& [path, folder] : shown.folders) {
      SCOPED_TRACE(path);
      const std::uintmax_t onDisk = filesBelow(hostFolder(path));
      EXPECT_EQ(folder.bytes, std::to_string(onDisk));
      EXPECT_TRUE(folder.current);
      if (path == "C:\\") continue;  // the drive's icon has no size label, the pane a drive page
      EXPECT_EQ(folder.label.find("(?)"), std::string::npos) << folder.label;
      EXPECT_EQ(folder.label.rfind(sizeText(onDisk), 0), 0u) << folder.label << " for " << onDisk;
      EXPECT_EQ(folder.properties, sizeText(onDisk));
    }
  }
  void screenshot(const std::string& name) {
    if (const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR")) {
      const std::string line = "import -window root " + std::string(folder) + "/" + name;
      EXPECT_EQ(std::system(line.c_str()), 0);
    }
  }
  void stop() {
    kill(pid_, SIGTERM);
    ASSERT_EQ(finish(60s), 0);
  }

  fs::path root_;
  Display* display_ = nullptr;
  pid_t pid_ = 0;
};

TEST_F(TotalsProgramTest, ShownTotalsMatchTheDiskAfterScansAndADeletion) {
  start();
  ASSERT_TRUE(waitForWindow("Brelvox Kestrix", 90s));
  waitForScan();
  ASSERT_EQ(command("drawn"), "ok\n");
  screenshot("totals-program-first-run.png");
  expectTotalsAsOnDisk(totals(), {"C:\\", "C:\\big", "C:\\big\\sub", "C:\\music"});

  // A folder listed in the Contents pane: its subfolders' rows carry their totals.
  ASSERT_EQ(command("select C:\\big"), "ok\n");  // replies once the panes have followed
  Totals listed = totals();
  EXPECT_EQ(listed.listed, "C:\\big");
  EXPECT_EQ(listed.rows["sub"], sizeText(filesBelow(root_ / "c/big/sub")));
  EXPECT_EQ(listed.rows["f.bin"], sizeText(300 * MB));

  {
    SCOPED_TRACE("a new file, then Rescan Disk");
    file("c/big/sub/deep/new.bin", 30 * MB + 3);
    ASSERT_EQ(command("rescan"), "ok\n");
    waitForScan();
    expectTotalsAsOnDisk(totals(), {"C:\\", "C:\\big", "C:\\big\\sub"});
  }
  {
    SCOPED_TRACE("a folder deleted from the Contents pane");
    ASSERT_EQ(command("select C:\\big\\sub"), "ok\n");
    ASSERT_EQ(totals().listed, "C:\\big\\sub");
    ASSERT_EQ(command("delete deep"), "ok\n");
    EXPECT_FALSE(fs::exists(root_ / "c/big/sub/deep"));
    const Totals after = totals();
    EXPECT_EQ(after.folders.count("C:\\big\\sub\\deep"), 0u);
    expectTotalsAsOnDisk(after, {"C:\\", "C:\\big", "C:\\big\\sub"});
  }
  stop();
  const std::string errors = text(root_ / "stderr.txt");
  EXPECT_EQ(errors.find("Gtk-CRITICAL"), std::string::npos) << errors;
}

// The Contents pane listing the drive's root, as it does once the page is shown: after the
// first update scan and after a new file and "Rescan Disk", each subfolder's row carries its
// total.
TEST_F(TotalsProgramTest, RootListingFollowsTheScans) {
  start();
  ASSERT_TRUE(waitForWindow("Brelvox Kestrix", 90s));
  waitForScan();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first scan" : "after Rescan Disk");
    if (round == 1) {
      file("c/music/jazz/more.bin", 25 * MB);
      ASSERT_EQ(command("rescan"), "ok\n");
      waitForScan();
    }
    Totals shown = totals();
    EXPECT_EQ(shown.listed, "C:\\");
    for (const char* name : {"big", "music", "docs"})
      EXPECT_EQ(shown.rows[name], sizeText(filesBelow(root_ / "c" / name))) << name;
  }
  stop();
}

}  // namespace
