// The road of a change on disk with the installed service: the service watches the fixture
// drive, and the GUI side (the disk store and its change listener with a stand-in panel) takes
// the change in, marks the folder and counts the new file at its next update scan.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <thread>

#include "ServiceProgram.h"
#include "disk/ChangeFile.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "disk/StoreFixture.h"
#include "graph/FileSystemProperties.h"
#include "platform/drives/Paths.h"
#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool startsWithEvent(const ServiceProgram& program, const std::string& prefix) {
  for (const std::string& event : program.events())
    if (event.rfind(prefix, 0) == 0) return true;
  return false;
}

class ServiceEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program_.drive() / "a/b");
    std::ofstream(program_.drive() / "a/b/f") << std::string(10, 'f');
    resetDriveMapForTests();
    c_ = &scanWithPanel(data_, settings_, pool_, panel_, L'C');
    b_ = verticesByPath(data_, *c_).at(L"a\\b");
  }
  void TearDown() override {
    releasePanel(data_, *c_);
    resetDriveMapForTests();
  }

  void listen() {
    data_.listener().startChangeListener();
    SharedMemory block;
    std::wstring error;
    const std::atomic<bool> noStop{false};
    ASSERT_TRUE(waitFor([&] { return block.open(error) && stillListening(block, noStop).listening; }, 5000ms));
  }
  bool upToDate() {
    std::lock_guard<std::recursive_mutex> lock(panel_.diagramMutex());
    return valueOf<filesy::UpToDate>(data_, b_, PropertySchema::vertexUpToDate).get();
  }
  // A count line that names C:\a\b\ has reached the log, and the folder is marked.
  bool changeTakenIn() {
    for (const std::wstring& line : LogCapture::all()) {
      if (line.rfind(L"Detected ", 0) == 0 && line.find(L"on disk C:\\") != std::wstring::npos &&
          line.find(L"&quot;C:\\\\a\\\\b\\\\&quot;") != std::wstring::npos)
        return !upToDate();
    }
    return false;
  }
  std::string changeFile() const { return (program_.changeFolder() / "disk_C.txt").string(); }

  ServiceProgram program_;
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", program_.systemRoot().c_str()};
  ScopedEnv drives_{"KESTRIX_DRIVES", ("C=" + program_.drive().string()).c_str()};
  LogCapture log_;
  ThreadPool pool_{4};
  Settings settings_;
  GlobalData data_;
  StandInPanel panel_;
  DriveRecord* c_ = nullptr;
  qk::Vertex* b_ = nullptr;
};

TEST_F(ServiceEndToEnd, ANewFileReachesTheDiagramAndItsSize) {
  ASSERT_EQ(program_.run({"-i"}).exitCode, 0);
  ASSERT_TRUE(program_.waitForState("RUNNING"));
  listen();
  const std::uint64_t before = valueOf<filesy::Size>(data_, b_, PropertySchema::vertexSize).get();
  std::ofstream(program_.drive() / "a/b/new.txt") << std::string(100, 'n');
  EXPECT_TRUE(waitFor([&] { return changeTakenIn(); }, 5000ms));
  c_->startUpdateScan();
  ASSERT_EQ(c_->updateScan.wait(10000), 0);
  EXPECT_EQ(valueOf<filesy::Size>(data_, b_, PropertySchema::vertexSize).get(), before + 100);
}

TEST_F(ServiceEndToEnd, ChangesWhileNoGuiListensWaitForTheNextOne) {
  ASSERT_EQ(program_.run({"-i"}).exitCode, 0);
  ASSERT_TRUE(program_.waitForState("RUNNING"));
  std::ofstream(program_.drive() / "a/b/later.txt") << "later";  // just before the stop: still kept
  EXPECT_EQ(program_.run({"-s"}).output, "Service stopped successfully\n");
  EXPECT_NE(readFileText(changeFile()).find("C:\\a\\b\\\r\n"), std::string::npos);
  EXPECT_EQ(program_.run({"-r"}).exitCode, 0);
  ASSERT_TRUE(program_.waitForState("RUNNING"));
  EXPECT_TRUE(startsWithEvent(program_, "Loaded "));
  listen();
  EXPECT_TRUE(waitFor([&] { return changeTakenIn(); }, 5000ms));
}

// SIGTERM, as when the system stops: the shutdown control, the records saved.
TEST_F(ServiceEndToEnd, TermSignalSavesTheRecords) {
  ASSERT_EQ(program_.run({"-i"}).exitCode, 0);
  ASSERT_TRUE(program_.waitForState("RUNNING"));
  std::ofstream(program_.drive() / "a/b/last.txt") << "last";
  ASSERT_EQ(::kill(program_.servicePid(), SIGTERM), 0);
  ASSERT_TRUE(program_.waitForState("STOPPED"));
  EXPECT_TRUE(startsWithEvent(program_, "QkQelService is shutting down"));
  EXPECT_NE(readFileText(changeFile()).find("C:\\a\\b\\\r\n"), std::string::npos);
}

// A kill loses what was not published yet: the next start records each watched drive's root
// with its subtree, so the GUI's next update scan reads the whole drive.
TEST_F(ServiceEndToEnd, AfterAKillTheNextStartMarksEveryWatchedDriveWhole) {
  ASSERT_EQ(program_.run({"-i"}).exitCode, 0);
  ASSERT_TRUE(program_.waitForState("RUNNING"));
  std::ofstream(program_.drive() / "a/b/lost.txt") << "lost";
  const pid_t service = program_.servicePid();
  ASSERT_GT(service, 0);
  ASSERT_EQ(::kill(service, SIGKILL), 0);
  ASSERT_TRUE(waitFor([&] { return ::kill(service, 0) != 0; }, 5000ms));
  EXPECT_EQ(program_.run({"-r"}).exitCode, 0);
  ASSERT_TRUE(program_.waitForState("RUNNING"));
  EXPECT_EQ(program_.run({"-s"}).output, "Service stopped successfully\n");
  std::istringstream file(readFileText(changeFile()));
  std::vector<ChangeFileRecord> records;
  std::string error;
  ASSERT_TRUE(readChangeRecords(file, records, error)) << error;
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().path, L"C:\\");
  EXPECT_EQ(records.front().flag, 1);
  EXPECT_TRUE(startsWithEvent(program_, "The service did not stop cleanly"));
  // A clean stop leaves nothing to mark at the next start.
  EXPECT_EQ(program_.run({"-r"}).exitCode, 0);
  ASSERT_TRUE(program_.waitForState("RUNNING"));
  EXPECT_EQ(program_.run({"-s"}).output, "Service stopped successfully\n");
  int unclean = 0;
  for (const std::string& event : program_.events()) unclean += event.rfind("The service did not stop cleanly", 0) == 0;
  EXPECT_EQ(unclean, 1);
}

}  // namespace
