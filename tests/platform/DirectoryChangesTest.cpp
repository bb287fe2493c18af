#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/changes/DirectoryChanges.h"
#include "platform/changes/DirectoryHandle.h"
#include "platform/changes/DirectoryWatch.h"
#include "platform/changes/FanotifyGroup.h"
#include "platform/changes/FanotifyWatcher.h"
#include "platform/changes/SubtreeWatcher.h"
#include "platform/drives/Paths.h"
#include "platform/files/Files.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace {

struct Change {
  DWORD action;  // 0: a completion of 0 bytes (changes lost)
  std::wstring name;
  ULONG_PTR key;
  bool operator==(const Change& other) const {
    return action == other.action && name == other.name && key == other.key;
  }
};

void PrintTo(const Change& change, std::ostream* out) {
  *out << "{" << change.action << ", " << wideNameToHost(change.name) << ", key " << change.key << "}";
}

// One watched folder: its handle, the read's buffer and OVERLAPPED.
struct Watch {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ULONG_PTR key = 0;
  DWORD length = 4096;
  alignas(DWORD) BYTE buffer[64 * 1024];
  OVERLAPPED overlapped{};
};

// Drives on folders of a temporary tree, a temporary system root, one port, and the changes read
// from it. Every completion's record chain is checked as it is read.
class ChangeReader {
 protected:
  ChangeReader() { resetDriveMapForTests(); }
  ~ChangeReader() {
    for (auto& watch : watches_) CloseHandle(watch->handle);
    if (port_) CloseHandle(port_);
    for (auto mount = mounts_.rbegin(); mount != mounts_.rend(); ++mount) ::umount2(mount->c_str(), MNT_DETACH);
    DirectoryWatch::chooseBackEnd(ChangeBackEnd::Automatic);
    resetDriveMapForTests();
  }

  // Puts the tree on a file system of its own when this process may mount one, so that fanotify,
  // which watches a whole file system, sees no other program's changes (they could overflow its
  // queue while a test is not reading).
  void usePrivateFileSystem() {
    if (!mount("kestrix-test", tree_.path(), "tmpfs", 0, "size=64m"))
      std::printf("tmpfs not allowed here: %s (the shared one is used)\n", std::strerror(errno));
  }
  // Mounts as mount(2) does; unmounted at the end of the test.
  bool mount(const char* source, const std::string& target, const char* type, unsigned long flags,
             const char* options) {
    if (::mount(source, target.c_str(), type, flags, options) != 0) return false;
    mounts_.push_back(target);
    return true;
  }

  void useDrives(const std::string& map) {
    drives_.reset();  // restores the value before it first
    drives_ = std::make_unique<ScopedEnv>("KESTRIX_DRIVES", map.c_str());
    resetDriveMapForTests();
  }

