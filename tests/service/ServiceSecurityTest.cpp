// The installed service against what other accounts can do: the block every GUI may write,
// tampered with while the service runs, and a link planted in a writable ProgramData.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "ServiceProgram.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Field offsets of the block.
constexpr off_t guiListening = 5;
constexpr off_t pollingFrequency = 6;
constexpr off_t changedDriveCount = 12;
constexpr off_t changedDrives = 14;
constexpr off_t ignoreListChanged = 66;
constexpr off_t ignoreList = 68;
constexpr std::size_t ignoreListUnits = 5122;

template <class T>
void put(int fd, off_t offset, T value) {
  ASSERT_EQ(::pwrite(fd, &value, sizeof value, offset), static_cast<ssize_t>(sizeof value));
}

// Holds the block's lock for as long as the descriptor stays open, as a GUI that hangs would.
void holdLock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 4;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  put<std::uint32_t>(fd, 0, 1);
}

struct Tamper {
  const char* what;
  std::function<void(int fd)> apply;
};

class BlockTampering : public ::testing::TestWithParam<Tamper> {};

TEST_P(BlockTampering, TheServiceStopsWithItsRecordsSaved) {
  const ServiceProgram program;
  fs::create_directories(program.drive() / "a/b");
  ASSERT_EQ(program.run({"-i"}).exitCode, 0);
  ASSERT_TRUE(program.waitForState("RUNNING"));
  int fd = -1;  // the writer thread makes the block soon after the service runs
  for (int i = 0; i < 250 && fd < 0; ++i) {
    fd = ::open(program.blockFile().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(20ms);
  }
  ASSERT_GE(fd, 0);
  put<std::uint8_t>(fd, guiListening, 1);
  GetParam().apply(fd);
  std::ofstream(program.drive() / "a/b/new.txt") << "new";
  std::this_thread::sleep_for(1500ms);  // three writer ticks with the damaged block: still running, reported once
  EXPECT_EQ(program.state(), "RUNNING");

  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(program.run({"-s"}).output, "Service stopped successfully\n");
  EXPECT_LT(std::chrono::steady_clock::now() - before, 15s);  // well inside the 30 s a stuck stop takes
  ::close(fd);
  EXPECT_NE(readFileText((program.changeFolder() / "disk_C.txt").string()).find("C:\\a\\b\\\r\n"), std::string::npos);
  std::map<std::string, int> events;
  for (const std::string& event : program.events()) ++events[event];
  for (const auto& [event, count] : events) EXPECT_LE(count, 2) << event;  // reported once per run, not per tick
  const std::string hive = readFileText((program.systemRoot() / "registry.reg").string());
  EXPECT_EQ(hive.find("\"PollingFrequency\"=dword:ffff"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Service, BlockTampering,
    ::testing::Values(Tamper{"truncated", [](int fd) { ASSERT_EQ(::ftruncate(fd, 0), 0); }},
                      Tamper{"count_300", [](int fd) { put<std::int16_t>(fd, changedDriveCount, 300); }},
                      Tamper{"letters_at",
                             [](int fd) {
                               put<std::int16_t>(fd, changedDriveCount, 2);
                               put<char16_t>(fd, changedDrives, u'@');
                               put<char16_t>(fd, changedDrives + 2, u'@');
                             }},
                      Tamper{"negative_period", [](int fd) { put<std::int16_t>(fd, pollingFrequency, -5); }},
                      Tamper{"list_without_end",
                             [](int fd) {
                               const std::u16string units(ignoreListUnits, u'a');
                               ASSERT_EQ(::pwrite(fd, units.data(), units.size() * 2, ignoreList),
                                         static_cast<ssize_t>(units.size() * 2));
                               put<std::uint8_t>(fd, ignoreListChanged, 1);
                             }},
                      Tamper{"lock_held", [](int fd) { holdLock(fd); }}),
    [](const ::testing::TestParamInfo<Tamper>& info) { return std::string(info.param.what); });

struct Planted {
  const char* what;
  const char* event;  // the one event about it
  bool rootOnly;
  std::function<void(const fs::path& name, const fs::path& outside)> plant;
};

class PlantedChangeFile : public ::testing::TestWithParam<Planted> {};

// Planted under the change file's name while the service runs: nothing outside is written, the
// stop does not hang, and the service says so once.
TEST_P(PlantedChangeFile, IsNeitherFollowedNorRead) {
  if (GetParam().rootOnly && ::geteuid() != 0) GTEST_SKIP() << "needs root to plant another account's file";
  const ServiceProgram program;
  fs::create_directories(program.drive() / "a/b");
  const fs::path outside = program.root() / "outside.txt";
  std::ofstream(outside) << "outside";
  ASSERT_EQ(program.run({"-i"}).exitCode, 0);
  ASSERT_TRUE(program.waitForState("RUNNING"));
  const fs::path name = program.changeFolder() / "disk_C.txt";
  GetParam().plant(name, outside);
  std::ofstream(program.drive() / "a/b/new.txt") << "new";
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(program.run({"-s"}).output, "Service stopped successfully\n");
  EXPECT_LT(std::chrono::steady_clock::now() - before, 15s);  // well inside the 30 s a stuck stop takes
  EXPECT_EQ(readFileText(outside.string()), "outside");
  const std::string log = readFileText((program.systemRoot() / "eventlog.txt").string());
  const std::size_t first = log.find(GetParam().event);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(GetParam().event, first + 1), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::lstat(name.c_str(), &info), 0);
  if (S_ISDIR(info.st_mode)) return;
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_nlink, 1u);
  const std::string saved = readFileText(name.string());
  EXPECT_NE(saved.find("C:\\a\\b\\\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("planted"), std::string::npos);  // never read
}

const char* const removed = "Removed an item that was not the service's change file";

INSTANTIATE_TEST_SUITE_P(
    Service, PlantedChangeFile,
    ::testing::Values(
        Planted{"link", removed, false, [](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside, name); }},
        Planted{"fifo", removed, false, [](const fs::path& name, const fs::path&) { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); }},
        Planted{"hard_link", removed, false,
                [](const fs::path& name, const fs::path& outside) { fs::create_hard_link(outside, name); }},
        Planted{"foreign_file", removed, true,
                [](const fs::path& name, const fs::path&) {
                  std::ofstream(name) << "C:\\planted\r\n0\r\n0\r\n";
                  ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
                }},
        Planted{"folder", "A folder has the name of the change file", false,
                [](const fs::path& name, const fs::path&) { fs::create_directory(name); }}),
    [](const ::testing::TestParamInfo<Planted>& info) { return std::string(info.param.what); });

// A Brelvox planted as a link in a ProgramData that others may write is not followed: nothing is
// written through it, and the service, which could deliver nothing, does not start and says why.
TEST(ServiceFolders, APlantedLinkIsNotFollowed) {
  const ServiceProgram program;
  const TempDir outside;
  fs::create_directories(program.systemRoot() / "ProgramData");
  fs::permissions(program.systemRoot() / "ProgramData", fs::perms::all);
  fs::create_directory_symlink(outside.path(), program.systemRoot() / "ProgramData/Brelvox");
  const std::string failed = "Failed to create " + (program.systemRoot() / "ProgramData/Brelvox/Shared").string() +
                             ": " + (program.systemRoot() / "ProgramData").string() + ": other accounts can write it\n";
  EXPECT_EQ(program.run({"-i"}).output, failed + "QkQelService is installed.\n");
  ASSERT_TRUE(program.waitForState("STOPPED"));
  std::ofstream(program.drive() / "new.txt") << "new";
  EXPECT_EQ(program.run({"-s"}).output, failed + "Service is already stopped.\n");  // every run says so
  EXPECT_TRUE(fs::is_empty(outside.path()));
  const std::vector<std::string> events = program.events();
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& event) {
                            return event.rfind("QkQelService cannot start: its shared folder cannot be used: ", 0) == 0;
                          }),
            1);
}

}  // namespace
