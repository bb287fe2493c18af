// The engine over fixture drives: which volumes it watches, what a change on disk records and
// publishes, and what its stop keeps.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "framework/RegKey.h"
#include "service/EngineFixture.h"
#include "service/ServiceSettings.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the engine over fixture drives and checks it from both ends: files made on a drive must
// become folder records in the volume slots, and records must reach the change file that a fake
// GUI reads. Some tests put records or a completion straight into the engine to reach one step
// alone. Watching and writing go on in other threads, so tests wait for a state before they build
// on it. openGui must follow startEngine, because it waits for the event logged once the writer
// has opened the block.
class ChangeWatchEngine : public WatchingEngine {};

TEST_F(ChangeWatchEngine, WatchesLocalDrivesAndUsbSticksOnly) {
  drives_.mapDrives({{'C', "C"}, {'E', "E:removable"}, {'N', "N:remote"}, {'U', "U:removable-usb"}, {'X', "X"}});
  // E, N and U all have their folders, so only the drive type can keep E and N off the list.
  for (const char* folder : {"E", "N", "U"}) drives_.folder(folder);
  // X stays mapped but has no folder behind it, so it must be left out too.
  std::filesystem::remove(drives_.host("X"));
  enumerateVolumes();
  EXPECT_EQ(volumeList(), (std::vector<std::wstring>{L"C:\\", L"U:\\"}));
}

TEST_F(ChangeWatchEngine, WithoutAVolumeNothingStarts) {
  drives_.mapDrives({{'X', "X"}});
  std::filesystem::remove(drives_.host("X"));
  enumerateVolumes();
  ASSERT_TRUE(volumeList().empty());
  ChangeWatch engine(&owner_);
  engine.start();
  EXPECT_EQ(owner_.messages(EVENTLOG_ERROR_TYPE),
            std::vector<std::wstring>{L"ChangeWatch::start error: unknown CompletionPort"});
  // stop must also return when start has failed, and there is no writer result then.
  engine.stop();
  EXPECT_FALSE(engine.writerResult());
}

TEST_F(ChangeWatchEngine, ANewFileReachesTheGuiAsItsFolder) {
  drives_.folder("T/a/b");
  startEngine();
  openGui();
  // Letters are announced only to a GUI that listens, so this comes before the change.
  gui_.listen();
  drives_.file("T/a/b/f.txt", "x");
  std::wstring letters;
  // The condition keeps the letters it received, since asking again after the wait need not return
  // them.
  ASSERT_TRUE(eventually([&] { return !(letters = gui_.letters()).empty(); }, 2s));
  EXPECT_EQ(letters, L"T");
  const std::vector<std::wstring> paths = recordPaths(gui_.consume(dataFolderWide(), L'T'));
  // Looks for the folder among the records and does not demand that it is the only one.
  EXPECT_NE(std::find(paths.begin(), paths.end(), L"T:\\a\\b\\"), paths.end());
}

TEST_F(ChangeWatchEngine, DeepPathsAreCutIgnoredNamesDroppedAndLinksCountAsFiles) {
  drives_.folder("T/1/2/3/4/5/6/7/8");
  drives_.folder("T/$Recycle.Bin/x");
  startEngine();
  ASSERT_TRUE(eventually([&] { return owner_.count(L"shm.open_or_create") > 0; }));
  drives_.file("T/1/2/3/4/5/6/7/8/f.txt");
  drives_.file("T/$Recycle.Bin/x/f.txt");
  drives_.link("T/lnk", drives_.host("T/1"));
  drives_.file("T/1/g.txt");  // the last change: once it is recorded, so are those before it
  ASSERT_TRUE(eventually([&] {
    const auto paths = pending();
    return std::find(paths.begin(), paths.end(), L"T:\\1\\") != paths.end();
  }));
  const auto paths = pending();
  // A link counts as a file: its folder is the root.
  EXPECT_NE(std::find(paths.begin(), paths.end(), L"T:\\"), paths.end());
  // The change below 7\8 is cut to T:\1\2\3\4\5\6 with the subtree flag, which pending() shows as
  // a star. So no record may begin with that folder and a further backslash.
  for (const std::wstring& path : paths) {
    EXPECT_EQ(path.find(L"lnk"), std::wstring::npos);
    EXPECT_EQ(path.find(L"$Recycle.Bin"), std::wstring::npos);
    EXPECT_TRUE(path.find(L"T:\\1\\2\\3\\4\\5\\6\\") != 0 || path == L"T:\\1\\2\\3\\4\\5\\6*") << path;
  }
}

TEST_F(ChangeWatchEngine, LostChangesMarkTheWholeVolume) {
  startEngine();
  ASSERT_TRUE(PostQueuedCompletionStatus(engine_->completionPort(), 0, reinterpret_cast<ULONG_PTR>(&watchSlots()[0]),
                                         nullptr));
  EXPECT_TRUE(eventually([&] { return pending() == std::vector<std::wstring>{L"T:\\*"}; }));
}