  // Opens host folder for overlapped use, binds it to the port with key and issues the first read.
  Watch& watch(const std::string& folder, ULONG_PTR key, DWORD length = 4096) {
    if (!port_) port_ = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
    auto watch = std::make_unique<Watch>();
    watch->key = key;
    watch->length = length;
    watch->handle = CreateFileW(toWindowsPath(folder).c_str(), FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_NE(watch->handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateIoCompletionPort(watch->handle, port_, key, 0), port_);
    watches_.push_back(std::move(watch));
    read(*watches_.back());
    return *watches_.back();
  }

  void read(Watch& watch) {
    EXPECT_TRUE(ReadDirectoryChangesW(watch.handle, watch.buffer, watch.length, TRUE, 0x1B, nullptr, &watch.overlapped,
                                      nullptr))
        << GetLastError();
  }

  // Reads completions until done holds for the changes read so far or 5 s have passed.
  const std::vector<Change>& readUntil(const std::function<bool(const std::vector<Change>&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done(changes_) && std::chrono::steady_clock::now() < deadline) readOnce(100);
    return changes_;
  }
  const std::vector<Change>& readUntilNamed(const std::wstring& name) {
    return readUntil([&](const std::vector<Change>& changes) { return has(changes, FILE_ACTION_ADDED, name); });
  }

  // Waits up to ms for one completion, records it and issues the read again.
  void readOnce(DWORD ms) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    if (!GetQueuedCompletionStatus(port_, &bytes, &key, &overlapped, ms)) {
      ASSERT_EQ(overlapped, nullptr) << GetLastError();
      return;
    }
    Watch* watch = nullptr;
    for (auto& candidate : watches_)
      if (&candidate->overlapped == overlapped) watch = candidate.get();
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(watch->key, key);
    ASSERT_EQ(overlapped->InternalHigh, bytes);
    if (bytes == 0) changes_.push_back(Change{0, std::wstring(), key});
    for (DWORD at = 0; at < bytes;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch->buffer + at);
      const DWORD size = 12 + info->FileNameLength;
      ASSERT_LE(at + size, bytes);
      ASSERT_EQ(info->FileNameLength % sizeof(WCHAR), 0u);
      changes_.push_back(Change{info->Action, std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR)), key});
      if (!info->NextEntryOffset) {
        ASSERT_EQ(at + size, bytes);  // the last record ends the completion
        break;
      }
      ASSERT_EQ(info->NextEntryOffset % 4, 0u);
      ASSERT_GE(info->NextEntryOffset, size);
      at += info->NextEntryOffset;
    }
    read(*watch);
  }

  static bool has(const std::vector<Change>& changes, DWORD action, const std::wstring& name) {
    for (const Change& change : changes)
      if (change.action == action && change.name == name) return true;
    return false;
  }
  static size_t lostCount(const std::vector<Change>& changes) {
    size_t count = 0;
    for (const Change& change : changes) count += change.action == 0;
    return count;
  }

  TempTree tree_;
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", (tree_ / "c/sys").c_str()};
  std::unique_ptr<ScopedEnv> drives_;
  HANDLE port_ = nullptr;
  std::vector<std::unique_ptr<Watch>> watches_;
  std::vector<Change> changes_;
  std::vector<std::string> mounts_;
};

struct Inotify {
  static constexpr ChangeBackEnd backEnd = ChangeBackEnd::Inotify;
};
struct Fanotify {
  static constexpr ChangeBackEnd backEnd = ChangeBackEnd::Fanotify;
};

// The contract both back ends keep, on drive C: over tree/c.
template <class BackEnd>
class DirectoryChanges : public ::testing::Test, protected ChangeReader {
 protected:
  void SetUp() override {
    usePrivateFileSystem();
    tree_.folder("c/sys");
    useDrives("C=" + tree_ / "c");
    if (BackEnd::backEnd == ChangeBackEnd::Fanotify) {
      const std::string reason = FanotifyWatcher::unavailableReason(tree_ / "c");
      if (!reason.empty()) GTEST_SKIP() << "fanotify cannot watch here: " << reason;
    }
    DirectoryWatch::chooseBackEnd(BackEnd::backEnd);
  }
  std::string c(const std::string& relative) const { return tree_ / ("c/" + relative); }
};

using BackEnds = ::testing::Types<Inotify, Fanotify>;
TYPED_TEST_SUITE(DirectoryChanges, BackEnds);

// Zero waits take in what the kernel has already queued, also right after a drain, when the
// back end rests (changes that trickle in are read in batches).
TYPED_TEST(DirectoryChanges, AZeroWaitTakesInWhatTheKernelHasQueued) {
  this->watch(this->c(""), 1);
  this->tree_.file("c/first.txt", "1");
  ASSERT_TRUE(this->has(this->readUntilNamed(L"first.txt"), FILE_ACTION_ADDED, L"first.txt"));
  this->tree_.file("c/second.txt", "2");
  for (std::size_t before = 0; before != this->changes_.size();) {
    before = this->changes_.size();
    this->readOnce(0);
  }
  EXPECT_TRUE(this->has(this->changes_, FILE_ACTION_ADDED, L"second.txt"));
}

