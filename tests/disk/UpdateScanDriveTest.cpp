// Update scans that meet a folder replaced by a link or a mount, a drive that is unplugged,
// and a folder that stays unreadable.
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "UpdateScanFixture.h"

namespace {

std::set<std::wstring> pathsOf(const std::map<std::wstring, qk::Vertex*>& byPath) {
  std::set<std::wstring> paths;
  for (const auto& entry : byPath) paths.insert(entry.first);
  return paths;
}

// Drive C: on the folder "drive" of the tree, so the drive's folder itself can go away.
class DriveFolderScanTest : public UpdateScanTest {
 protected:
  DriveFolderScanTest() { driveFolder_ = "drive"; }
  void TearDown() override {
    if (mounted_) ::umount2(host(L"a").c_str(), MNT_DETACH);
    UpdateScanTest::TearDown();
  }
  // Marks the folders of the tree below "a" and the root not up to date.
  void markRootAndA() {
    for (const wchar_t* path : {L"", L"a", L"a\\b"}) mark(path);
  }
  bool mounted_ = false;
};

struct Replacement {
  const char* name;
  bool mount;
};

class ReplacedFolderTest : public DriveFolderScanTest, public ::testing::WithParamInterface<Replacement> {};

// "a" becomes a link to a tree outside the drive, or a tmpfs is mounted on it: a rescan of
// "a" finds it gone, and nothing of the other tree enters the graph.
TEST_P(ReplacedFolderTest, RescanTakesNothingFromBeyondAndDropsTheFolder) {
  drives_.file("elsewhere/stranger/s", std::string(1000, 's'));
  if (GetParam().mount) {
    mounted_ = ::mount("none", host(L"a").c_str(), "tmpfs", 0, nullptr) == 0;
    if (!mounted_) GTEST_SKIP() << "mounting not permitted";
    drives_.file("drive/a/stranger/s", std::string(1000, 's'));
  } else {
    std::filesystem::remove_all(host(L"a"));
    drives_.link("drive/a", drives_.host("elsewhere"));
  }
  qk::Vertex* a = mark(L"a");
  scanAndWait();
  EXPECT_FALSE(c_->graph->containsVertex(a));
  const auto byPath = verticesByPath(data_, *c_);
  for (const auto& [path, folder] : byPath) EXPECT_EQ(path.find(L"stranger"), std::wstring::npos);
  EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, c_->rootVertex, PropertySchema::vertexSubtreeSize).get(),
            bytesBelow(host(L"")) - (GetParam().mount ? 1000u : 0u));
}