// Folders another program made with other modes (a GUI run as root before the service ever
// ran: the data folder 0755, so no other user's GUI could delete a change file) get the modes
// the service needs at its start.
TEST_F(ChangeWatchEngine, ItsFoldersGetTheirModesAtStartWhoeverMadeThem) {
  const std::string shared = sys_ / "sysroot/ProgramData/Brelvox/Shared";
  std::filesystem::create_directories(dataFolder());
  std::filesystem::create_directories(shared);
  ::chmod(dataFolder().c_str(), 0755);
  ::chmod(shared.c_str(), 0700);
  startEngine();
  // The modes are set while the engine starts, so the folders are looked at only after the writer
  // has opened the block.
  ASSERT_TRUE(eventually([&] { return owner_.count(L"shm.open_or_create") > 0; }));
  struct stat info {};
  ASSERT_EQ(::stat(dataFolder().c_str(), &info), 0);
  // The mask 07777 takes in the sticky, setuid and setgid bits, so 01777 would fail here as well.
  EXPECT_EQ(info.st_mode & 07777, 0777u);
  ASSERT_EQ(::stat(shared.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST_F(ChangeWatchEngine, StopWithoutAGuiSavesEveryRecordAndTheSettings) {
  startEngine();
  openGui();
  writeServiceSettings(gui_.memory(), 7, true, nullptr);
  // No GUI listens, so these records are still pending when the stop comes and it must save them
  // itself.
  for (const wchar_t* path : {L"T:\\a", L"T:\\b\\", L"T:\\c"}) addChange(volumeSlots()[0], path, 100, false);
  const auto begun = Clock::now();
  engine_->stop();
  EXPECT_LT(Clock::now() - begun, 1500ms);
  EXPECT_EQ(engine_->writerResult(), 0);
  EXPECT_EQ(engine_->watchResult(), 0);
  EXPECT_EQ(recordPaths(gui_.consume(dataFolderWide(), L'T')),
            (std::vector<std::wstring>{L"T:\\a", L"T:\\b\\", L"T:\\c"}));
  long polling = 0, verbose = 0;
  const auto key = openServiceKey();
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->QueryValue("PollingFrequency", &polling));
  EXPECT_TRUE(key->QueryValue("Verbose", &verbose));
  EXPECT_EQ(polling, 7);
  EXPECT_EQ(verbose, 1);
  EXPECT_FALSE(readServiceStatus(gui_.memory()).serviceRunning);
  // A second stop must do nothing more, which shows in the event count staying the same.
  const std::size_t events = owner_.events().size();
  engine_->stop();
  EXPECT_EQ(owner_.events().size(), events);
}

TEST_F(ChangeWatchEngine, StopKeepsAPublishedFileTheGuiHasNotTaken) {
  startEngine();
  openGui();
  gui_.listen();
  addChange(volumeSlots()[0], L"T:\\a", 100, false);
  ASSERT_TRUE(eventually([&] { return gui_.letters() == L"T"; }));
  // The file with T:\a is published but not yet read. The stop must add T:\b to it and not replace
  // it.
  addChange(volumeSlots()[0], L"T:\\b", 100, false);
  engine_->stop();
  EXPECT_EQ(recordPaths(gui_.consume(dataFolderWide(), L'T')), (std::vector<std::wstring>{L"T:\\a", L"T:\\b"}));
}

// The stop comes while the watch thread rests after taking in the first change: the second,
// already queued by the kernel, is still saved.
TEST_F(ChangeWatchEngine, AChangeMadeJustBeforeTheStopIsSaved) {
  drives_.folder("T/a");
  drives_.folder("T/b");
  startEngine();
  openGui();
  drives_.file("T/a/first.txt");
  const auto seen = [&](const wchar_t* path) {
    const auto paths = pending();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  };
  // Polls with yield and not with eventually, whose 10 ms sleeps could outlast the watch thread's
  // rest and let the second change be taken in before the stop.
  const auto until = Clock::now() + 3s;
  while (!seen(L"T:\\a\\") && Clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(seen(L"T:\\a\\"));
  drives_.file("T/b/second.txt");
  engine_->stop();
  const std::vector<std::wstring> saved = recordPaths(gui_.consume(dataFolderWide(), L'T'));
  EXPECT_NE(std::find(saved.begin(), saved.end(), L"T:\\b\\"), saved.end()) << ::testing::PrintToString(saved);
}

TEST_F(ChangeWatchEngine, StopDoesNotWaitForALockAnotherProcessHolds) {
  startEngine();
  openGui();
  addChange(volumeSlots()[0], L"T:\\a", 100, false);
  const std::string block = sys_ / "sysroot/ProgramData/Brelvox/Shared/Brelvox.QEL";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    // Holds the block's lock as a live process would, until killed.
    const int fd = ::open(block.c_str(), O_RDWR);
    // The zeroed fields make the range start at byte 0, so l_len 4 covers bytes 0 to 3. They also
    // leave l_pid at 0, which F_OFD locks require.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_len = 4;
    ::fcntl(fd, F_OFD_SETLKW, &lock);
    const std::uint32_t held = 1;
    ::pwrite(fd, &held, sizeof held, 0);
    ::write(ready[1], "x", 1);
    // The child must not return into the test code, so it sleeps here until the parent kills it.
    for (;;) ::pause();
  }
  char byte = 0;
  // Blocks until the child has written its byte, which it does after asking for the lock, so that
  // the stop meets a held lock.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto begun = Clock::now();
  engine_->stop();
  EXPECT_LT(Clock::now() - begun, 2s);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // The record is saved to the change file even though the block's lock could not be had.
  EXPECT_EQ(recordPaths(gui_.consume(dataFolderWide(), L'T')), std::vector<std::wstring>{L"T:\\a"});
}

}  // namespace