TYPED_TEST(DirectoryChanges, ATreeIsCreatedWrittenRenamedAndDeleted) {
  Watch& watch = this->watch(this->c(""), 7);
  EXPECT_STREQ(directoryChangesBackEnd(watch.handle),
               TypeParam::backEnd == ChangeBackEnd::Fanotify ? "fanotify" : "inotify");
  this->tree_.file("c/a/b/f.txt");
  auto& changes = this->readUntil([](const std::vector<Change>& all) {
    return ChangeReader::has(all, FILE_ACTION_ADDED, L"a\\b\\f.txt") &&
           ChangeReader::has(all, FILE_ACTION_MODIFIED, L"a\\b");
  });
  for (const Change& expected : {Change{FILE_ACTION_ADDED, L"a", 7}, Change{FILE_ACTION_ADDED, L"a\\b", 7},
                                 Change{FILE_ACTION_ADDED, L"a\\b\\f.txt", 7}, Change{FILE_ACTION_MODIFIED, L"a", 7},
                                 Change{FILE_ACTION_MODIFIED, L"a\\b", 7}})
    EXPECT_TRUE(this->has(changes, expected.action, expected.name)) << wideNameToHost(expected.name);
  EXPECT_FALSE(this->has(changes, FILE_ACTION_MODIFIED, L""));  // never the watched folder itself

  this->tree_.file("c/a/b/f.txt", "more");
  EXPECT_TRUE(this->has(this->readUntil([](const std::vector<Change>& all) {
    return ChangeReader::has(all, FILE_ACTION_MODIFIED, L"a\\b\\f.txt");
  }),
                        FILE_ACTION_MODIFIED, L"a\\b\\f.txt"));

  std::filesystem::rename(this->c("a/b/f.txt"), this->c("a/g.txt"));
  this->readUntil(
      [](const std::vector<Change>& all) { return ChangeReader::has(all, FILE_ACTION_RENAMED_NEW_NAME, L"a\\g.txt"); });
  auto old = std::find(changes.begin(), changes.end(), Change{FILE_ACTION_RENAMED_OLD_NAME, L"a\\b\\f.txt", 7});
  ASSERT_NE(old, changes.end());
  EXPECT_TRUE(std::find(old, changes.end(), Change{FILE_ACTION_RENAMED_NEW_NAME, L"a\\g.txt", 7}) != changes.end());

  const size_t before = changes.size();
  std::filesystem::remove_all(this->c("a"));
  this->readUntil([](const std::vector<Change>& all) { return ChangeReader::has(all, FILE_ACTION_REMOVED, L"a"); });
  const std::vector<Change> deleted(changes.begin() + before, changes.end());
  for (const Change& expected : {Change{FILE_ACTION_REMOVED, L"a\\g.txt", 7}, Change{FILE_ACTION_REMOVED, L"a\\b", 7},
                                 Change{FILE_ACTION_REMOVED, L"a", 7}, Change{FILE_ACTION_MODIFIED, L"a", 7}})
    EXPECT_TRUE(this->has(deleted, expected.action, expected.name)) << wideNameToHost(expected.name);
  EXPECT_EQ(this->lostCount(changes), 0u);
}

TYPED_TEST(DirectoryChanges, ChangesInARenamedFolderCarryItsNewName) {
  this->tree_.folder("c/a/b");
  this->watch(this->c(""), 1);
  std::filesystem::rename(this->c("a"), this->c("z"));
  this->tree_.file("c/z/b/new.txt");
  auto& changes = this->readUntilNamed(L"z\\b\\new.txt");
  EXPECT_TRUE(this->has(changes, FILE_ACTION_RENAMED_OLD_NAME, L"a"));
  EXPECT_TRUE(this->has(changes, FILE_ACTION_RENAMED_NEW_NAME, L"z"));
  EXPECT_TRUE(this->has(changes, FILE_ACTION_ADDED, L"z\\b\\new.txt"));
  EXPECT_FALSE(this->has(changes, FILE_ACTION_ADDED, L"a\\b\\new.txt"));
}

TYPED_TEST(DirectoryChanges, AFolderMovedOutIsNoLongerWatchedAndOneMovedInIs) {
  this->tree_.folder("c/leaving/sub");
  this->tree_.folder("arriving/sub");
  this->watch(this->c(""), 1);
  std::filesystem::rename(this->c("leaving"), this->tree_ / "left");
  std::filesystem::rename(this->tree_ / "arriving", this->c("arrived"));
  this->tree_.file("left/sub/unseen.txt");
  this->tree_.file("c/arrived/sub/seen.txt");
  auto& changes = this->readUntilNamed(L"arrived\\sub\\seen.txt");
  EXPECT_TRUE(this->has(changes, FILE_ACTION_REMOVED, L"leaving"));
  EXPECT_TRUE(this->has(changes, FILE_ACTION_ADDED, L"arrived"));
  for (const Change& change : changes) EXPECT_EQ(change.name.find(L"unseen"), std::wstring::npos);
}

