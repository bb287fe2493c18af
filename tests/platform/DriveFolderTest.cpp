/*
 * Checks that Windows-style folder paths open the right host folders under a drive root, and that
 * links and mount points are refused both by the opener and by a directory listing. The fixture
 * builds a temporary tree, points drive C: at it through the environment, and resets the drive map
 * before and after each test. Folders are compared by inode number, so a test proves which folder
 * was reached and not merely that something opened. The later tests rename, remake and mount over
 * the root itself to see how its recorded identity is judged.
 */
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/drives/Paths.h"
#include "platform/files/DriveFolder.h"
#include "platform/files/FindFile.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace {

// Drive C: a folder with a real subtree, a link to it, a link leading out of the drive, a
// file, and a tmpfs mounted on a folder when this process may mount. The openers run with
// openat2 and with the element walk (the parameter).
class DriveFolderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    tree_.file("drive/a/b/inside.txt", "x");
    tree_.file("drive/file.txt", "x");
    tree_.file("outside/secret/s.txt", "x");
    tree_.link("drive/link", tree_ / "drive/a");
    tree_.link("drive/a/out", tree_ / "outside");
    tree_.folder("drive/mnt/under");
    mounted_ = ::mount("none", (tree_ / "drive/mnt").c_str(), "tmpfs", 0, nullptr) == 0;
    // Made after the mount, so this folder lives on the tmpfs, while drive/mnt/under is hidden
    // beneath it.
    if (mounted_) ::mkdir((tree_ / "drive/mnt/onmount").c_str(), 0755);
    env_ = std::make_unique<ScopedEnv>("KESTRIX_DRIVES", ("C=" + (tree_ / "drive")).c_str());
    // The reset follows the environment change, so the map in use afterwards cannot be one built
    // before C: was set.
    resetDriveMapForTests();
    setDriveFolderWalkOnlyForTests(GetParam());
  }
  void TearDown() override {
    // The switch is set through a free function and outlives the fixture, so it is put back for
    // tests that run later.
    setDriveFolderWalkOnlyForTests(false);
    // MNT_DETACH takes the mount out of the tree even if something still holds it open, and this
    // happens before tree_ is destroyed.
    if (mounted_) ::umount2((tree_ / "drive/mnt").c_str(), MNT_DETACH);
    env_.reset();
    resetDriveMapForTests();
  }
  // The inode of the folder opened, or 0 with the error.
  ino_t openedInode(const std::wstring& path, DWORD& error) {
    error = ERROR_SUCCESS;
    const int fd = openDriveFolder(path, error);
    // Zero stands for failure here, so callers must look at error to learn the reason.
    if (fd < 0) return 0;
    struct stat st;
    EXPECT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    return st.st_ino;
  }
  ino_t inodeOf(const std::string& relative) {
    struct stat st;
    // lstat does not follow a final link, so a link would give its own inode and not its target's.
    EXPECT_EQ(::lstat((tree_ / relative).c_str(), &st), 0);
    return st.st_ino;
  }

  TempTree tree_;
  std::unique_ptr<ScopedEnv> env_;
  bool mounted_ = false;
};

struct OpenCase {
  const wchar_t* path;
  const char* opens;  // tree-relative folder opened, or null
  DWORD error;        // when it is not opened
  bool needsMount;
};

