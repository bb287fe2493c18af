// The programs' own files: read without waiting on what stands under the name, replaced
// durably (the file synced before the rename, the folder after it), temporaries never
// written through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RegularFiles.h"
#include "platform/drives/DriveAssignment.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"
#include "platform/services/ServiceRecord.h"
#include "support/ScopedEnv.h"
#include "support/RootMount.h"
#include "support/TempTree.h"

namespace fs = std::filesystem;

namespace {

// Shared by the tests here and filled by recordDurable; DurableEvents clears it at the start of a
// recording.
std::vector<std::string> durableEvents;

// Stores an event as its kind, a space and the path, the form the expected lists below are written
// in.
void recordDurable(const char* what, const std::string& path) {
  durableEvents.push_back(std::string(what) + " " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records the durable-write events of the scope.
struct DurableEvents {
  // Clears before installing the hook, so events from an earlier test cannot slip into this
  // recording.
  DurableEvents() {
    durableEvents.clear();
    setDurableWriteHookForTests(&recordDurable);
  }
  // Runs even when an ASSERT leaves the test early, so neither the hook nor a simulated sync
  // failure reaches the next test.
  ~DurableEvents() {
    setDurableWriteHookForTests(nullptr);
    setSyncFailureForTests(0);
  }
};

struct OpenCase {
  const char* what;
  // Whether a link under the name may be followed. The same link is opened with true and counts as
  // not regular with false.
  bool followLink;
  RegularFileOpen expected;
};

TEST(RegularFiles, OnlyRegularFilesOpenAndNothingBlocks) {
  TempTree tree;
  tree.file("file", "bytes");
  tree.folder("folder");
  // With no writer, a plain blocking open of this FIFO would never return, so a mistake here shows
  // as a hang.
  ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0600), 0);
  fs::create_symlink(tree / "file", tree / "link");
  fs::create_symlink(tree / "fifo", tree / "fifo-link");
  const OpenCase cases[] = {
      {"file", false, RegularFileOpen::opened},       {"missing", false, RegularFileOpen::missing},
      {"fifo", false, RegularFileOpen::notRegular},   {"fifo", true, RegularFileOpen::notRegular},
      {"folder", true, RegularFileOpen::notRegular},  {"link", false, RegularFileOpen::notRegular},
      {"link", true, RegularFileOpen::opened},        {"fifo-link", true, RegularFileOpen::notRegular},
  };
  for (const OpenCase& c : cases) {
    // Old content must not survive a failed read: it is emptied, so a caller cannot mistake it for
    // the file's bytes.
    std::string content = "old";
    EXPECT_EQ(readRegularFile(tree / c.what, c.followLink, content), c.expected) << c.what << " " << c.followLink;
    EXPECT_EQ(content, c.expected == RegularFileOpen::opened ? "bytes" : "") << c.what;
  }
}

TEST(RegularFiles, ReplacementSyncsTheFileBeforeTheRenameAndTheFolderAfter) {
  TempTree tree;
  tree.file("target", "old");
  const DurableEvents events;
  ASSERT_TRUE(replaceFileDurably(tree / "target", tree / "target.tmp", "new", 0640));
  EXPECT_EQ(readFile(tree / "target"), "new");
  EXPECT_EQ(durableEvents, (std::vector<std::string>{"file " + (tree / "target.tmp"), "rename " + (tree / "target"),
                                                     "folder " + tree.path()}));
  struct stat info {};
  ASSERT_EQ(::stat((tree / "target").c_str(), &info), 0);
  // The mode passed in decides the permissions, not those of the file being replaced.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(RegularFiles, AFailedSyncKeepsTheTargetAndLeavesNoTemporary) {
  TempTree tree;
  tree.file("target", "old");
  const DurableEvents events;
  // The sync comes before the rename, so its failure must leave the old target in place. The errno
  // has to come through the removal of the temporary unchanged.
  setSyncFailureForTests(EIO);
  EXPECT_FALSE(replaceFileDurably(tree / "target", tree / "target.tmp", "new", 0644));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(readFile(tree / "target"), "old");
  // Checks the name without following links, so a dangling link would count as left over too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree / "target.tmp")));
}

// A link planted under the temporary's name is removed, never written through.
TEST(RegularFiles, APlantedLinkAtTheTemporaryNameIsNotFollowed) {
  TempTree tree;
  tree.file("victim", "keep me");
  fs::create_symlink(tree / "victim", tree / "target.tmp");
  ASSERT_TRUE(replaceFileDurably(tree / "target", tree / "target.tmp", "new", 0644));
  EXPECT_EQ(readFile(tree / "victim"), "keep me");
  EXPECT_EQ(readFile(tree / "target"), "new");
}

// The drive assignment and a service's status: a FIFO under the name is not waited on, and
// the files are replaced durably.
TEST(RegularFiles, DriveAssignmentAndServiceStatusNeitherBlockNorSkipTheSyncs) {
  TempTree host;
  // One mounted root gives a map with exactly one entry, which gets the letter C.
  host.file("mountinfo", "27 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
  host.folder("sysroot");
  ASSERT_EQ(::mkfifo((host / "sysroot/drives").c_str(), 0600), 0);
  // Has to be set before the drive map is asked for, or it would be built from the real host's
  // mounts.
  setHostFactRootsForTests({host / "mountinfo", host / "sys", host / "dev"});
  ScopedEnv sysroot("KESTRIX_SYSROOT", (host / "sysroot").c_str());
  {
    const DurableEvents events;
    const std::vector<DriveMapEntry> map = mountTableDriveMap();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].letter, L'C');
    // The assignment is saved over the FIFO. Were the FIFO still there, this read would wait for a
    // writer.
    EXPECT_EQ(readFile(host / "sysroot/drives"), "C=" + rootMountPoint + "\n");
    // A sync, a rename and a folder sync. The first event names the temporary file, whose name is
    // not fixed here.
    ASSERT_EQ(durableEvents.size(), 3u);
    EXPECT_EQ(durableEvents[1], "rename " + (host / "sysroot/drives"));
    EXPECT_EQ(durableEvents[2], "folder " + (host / "sysroot"));
  }
  // Puts the default host roots back before the service half, which does not need them.
  setHostFactRootsForTests({});

  fs::create_directories(fs::path(serviceStatusPath(L"Fifo")).parent_path());
  ASSERT_EQ(::mkfifo(serviceStatusPath(L"Fifo").c_str(), 0600), 0);
  // A status that cannot be read from a regular file gives pid 0 instead of waiting or failing.
  EXPECT_EQ(readStoredStatus(L"Fifo").pid, 0);
  // A second recording, possible because the block above has ended and its destructor has already
  // removed the hook.
  const DurableEvents events;
  StoredStatus stored;
  stored.pid = 42;
  ASSERT_TRUE(writeStoredStatus(L"Fifo", stored));
  EXPECT_EQ(readStoredStatus(L"Fifo").pid, 42);
  ASSERT_EQ(durableEvents.size(), 3u);
  EXPECT_EQ(durableEvents[1], "rename " + serviceStatusPath(L"Fifo"));
}

}  // namespace