// A tree that existed before the watch and is deleted before its changes are read: fanotify
// names its folders from the deletions themselves.
TYPED_TEST(DirectoryChanges, ATreeDeletedBeforeItsChangesAreReadIsNamed) {
  this->tree_.file("c/old/deep/er/f.txt");
  this->watch(this->c(""), 1);
  std::filesystem::remove_all(this->c("old"));
  auto& changes = this->readUntil(
      [](const std::vector<Change>& all) { return ChangeReader::has(all, FILE_ACTION_REMOVED, L"old"); });
  EXPECT_TRUE(this->has(changes, FILE_ACTION_REMOVED, L"old\\deep\\er\\f.txt"));
  EXPECT_TRUE(this->has(changes, FILE_ACTION_REMOVED, L"old\\deep\\er"));
  EXPECT_EQ(this->lostCount(changes), 0u);
}

TYPED_TEST(DirectoryChanges, AFolderAndAFileInItCreatedBackToBackAreBothReported) {
  this->watch(this->c(""), 1);
  ASSERT_EQ(::mkdir(this->c("x").c_str(), 0755), 0);
  this->tree_.file("c/x/y.txt");
  auto& changes = this->readUntilNamed(L"x\\y.txt");
  EXPECT_TRUE(this->has(changes, FILE_ACTION_ADDED, L"x"));
  EXPECT_TRUE(this->has(changes, FILE_ACTION_ADDED, L"x\\y.txt"));
}

TYPED_TEST(DirectoryChanges, OddNamesArriveInMappedForm) {
  this->watch(this->c(""), 1);
  const std::vector<std::string> names = {"bad\xff", "back\\slash", "new\nline", "caf\xc3\xa9"};
  for (const std::string& name : names) this->tree_.file("c/" + name);
  for (const std::string& name : names)
    EXPECT_TRUE(this->has(this->readUntilNamed(hostNameToWide(name)), FILE_ACTION_ADDED, hostNameToWide(name))) << name;
}

TYPED_TEST(DirectoryChanges, EachDriveCompletesWithItsOwnKey) {
  this->tree_.folder("d");
  this->useDrives("C=" + this->tree_ / "c" + ";D=" + this->tree_ / "d");
  this->watch(this->c(""), 1);
  this->watch(this->tree_ / "d", 2);
  this->tree_.file("c/on-c");
  this->tree_.file("d/on-d");
  auto& changes = this->readUntil([](const std::vector<Change>& all) {
    return ChangeReader::has(all, FILE_ACTION_ADDED, L"on-c") && ChangeReader::has(all, FILE_ACTION_ADDED, L"on-d");
  });
  EXPECT_TRUE(std::find(changes.begin(), changes.end(), Change{FILE_ACTION_ADDED, L"on-c", 1}) != changes.end());
  EXPECT_TRUE(std::find(changes.begin(), changes.end(), Change{FILE_ACTION_ADDED, L"on-d", 2}) != changes.end());
  EXPECT_FALSE(this->has(changes, FILE_ACTION_ADDED, L"d\\on-d"));
}