TEST_P(DriveFolderTest, OpensRealFoldersOnlyAndNeverLeavesTheDrive) {
  // Parent steps are resolved inside the drive: C:\..\..\a stops at the root and gives drive/a. A
  // file in place of a folder gives ERROR_DIRECTORY, unlike links, mounts and missing names, which
  // give ERROR_PATH_NOT_FOUND.
  const OpenCase cases[] = {
      {L"C:\\", "drive", 0, false},
      {L"C:\\a\\b", "drive/a/b", 0, false},
      {L"c:/a/b/", "drive/a/b", 0, false},
      {L"\\\\?\\C:\\a\\..\\a\\b", "drive/a/b", 0, false},
      {L"C:\\..\\..\\a", "drive/a", 0, false},
      {L"C:\\link", nullptr, ERROR_PATH_NOT_FOUND, false},
      {L"C:\\link\\b", nullptr, ERROR_PATH_NOT_FOUND, false},
      {L"C:\\a\\out\\secret", nullptr, ERROR_PATH_NOT_FOUND, false},
      {L"C:\\missing", nullptr, ERROR_PATH_NOT_FOUND, false},
      {L"C:\\file.txt", nullptr, ERROR_DIRECTORY, false},
      {L"Q:\\a", nullptr, ERROR_PATH_NOT_FOUND, false},
      {L"C:\\mnt", nullptr, ERROR_PATH_NOT_FOUND, true},
      {L"C:\\mnt\\onmount", nullptr, ERROR_PATH_NOT_FOUND, true},
  };
  for (const OpenCase& c : cases) {
    // Without the tmpfs, drive/mnt is an ordinary folder and would not be refused, so these rows
    // mean nothing.
    if (c.needsMount && !mounted_) continue;
    DWORD error = 0;
    const ino_t inode = openedInode(c.path, error);
    if (c.opens != nullptr) {
      EXPECT_EQ(inode, inodeOf(c.opens)) << std::wstring(c.path) << " error " << error;
    } else {
      EXPECT_EQ(inode, 0u) << std::wstring(c.path);
      EXPECT_EQ(error, c.error) << std::wstring(c.path);
    }
  }
  // Skipping comes after the loop, so the other rows have already been checked.
  if (!mounted_) GTEST_SKIP() << "mounting not permitted: the mount point rows were not run";
}

TEST_P(DriveFolderTest, FindFileListsNoFolderReachedThroughALinkOrAMount) {
  WIN32_FIND_DATAW data;
  for (const wchar_t* query : {L"C:\\link\\*.*", L"C:\\a\\out\\*.*", L"C:\\mnt\\*.*"}) {
    if (!mounted_ && std::wstring(query).find(L"mnt") != std::wstring::npos) continue;
    EXPECT_EQ(FindFirstFileExW(query, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0),
              INVALID_HANDLE_VALUE)
        << std::wstring(query);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  }
  // A plain folder must still list; otherwise the refusals above would also pass if every query
  // failed.
  HANDLE listing = FindFirstFileExW(L"C:\\a\\b\\*.*", FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  ASSERT_NE(listing, INVALID_HANDLE_VALUE);
  FindClose(listing);
  if (!mounted_) GTEST_SKIP() << "mounting not permitted: the mount point query was not run";
}

// A chain of folders whose host path is far beyond the kernel's path limit.
TEST_P(DriveFolderTest, OpensFoldersBeyondThePathLengthLimit) {
  const std::string name(200, 'n');
  // The chain is built one level at a time relative to a descriptor, because an absolute path to
  // the deeper levels would be too long for mkdir or open.
  int fd = ::open((tree_ / "drive").c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::wstring path = L"C:";
  for (int level = 0; level < 30; ++level) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY);
    ::close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
    // Each level adds 201 characters, so 30 levels after "C:" give 2 + 30 * 201 = 6032, past the
    // 4096 asserted below. Each name alone, at 200, stays within the usual 255 limit.
    path += L"\\" + std::wstring(name.begin(), name.end());
  }
  struct stat expected;
  ASSERT_EQ(::fstat(fd, &expected), 0);
  ::close(fd);
  ASSERT_GT(path.size(), 4096u);
  DWORD error = 0;
  EXPECT_EQ(openedInode(path, error), expected.st_ino) << error;
}