INSTANTIATE_TEST_SUITE_P(LinkAndMount, ReplacedFolderTest,
                         ::testing::Values(Replacement{"Link", false}, Replacement{"Mount", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Unplugging {
  const char* name;
  bool leaveMountPoint;  // what an unmounted stick leaves: an empty folder on another file system
};

class UnpluggedDriveTest : public DriveFolderScanTest, public ::testing::WithParamInterface<Unplugging> {
 protected:
  void TearDown() override {
    if (stickMount_) ::umount2(host(L"").c_str(), MNT_DETACH);
    DriveFolderScanTest::TearDown();
  }
  bool stickMount_ = false;
};

TEST_P(UnpluggedDriveTest, KeepsItsFoldersUntilItReturns) {
  const auto before = pathsOf(verticesByPath(data_, *c_));
  markRootAndA();
  std::filesystem::rename(host(L""), drives_.host("away"));
  if (GetParam().leaveMountPoint) {
    drives_.folder("drive");
    stickMount_ = ::mount("none", host(L"").c_str(), "tmpfs", 0, nullptr) == 0;
    if (!stickMount_) {
      std::filesystem::remove(host(L""));
      std::filesystem::rename(drives_.host("away"), host(L""));
      GTEST_SKIP() << "mounting not permitted: the mount point of an unplugged stick cannot be made";
    }
  }
  scanAndWait();
  EXPECT_EQ(pathsOf(verticesByPath(data_, *c_)), before);
  EXPECT_FALSE(upToDate(c_->rootVertex));
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is not available"), 1u);
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is up-to-date"), 0u);

  if (stickMount_) stickMount_ = ::umount2(host(L"").c_str(), MNT_DETACH) != 0;
  if (GetParam().leaveMountPoint) std::filesystem::remove(host(L""));
  std::filesystem::rename(drives_.host("away"), host(L""));
  scanAndWait();
  scanAndWait();
  EXPECT_EQ(pathsOf(verticesByPath(data_, *c_)), before);
  EXPECT_TRUE(upToDate(c_->rootVertex));
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is not available"), 1u);
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is up-to-date"), 1u);
}

INSTANTIATE_TEST_SUITE_P(RenamedAwayOrEmptied, UnpluggedDriveTest,
                         ::testing::Values(Unplugging{"RenamedAway", false}, Unplugging{"MountPointLeft", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RootRemaking {
  const char* name;
  bool rescanDisk;  // only the root marked, as "Rescan Disk" marks it before its run; else nothing
};

class RootMadeAgainTest : public DriveFolderScanTest, public ::testing::WithParamInterface<RootRemaking> {};

// The drive's folder deleted and made again on its own file system with other contents: the
// next run (after a change reported, or a rescan) reads it whole; what is gone leaves.
TEST_P(RootMadeAgainTest, IsReadWholeAsTheDrive) {
  // The new folder is made while the old one still exists, so it cannot get its inode.
  std::filesystem::rename(host(L""), drives_.host("old-drive"));
  drives_.file("drive/a/a1", std::string(6, 'a'));
  drives_.file("drive/fresh/z/z1", std::string(11, 'z'));
  std::filesystem::remove_all(drives_.host("old-drive"));
  if (GetParam().rescanDisk) {
    mark(L"");
  } else {
    mark(L"a");
  }
  scanAndWait();
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is not available"), 0u);
  EXPECT_EQ(pathsOf(verticesByPath(data_, *c_)), (std::set<std::wstring>{L"", L"a", L"fresh", L"fresh\\z"}));
  for (const auto& [path, folder] : verticesByPath(data_, *c_)) EXPECT_TRUE(upToDate(folder)) << path;
  EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, c_->rootVertex, PropertySchema::vertexSubtreeSize).get(), 17u);
  DriveRootIdentity now;
  ASSERT_TRUE(readDriveRootIdentity(L"C:\\", now));
  EXPECT_EQ(c_->rootIdentity.inode, now.inode);
}

INSTANTIATE_TEST_SUITE_P(ReportedOrRescanned, RootMadeAgainTest,
                         ::testing::Values(RootRemaking{"ChangeInAFolder", false}, RootRemaking{"RescanDisk", true}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string driveHostForHook;

TEST_F(DriveFolderScanTest, DriveLostDuringAScanKeepsItsFolders) {
  const auto before = pathsOf(verticesByPath(data_, *c_));
  mark(L"a");
  mark(L"old");
  driveHostForHook = host(L"");
  FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
    if (search == L"C:\\a\\*.*" || search == L"C:\\old\\*.*")
      ::rename(driveHostForHook.c_str(), (driveHostForHook + "-away").c_str());
    return 0;
  });
  scanAndWait();
  FolderScan::setReadFaultHookForTests(nullptr);
  EXPECT_EQ(pathsOf(verticesByPath(data_, *c_)), before);
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is not available"), 1u);
  std::filesystem::rename(driveHostForHook + "-away", driveHostForHook);
}

std::atomic<int> deniedListings{0};

// A folder that stays unreadable is tried once; the drive then counts as up to date.
TEST_F(UpdateScanTest, RefusedFolderIsNotRetriedUntilAskedFor) {
  qk::Vertex* a = mark(L"a");
  deniedListings = 0;
  FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
    if (search != L"C:\\a\\*.*") return 0;
    ++deniedListings;
    return ERROR_ACCESS_DENIED;
  });
  scanAndWait();
  const int tried = deniedListings.load();
  EXPECT_GT(tried, 0);
  for (int scan = 2; scan <= 3; ++scan) {
    panel_.clear();
    scanAndWait();
    EXPECT_EQ(panel_.events(), std::vector<std::wstring>{L"finished"}) << "scan " << scan;
  }
  EXPECT_EQ(deniedListings.load(), tried);
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is up-to-date"), 2u);
  EXPECT_FALSE(upToDate(a));

  c_->updateScan.retryDenied(a->id());
  scanAndWait();
  EXPECT_GT(deniedListings.load(), tried);
  c_->updateScan.retryAllDenied();
  FolderScan::setReadFaultHookForTests(nullptr);
  scanAndWait();
  EXPECT_TRUE(upToDate(a));
}

}  // namespace