// Nothing inside a nested drive, behind a link, through a bind mount or inside the system root
// reaches the drive's handle; a change at the top marks the end of the test's changes.
TYPED_TEST(DirectoryChanges, ChangesOutsideTheDriveAreNotReported) {
  this->tree_.folder("c/inner");
  this->tree_.folder("outside");
  this->tree_.folder("bound");
  this->tree_.folder("c/mnt");
  this->tree_.link("c/link", this->tree_ / "outside");
  this->useDrives("C=" + this->tree_ / "c" + ";E=" + this->tree_ / "c/inner");
  const bool mounted = this->mount((this->tree_ / "bound").c_str(), this->c("mnt"), nullptr, MS_BIND, nullptr);
  const std::string notMounted = mounted ? "" : std::strerror(errno);
  this->watch(this->c(""), 1);
  this->tree_.file("c/inner/in-e");
  this->tree_.file("outside/behind-link");
  this->tree_.file("c/sys/in-sysroot");
  if (mounted) this->tree_.file("c/mnt/through-mount");
  this->tree_.file("c/mark");
  auto& changes = this->readUntilNamed(L"mark");
  EXPECT_TRUE(this->has(changes, FILE_ACTION_ADDED, L"mark"));
  for (const Change& change : changes)
    for (const wchar_t* prefix : {L"inner\\", L"link\\", L"sys\\", L"mnt\\"})
      EXPECT_NE(change.name.rfind(prefix, 0), 0u) << wideNameToHost(change.name);
  if (!mounted) GTEST_SKIP() << "mounting not permitted (" << notMounted << "): the bind mount case was not run";
}

TYPED_TEST(DirectoryChanges, ABurstOverTheBoundIsOneLossThenChangesResume) {
  const HANDLE folder = this->watch(this->c(""), 1).handle;
  handleObjectAs<DirectoryHandle>(folder)->watch()->setPendingBound(256);
  for (int i = 0; i < 40; ++i) this->tree_.file("c/burst" + std::to_string(i));
  auto& changes = this->readUntil([](const std::vector<Change>& all) { return ChangeReader::lostCount(all) > 0; });
  this->tree_.file("c/after");
  this->readUntilNamed(L"after");
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(this->lostCount(changes), 1u);
  EXPECT_EQ(changes.back(), (Change{FILE_ACTION_ADDED, L"after", 1}));
}

TYPED_TEST(DirectoryChanges, PendingChangesReachASmallBufferInOrderAcrossReads) {
  this->watch(this->c(""), 1);
  std::vector<std::wstring> expected;
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d", i);
    this->tree_.file(std::string("c/") + name);
    expected.push_back(hostNameToWide(name));
  }
  auto& changes = this->readUntil([](const std::vector<Change>& all) { return all.size() >= 1000; });
  std::vector<std::wstring> names;
  for (const Change& change : changes) {
    EXPECT_EQ(change.action, DWORD(FILE_ACTION_ADDED));
    names.push_back(change.name);
  }
  EXPECT_EQ(names, expected);
}