TEST_P(DriveFolderTest, TheRootIsUnchangedUntilItsFolderIsReplaced) {
  DriveRootIdentity recorded;
  ASSERT_TRUE(readDriveRootIdentity(L"C:\\", recorded));
  EXPECT_TRUE(driveRootUnchanged(L"C:\\", recorded));
  // A blank identity matches whatever root is there, but once the root is gone even a blank one
  // counts as changed.
  EXPECT_TRUE(driveRootUnchanged(L"C:\\", DriveRootIdentity{}));
  // Renaming keeps the old folder and its inode alive, so the folder made below cannot be given
  // the same inode number, and moving the old one back restores the recorded identity.
  ASSERT_EQ(::rename((tree_ / "drive").c_str(), (tree_ / "away").c_str()), 0);
  EXPECT_FALSE(driveRootUnchanged(L"C:\\", recorded));
  EXPECT_FALSE(driveRootUnchanged(L"C:\\", DriveRootIdentity{}));
  tree_.folder("drive");  // made again
  EXPECT_FALSE(driveRootUnchanged(L"C:\\", recorded));
  ASSERT_EQ(::rmdir((tree_ / "drive").c_str()), 0);
  ASSERT_EQ(::rename((tree_ / "away").c_str(), (tree_ / "drive").c_str()), 0);
  EXPECT_TRUE(driveRootUnchanged(L"C:\\", recorded));
}

// The root deleted and made again on its own file system is the drive again; an empty folder
// on another file system (what an unplugged stick leaves: its mount point, here with a tmpfs
// on it) is the drive missing.
TEST_P(DriveFolderTest, TellsARootMadeAgainFromAnUnpluggedOne) {
  DriveRootIdentity recorded;
  ASSERT_TRUE(readDriveRootIdentity(L"C:\\", recorded));
  DriveRootIdentity now;
  EXPECT_EQ(checkDriveRoot(L"C:\\", recorded, now), DriveRootState::same);
  EXPECT_EQ(now.inode, recorded.inode);

  ASSERT_EQ(::rename((tree_ / "drive").c_str(), (tree_ / "away").c_str()), 0);
  EXPECT_EQ(checkDriveRoot(L"C:\\", recorded, now), DriveRootState::missing);

  tree_.folder("drive");
  EXPECT_EQ(checkDriveRoot(L"C:\\", recorded, now), DriveRootState::madeAgain);
  // Same device with a new inode is what separates a remade root from a missing one; now receives
  // the identity of the folder found.
  EXPECT_EQ(now.device, recorded.device);
  EXPECT_EQ(now.inode, inodeOf("drive"));
  EXPECT_NE(now.inode, recorded.inode);
  // A volume that came back under another device number is known by its serial.
  DriveRootIdentity underOtherDevice = recorded;
  underOtherDevice.device = recorded.device + 1;
  // Copied out first because the next call writes to now. A serial of 0 identifies no volume, so
  // the changed device number then makes the drive missing.
  const std::uint32_t serial = now.serial;
  underOtherDevice.serial = serial;
  EXPECT_EQ(checkDriveRoot(L"C:\\", underOtherDevice, now),
            serial != 0 ? DriveRootState::madeAgain : DriveRootState::missing);

  const bool stick = ::mount("none", (tree_ / "drive").c_str(), "tmpfs", 0, nullptr) == 0;
  if (stick) {
    // The tmpfs covers the remade folder, so the same path now reports another device.
    EXPECT_EQ(checkDriveRoot(L"C:\\", recorded, now), DriveRootState::missing);
    EXPECT_NE(now.device, recorded.device);
    ::umount2((tree_ / "drive").c_str(), MNT_DETACH);
  }
  // rmdir needs an empty folder that is not a mount point, so the unmount has to come first.
  ASSERT_EQ(::rmdir((tree_ / "drive").c_str()), 0);
  ASSERT_EQ(::rename((tree_ / "away").c_str(), (tree_ / "drive").c_str()), 0);
  EXPECT_EQ(checkDriveRoot(L"C:\\", recorded, now), DriveRootState::same);
  if (!stick) GTEST_SKIP() << "mounting not permitted; the unplugged stick's mount point was not tried";
}

// false runs each test with openat2 and true with the element walk, which also gives the test
// names their suffix.
INSTANTIATE_TEST_SUITE_P(Openers, DriveFolderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Openat2"; });

}  // namespace
