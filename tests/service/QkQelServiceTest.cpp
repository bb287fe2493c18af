// The service in this process: its start binds the fixture drives to a new engine and starts it,
// its stop stops the engine, which saves the records; status reports go to a recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drives/Paths.h"
#include "service/EngineFixture.h"
#include "service/QkQelService.h"
#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::mutex statesMutex;
std::vector<DWORD> states;

BOOL recordState(SERVICE_STATUS_HANDLE, SERVICE_STATUS* status) {
  std::lock_guard<std::mutex> lock(statesMutex);
  states.push_back(status->dwCurrentState);
  return TRUE;
}

// Whether the engine holds a pending record of the path in slot 0 (its watch thread has taken
// the change in).
bool engineHolds(const std::wstring& path) {
  VolumeSlot& slot = volumeSlots()[0];
  std::lock_guard<std::mutex> lock(slot.mutex);
  for (const ChangeRecord& record : slot.records)
    if (record.path == path) return true;
  return false;
}

class QkQelServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drive_ + "/a/b");
    resetDriveMapForTests();
    std::lock_guard<std::mutex> lock(statesMutex);
    states.clear();
  }
  void TearDown() override { resetDriveMapForTests(); }
  std::vector<DWORD> reported() {
    std::lock_guard<std::mutex> lock(statesMutex);
    return states;
  }
  std::vector<std::string> events() {
    std::vector<std::string> messages;
    std::istringstream in(readFileText(root_.path() + "/sys/eventlog.txt"));
    for (std::string line; std::getline(in, line);) messages.push_back(line.substr(line.rfind('\t') + 1));
    return messages;
  }

  // Whether an event's message begins with the text.
  bool logged(const std::string& prefix) {
    for (const std::string& message : events())
      if (message.rfind(prefix, 0) == 0) return true;
    return false;
  }

  TempDir root_;
  std::string drive_ = root_.path() + "/C";
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", (root_.path() + "/sys").c_str()};
  ScopedEnv drives_{"KESTRIX_DRIVES", ("C=" + drive_).c_str()};
};

TEST_F(QkQelServiceTest, StartRunsTheEngineAndStopSavesItsRecords) {
  fs::create_directories(root_.path() + "/sys");
  {
    QkQelService service(&recordState);
    service.start(0, nullptr);
    ASSERT_NE(service.changeWatch(), nullptr);
    std::ofstream(drive_ + "/a/b/new.txt") << "new";
    // However slow the build, stop only once the change is recorded and the writer thread has
    // opened the shared block (its report would otherwise follow the stop's).
    EXPECT_TRUE(eventually([] { return engineHolds(L"C:\\a\\b\\"); }, std::chrono::minutes(1)));
    EXPECT_TRUE(eventually([&] { return logged("shm.open_or_create"); }, std::chrono::minutes(1)));
    service.stop();
  }
  EXPECT_EQ(reported(), (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOP_PENDING,
                                            SERVICE_STOPPED}));
  const std::vector<std::string> messages = events();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "QkQelService has started"), messages.end());
  EXPECT_EQ(messages.back(), "QkQelService is stopping");
  const std::string saved =
      readFileText(root_.path() + "/sys/ProgramData/Brelvox/Kestrix/Service/disk_C.txt");
  EXPECT_NE(saved.find("C:\\a\\b\\\r\n"), std::string::npos);
}

// No drive can be watched (a network drive only): the engine says so, and the service runs.
TEST_F(QkQelServiceTest, WithoutAWatchableDriveItStillRuns) {
  fs::create_directories(root_.path() + "/sys");
  ScopedEnv remote("KESTRIX_DRIVES", ("N=" + drive_ + ":remote").c_str());
  resetDriveMapForTests();
  QkQelService service(&recordState);
  service.start(0, nullptr);
  service.shutdown();
  EXPECT_EQ(reported(), (std::vector<DWORD>{SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOPPED}));
  EXPECT_EQ(events(), (std::vector<std::string>{"ChangeWatch::start error: unknown CompletionPort",
                                                "QkQelService has started", "QkQelService is shutting down"}));
}

// A KESTRIX_DRIVES entry that gives no drive is written to the event log with why, as a
// warning; the drives that can be used are watched.
TEST_F(QkQelServiceTest, LogsEachUnusedDriveEntry) {
  fs::create_directories(root_.path() + "/sys");
  const std::string missing = root_.path() + "/no such drive";
  ScopedEnv drives("KESTRIX_DRIVES", ("C=" + drive_ + ";E=" + missing).c_str());
  resetDriveMapForTests();
  QkQelService service(&recordState);
  service.start(0, nullptr);
  service.shutdown();
  const std::string line = "KESTRIX_DRIVES entry \"E=" + missing + "\" is not used: the folder " + missing +
                           " does not exist";
  std::istringstream in(readFileText(root_.path() + "/sys/eventlog.txt"));
  int found = 0;
  for (std::string entry; std::getline(in, entry);) {
    if (entry.size() < line.size() || entry.compare(entry.size() - line.size(), line.size(), line) != 0) continue;
    ++found;
    EXPECT_NE(entry.find("\tWARNING\t"), std::string::npos) << entry;
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(volumeList(), (std::vector<std::wstring>{L"C:\\"}));
}

}  // namespace