// The fanotify back end's one group per file system, on a tree whose file system it watches.
class DirectoryChangesFanotify : public ::testing::Test, protected ChangeReader {
 protected:
  void SetUp() override {
    usePrivateFileSystem();
    tree_.folder("c/sys");
    tree_.folder("d");
    useDrives("C=" + tree_ / "c" + ";D=" + tree_ / "d");
    const std::string reason = FanotifyWatcher::unavailableReason(tree_ / "c");
    if (!reason.empty()) GTEST_SKIP() << "fanotify cannot watch here: " << reason;
    DirectoryWatch::chooseBackEnd(ChangeBackEnd::Fanotify);
  }
  // The group the watches of the tree's file system share reads a few events at a time, one
  // read a round, so that a deleted tree's events are named over many rounds and its top's
  // deletion comes last.
  void readInSmallRounds() {
    const int folder = ::open((tree_ / "c").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::shared_ptr<FanotifyGroup> group = FanotifyGroup::of(folder);
    ::close(folder);
    ASSERT_NE(group, nullptr);
    std::lock_guard<std::mutex> lock(group->mutex());
    group->setReadSizes(1024, 8);
  }
  // A tree of levels folders, each with files, below tree/path.
  void deepTree(const std::string& path, int levels, int files) {
    std::string folder = path;
    for (int level = 0; level < levels; ++level) {
      folder += "/l" + std::to_string(level);
      for (int i = 0; i < files; ++i) tree_.file(folder + "/f" + std::to_string(i));
    }
  }
  static bool outsideDrive(const Change& change) {
    for (const wchar_t* name : {L"outside", L"deep", L"churn", L"l0"})
      if (change.name.find(name) != std::wstring::npos) return true;
    return false;
  }
};

TEST_F(DirectoryChangesFanotify, TwoDrivesOnOneFileSystemShareOneGroupAndGetTheirOwnChanges) {
  const size_t before = FanotifyGroup::liveCount();
  watch(tree_ / "c", 1);
  watch(tree_ / "d", 2);
  EXPECT_EQ(FanotifyGroup::liveCount(), before + 1);
  tree_.file("c/sub/on-c");
  tree_.file("d/sub/on-d");
  readUntil([](const std::vector<Change>& all) {
    return has(all, FILE_ACTION_ADDED, L"sub\\on-c") && has(all, FILE_ACTION_ADDED, L"sub\\on-d");
  });
  for (const Change& change : changes_) {
    const bool onC = change.name.find(L"on-c") != std::wstring::npos, onD = change.name.find(L"on-d") != std::wstring::npos;
    if (onC || onD) {
      EXPECT_EQ(change.key, onC ? 1u : 2u) << wideNameToHost(change.name);
    }
  }
  EXPECT_EQ(lostCount(changes_), 0u);
}

// A clean-up outside every drive (a deep tree deleted, files made and deleted one by one) on
// the drives' file system: no drive hears of it, not even as a loss.
TEST_F(DirectoryChangesFanotify, AFloodOutsideTheDrivesMarksNoDrive) {
  deepTree("outside/deep", 6, 10);
  tree_.folder("outside/churn");
  watch(tree_ / "c", 1);
  watch(tree_ / "d", 2);
  readInSmallRounds();
  std::filesystem::remove_all(tree_ / "outside/deep");
  for (int i = 0; i < 300; ++i) {
    const std::string file = tree_ / ("outside/churn/f" + std::to_string(i % 10));
    tree_.file("outside/churn/f" + std::to_string(i % 10), "x");
    std::filesystem::remove(file);
  }
  tree_.file("c/mark");
  tree_.file("d/mark");
  readUntil([](const std::vector<Change>& all) {
    return std::count(all.begin(), all.end(), Change{FILE_ACTION_ADDED, L"mark", 1}) +
               std::count(all.begin(), all.end(), Change{FILE_ACTION_ADDED, L"mark", 2}) ==
           2;
  });
  EXPECT_TRUE(has(changes_, FILE_ACTION_ADDED, L"mark"));
  EXPECT_EQ(lostCount(changes_), 0u);
  for (const Change& change : changes_) EXPECT_FALSE(outsideDrive(change)) << wideNameToHost(change.name);
}

// A tree deleted before its events are read, its top's deletion read rounds after the events
// inside it: those events mark their folders, named from the nearest known folder, not the
// whole drive.
TEST_F(DirectoryChangesFanotify, ADeepDeleteMarksTheNearestKnownFolder) {
  deepTree("c/old", 6, 10);
  watch(tree_ / "c", 1);
  readInSmallRounds();
  std::filesystem::remove_all(tree_ / "c/old");
  readUntil([](const std::vector<Change>& all) { return has(all, FILE_ACTION_REMOVED, L"old"); });
  EXPECT_EQ(lostCount(changes_), 0u);
  const std::wstring deepest = L"old\\l0\\l1\\l2\\l3\\l4\\l5";
  EXPECT_TRUE(has(changes_, FILE_ACTION_MODIFIED, deepest) || has(changes_, FILE_ACTION_REMOVED, deepest + L"\\f0"));
  for (const Change& change : changes_) EXPECT_EQ(change.name.rfind(L"old", 0), 0u) << wideNameToHost(change.name);
}

// The inotify back end's own losses.
class DirectoryChangesInotify : public ::testing::Test, protected ChangeReader {
 protected:
  void SetUp() override {
    tree_.folder("c/sys");
    useDrives("C=" + tree_ / "c");
    DirectoryWatch::chooseBackEnd(ChangeBackEnd::Inotify);
  }
  void TearDown() override { SubtreeWatcher::failWatchesNamedForTests(""); }
};

TEST_F(DirectoryChangesInotify, AFolderThatCannotBeWatchedIsOneLoss) {
  SubtreeWatcher::failWatchesNamedForTests("full");
  watch(tree_ / "c", 1);
  tree_.folder("c/full");
  readUntil([](const std::vector<Change>& all) { return ChangeReader::lostCount(all) > 0; });
  tree_.file("c/after");
  readUntilNamed(L"after");
  EXPECT_EQ(lostCount(changes_), 1u);
  ASSERT_FALSE(changes_.empty());
  EXPECT_EQ(changes_.back(), (Change{FILE_ACTION_ADDED, L"after", 1}));
}

TEST_F(DirectoryChangesInotify, ARecordLargerThanTheBufferIsOneLoss) {
  watch(tree_ / "c", 1, 40);  // room for a name of 7 characters
  tree_.file("c/a-long-name");
  readUntil([](const std::vector<Change>& all) { return ChangeReader::lostCount(all) > 0; });
  tree_.file("c/short");
  readUntilNamed(L"short");
  EXPECT_EQ(changes_, (std::vector<Change>{{0, L"", 1}, {FILE_ACTION_ADDED, L"short", 1}}));
}

// The inotify watcher on its own, its changes taken as they are drained.
class SubtreeWatcherAlone : public ::testing::Test, protected ChangeSink {
 protected:
  void SetUp() override {
    tree_.folder("root/old");
    rootFd_ = ::open((tree_ / "root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(rootFd_, 0);
    watcher_ = SubtreeWatcher::open(rootFd_, WatchScope{}, *this);
    ASSERT_TRUE(watcher_);
  }
  void TearDown() override { ::close(rootFd_); }
  void changed(ChangeKind, std::string_view path, bool) override { paths_.emplace_back(path); }
  void lost() override { ++losses_; }
  bool reported(const std::string& path) const { return std::find(paths_.begin(), paths_.end(), path) != paths_.end(); }

  TempTree tree_;
  int rootFd_ = -1;
  std::unique_ptr<SubtreeWatcher> watcher_;
  std::vector<std::string> paths_;
  int losses_ = 0;
};

// Events lost in an overflow include the folders made meanwhile: the tree is walked again and
// those folders are watched from then on.
TEST_F(SubtreeWatcherAlone, AfterAnOverflowFoldersMadeMeanwhileAreWatched) {
  long limit = 0;
  if (FILE* in = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(in, "%ld", &limit) != 1) limit = 0;
    std::fclose(in);
  }
  if (limit <= 0 || limit > 200000) GTEST_SKIP() << "the queue holds " << limit << " events";
  for (long i = 0; i <= limit; ++i) tree_.file("root/old/f" + std::to_string(i));
  tree_.folder("root/new/deeper");
  watcher_->drain(*this);
  EXPECT_GE(losses_, 1);
  paths_.clear();
  tree_.file("root/new/deeper/x");
  watcher_->drain(*this);
  EXPECT_TRUE(reported("new/deeper/x"));
}

// The watched folder deleted and made again, before or after its removal is drained: a loss,
// and the new folder and its subfolders are watched.
TEST_F(SubtreeWatcherAlone, AReplacedRootIsWatchedAgain) {
  for (const bool madeBeforeDrain : {true, false}) {
    SCOPED_TRACE(madeBeforeDrain ? "made again before the drain" : "made again after it");
    losses_ = 0;
    std::filesystem::remove_all(tree_ / "root");
    if (madeBeforeDrain) tree_.folder("root/sub");
    watcher_->drain(*this);
    EXPECT_GE(losses_, 1);
    if (!madeBeforeDrain) {
      tree_.folder("root/sub");
      watcher_->drain(*this);
    }
    paths_.clear();
    tree_.file("root/sub/x");
    watcher_->drain(*this);
    EXPECT_TRUE(reported("sub/x"));
  }
}

TEST(DirectoryChangesCalls, MisusesFailWithTheirErrors) {
  TempTree tree;
  DirectoryWatch::chooseBackEnd(ChangeBackEnd::Inotify);  // no other program's changes can complete the read
  ScopedEnv drives("KESTRIX_DRIVES", ("C=" + tree.path()).c_str());
  resetDriveMapForTests();
  const std::wstring folder = toWindowsPath(tree.path());
  tree.file("kept.txt", "content");
  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS}) {  // a file is refused, and left as it was
    EXPECT_EQ(CreateFileW((folder + L"\\kept.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                          FILE_FLAG_OVERLAPPED, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  }
  EXPECT_EQ(std::filesystem::file_size(tree / "kept.txt"), 7u);
  HANDLE plain =
      CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  HANDLE overlapped = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE);
  ASSERT_NE(overlapped, INVALID_HANDLE_VALUE);
  alignas(DWORD) BYTE buffer[256];
  OVERLAPPED ov{};
  struct Case {
    HANDLE handle;
    void* buffer;
    DWORD filter;
    OVERLAPPED* overlapped;
    DWORD error;
  } cases[] = {
      {plain, buffer, 0x1B, &ov, ERROR_NOT_SUPPORTED},           // not opened for overlapped use
      {overlapped, buffer, 0x1B, nullptr, ERROR_NOT_SUPPORTED},  // no OVERLAPPED
      {overlapped, buffer, 0, &ov, ERROR_INVALID_PARAMETER},     // empty filter
      {overlapped, buffer + 1, 0x1B, &ov, ERROR_NOACCESS},       // misaligned buffer
      {overlapped, buffer, 0x1B, &ov, ERROR_INVALID_PARAMETER},  // no completion port yet
      {INVALID_HANDLE_VALUE, buffer, 0x1B, &ov, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ReadDirectoryChangesW(c.handle, c.buffer, 128, TRUE, c.filter, nullptr, c.overlapped, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
  }
  HANDLE port = CreateIoCompletionPort(overlapped, nullptr, 5, 0);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(CreateIoCompletionPort(overlapped, port, 6, 0), nullptr);  // bound already
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateIoCompletionPort(plain, port, 6, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(ReadDirectoryChangesW(overlapped, buffer, 256, TRUE, 0x1B, nullptr, &ov, nullptr));
  EXPECT_FALSE(ReadDirectoryChangesW(overlapped, buffer, 256, TRUE, 0x1B, nullptr, &ov, nullptr));  // one at a time
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Closing the folder ends its pending read as aborted.
  EXPECT_TRUE(CloseHandle(overlapped));
  DWORD bytes = 1;
  ULONG_PTR key = 0;
  OVERLAPPED* done = nullptr;
  EXPECT_FALSE(GetQueuedCompletionStatus(port, &bytes, &key, &done, 1000));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(done, &ov);
  EXPECT_EQ(key, 5u);
  EXPECT_EQ(bytes, 0u);
  EXPECT_TRUE(CloseHandle(plain));
  EXPECT_TRUE(CloseHandle(port));
  DirectoryWatch::chooseBackEnd(ChangeBackEnd::Automatic);
  resetDriveMapForTests();
}

TEST(CompletionPort, AQuitPacketWakesAnEndlessWait) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
  ASSERT_NE(port, nullptr);
  BOOL result = FALSE;
  ULONG_PTR key = 1;
  OVERLAPPED* overlapped = reinterpret_cast<OVERLAPPED*>(1);
  std::thread waiter([&] {
    DWORD bytes = 1;
    result = GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, INFINITE);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // most likely waiting by now; a post before is taken too
  EXPECT_TRUE(PostQueuedCompletionStatus(port, 0, 0, nullptr));
  waiter.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(overlapped, nullptr);
  EXPECT_TRUE(CloseHandle(port));
}

TEST(CompletionPort, AWaitTimesOut) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = reinterpret_cast<OVERLAPPED*>(1);
  for (DWORD ms : {DWORD(0), DWORD(30)}) {
    EXPECT_FALSE(GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, ms));
    EXPECT_EQ(GetLastError(), WAIT_TIMEOUT);
    EXPECT_EQ(overlapped, nullptr);
  }
  EXPECT_TRUE(CloseHandle(port));
}

TEST(CompletionPort, ClosingThePortWakesItsWaiters) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
  DWORD errors[2] = {0, 0};
  std::vector<std::thread> waiters;
  for (DWORD& error : errors)
    waiters.emplace_back([&error, port] {
      DWORD bytes = 0;
      ULONG_PTR key = 0;
      OVERLAPPED* overlapped = nullptr;
      if (!GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, INFINITE)) error = GetLastError();
    });
  // Time that must pass: the waiters are inside the port's wait when it closes (no marker).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(CloseHandle(port));
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(errors[0], ERROR_ABANDONED_WAIT_0);
  EXPECT_EQ(errors[1], ERROR_ABANDONED_WAIT_0);
}

}  // namespace
