/*
 * Runs the find-file calls against real folders on the host and compares the results with statx,
 * with expected sets of names and with expected last-error codes. Most tests share a fixture that
 * builds one tree and then points the drive map at it; the pattern and name tables build a small
 * tree for each case. Tests that need only the result use one helper that opens, drains and closes
 * a find handle and returns a map from name to find data. Tests of handle lifetime, descriptor
 * ownership and access rights make the calls themselves, because they need the handle or a
 * separate process.
 */
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/TempTree.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/base/Sync.h"
#include "platform/drives/Paths.h"
#include "platform/files/Files.h"
#include "platform/files/FileTime.h"
#include "platform/files/FindFile.h"
#include "support/ScopedEnv.h"

namespace {

using Listing = std::map<std::wstring, WIN32_FIND_DATAW>;

// Lists a host folder through find-file; error receives the last error of a failed first call.
Listing list(const std::string& hostFolder, const std::wstring& pattern = L"*.*", DWORD flags = 0,
             FINDEX_SEARCH_OPS op = FindExSearchNameMatch, DWORD* error = nullptr) {
  // The map sorts by name, so callers do not depend on the order in which the host returns
  // entries; a name reported twice counts once.
  Listing listing;
  WIN32_FIND_DATAW data;
  const std::wstring query = toWindowsPath(hostFolder) + L"\\" + pattern;
  HANDLE h = FindFirstFileExW(query.c_str(), FindExInfoBasic, &data, op, nullptr, flags);
  // Read straight after the call, before another call can change it. Success stores ERROR_SUCCESS
  // instead of whatever an earlier call left behind.
  if (error) *error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (h == INVALID_HANDLE_VALUE) return listing;
  // The first call has already delivered an entry, so it is stored before the next one is asked
  // for.
  do listing[data.cFileName] = data;
  while (FindNextFileW(h, &data));
  // The loop ends on any failure, so the code is what tells a normal end from a read error. It is
  // checked before FindClose, which may set its own.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return listing;
}

// Joins the two 32-bit halves. The high half is widened before the shift, since shifting a 32-bit
// value by 32 is undefined. The 5 GiB sparse file has high 1 and low 0x40000000, which gives
// 0x140000000.
ULONGLONG sizeOf(const WIN32_FIND_DATAW& data) {
  return (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

ULONGLONG ticks(const statx_timestamp& t) { return fileTimeValue(fileTimeFromUnix(t.tv_sec, t.tv_nsec)); }

// The folder every find-file test lists: files, folders, a dot-file, a link to a folder, a
// FIFO, a sparse file and a folder that is another drive's root (X:), plus a bind mount when
// this process may mount. It lies one level down in the test's own folder, so its ".." entry
// is that folder too, not the shared temporary folder that other programs change meanwhile.
class FindFileFixture : public ::testing::Test {
 protected:
  // The order matters: the tree must exist before the drive variable names it, the drive map is
  // reset after the variable changes, and the mount needs its target folder.
  void SetUp() override {
    tree_.file("in/plain.txt", "hello");
    tree_.file("in/.hidden", "x");
    tree_.file("in/sub/inner.txt", "inner");
    tree_.folder("in/otherdrive");
    tree_.folder("in/bindpoint");
    tree_.link("in/link", "sub");
    ASSERT_EQ(::mkfifo((tree_ / "in/fifo").c_str(), 0644), 0);
    // Mode 0444 gives the file no write permission, which the read-only attribute check relies on.
    // The mode applies to later opens, so this descriptor can still set the length.
    const int fd = ::open((tree_ / "in/sparse").c_str(), O_CREAT | O_WRONLY, 0444);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data. 5 GiB does not fit in 32 bits, so the high size word
    // has to be right too.
    ASSERT_EQ(::ftruncate(fd, 5LL << 30), 0);
    ::close(fd);
    // C: covers the whole tree and X: a folder inside it, so in/otherdrive is both a folder below
    // C: and a drive root.
    drives_ = std::make_unique<ScopedEnv>("KESTRIX_DRIVES", ("C=" + tree_.path() + ";X=" + tree_ / "in/otherdrive").c_str());
    resetDriveMapForTests();
    // Mounting needs privileges, so failure is no error here; the result decides the teardown and
    // which attributes are expected of bindpoint.
    mounted_ = ::mount(root().c_str(), (tree_ / "in/bindpoint").c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  // Unmounts first, because a folder cannot be removed while something is mounted on it. The
  // variable is then dropped before the drive map is reset, the same order as in SetUp.
  void TearDown() override {
    if (mounted_) ::umount2((tree_ / "in/bindpoint").c_str(), MNT_DETACH);
    drives_.reset();
    resetDriveMapForTests();
  }

  std::string root() const { return tree_ / "in"; }

  TempTree tree_;
  std::unique_ptr<ScopedEnv> drives_;
  // Starts false so that TearDown, which also runs when SetUp stops at a failed assertion, does
  // not unmount what was never mounted.
  bool mounted_ = false;
};

TEST_F(FindFileFixture, ListsEveryEntryWithAttributesSizesAndTimes) {
  const Listing listing = list(root());
  const std::set<std::wstring> expected = {L".",    L"..",     L"plain.txt",  L".hidden",  L"sub",
                                           L"link", L"fifo",   L"sparse",     L"otherdrive", L"bindpoint"};
  std::set<std::wstring> names;
  for (const auto& [name, data] : listing) names.insert(name);
  EXPECT_EQ(names, expected);

  for (const auto& [name, data] : listing) {
    // Narrowing character by character loses nothing here, as the fixture's names are plain ASCII.
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY);
    struct statx sx;
    const std::string path = root() + "/" + wideNameToHost(name);
    // Not following links makes statx describe the link itself, so "link" is expected without the
    // directory attribute although its target is a folder.
    ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_ALL, &sx), 0);
    const bool regular = S_ISREG(sx.stx_mode);
    // Folders, links and the FIFO must report size 0, even where the host gives another number:
    // the link's own size is 3, the length of "sub".
    EXPECT_EQ(sizeOf(data), regular ? sx.stx_size : 0u);
    EXPECT_EQ(fileTimeValue(data.ftLastWriteTime), ticks(sx.stx_mtime));
    EXPECT_EQ(fileTimeValue(data.ftLastAccessTime), ticks(sx.stx_atime));
    // Not every file system records a birth time. The mask tells whether it was filled in;
    // otherwise the creation time must equal the last write time.
    EXPECT_EQ(fileTimeValue(data.ftCreationTime), ticks((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
    EXPECT_EQ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, S_ISDIR(sx.stx_mode));
    // "." and ".." start with a dot as well, but must not be marked hidden.
    EXPECT_EQ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0, name == L".hidden");
    // Three kinds of entry lead elsewhere: a symbolic link, another drive's root and a mount
    // point. bindpoint is an ordinary folder when the mount failed.
    const bool reparse = name == L"link" || name == L"otherdrive" || (name == L"bindpoint" && mounted_);
    EXPECT_EQ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, reparse);
    EXPECT_EQ((data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0, regular);
  }
  EXPECT_EQ(sizeOf(listing.at(L"sparse")), 5ULL << 30);
  EXPECT_TRUE(listing.at(L"sparse").dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(listing.at(L"plain.txt").dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  // dwReserved0 holds the reparse tag when the reparse attribute is set; it separates a link from
  // a folder where another drive begins.
  EXPECT_EQ(listing.at(L"link").dwReserved0, IO_REPARSE_TAG_SYMLINK);
  EXPECT_EQ(listing.at(L"otherdrive").dwReserved0, IO_REPARSE_TAG_MOUNT_POINT);
  // Comes last so that the other entries are checked either way; the skip only reports that
  // bindpoint was tested as a plain folder.
  if (!mounted_) GTEST_SKIP() << "mounting not permitted: the bind mount row was not run";
}

// The folder can be reached below C: too, but as the root of X: it must list like a drive root:
// with one file in it, exactly one entry.
TEST_F(FindFileFixture, DriveRootHasNoDotEntries) {
  tree_.file("in/otherdrive/a");
  const Listing listing = list(tree_ / "in/otherdrive");
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing.begin()->first, L"a");
}

// The attribute loop alone would pass on an empty listing, so "sub" must be present as well.
TEST_F(FindFileFixture, LimitToDirectoriesListsFoldersOnly) {
  const Listing listing = list(root(), L"*", 0, FindExSearchLimitToDirectories);
  for (const auto& [name, data] : listing) EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(listing.count(L"sub"), 1u);
  EXPECT_EQ(listing.count(L"plain.txt"), 0u);
}

// The pattern is an exact name, so the first call delivers the only match. Running off the end
// leaves the handle open and the error repeatable; only after FindClose does the code become
// ERROR_INVALID_HANDLE.
TEST_F(FindFileFixture, NextAfterTheEndKeepsFailing) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((toWindowsPath(root()) + L"\\plain.txt").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, L"plain.txt");
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Only live find handles are taken: closed ones, other objects' handles and addresses that
// were never handles are refused without being looked into.
TEST_F(FindFileFixture, NextRefusesWhatIsNotALiveListing) {
  WIN32_FIND_DATAW data;
  HANDLE closed = FindFirstFileW((toWindowsPath(root()) + L"\\*.*").c_str(), &data);
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  FindListing heldPastClose(closed);  // holds the listing itself, yet reads no more once closed
  ASSERT_TRUE(FindClose(closed));
  // Cleared so that the code read below must come from this call and not from an earlier one.
  SetLastError(0);
  EXPECT_FALSE(heldPastClose.next(&data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  int never = 0;
  // Covers a closed find handle, a live handle of another kind, the address of a local variable,
  // null and the invalid value, each through FindNextFileW and through FindListing.
  for (HANDLE bad : {closed, event, HANDLE(&never), HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    SetLastError(0);
    EXPECT_FALSE(FindNextFileW(bad, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(FindListing(bad).next(&data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // The refused FindClose must leave the event alone, which the successful CloseHandle then shows.
  EXPECT_FALSE(FindClose(event));
  EXPECT_TRUE(CloseHandle(event));
}

// A listing from a folder descriptor that leaves out "." and "..": the same entries otherwise,
// and an empty folder has nothing to match.
TEST_F(FindFileFixture, FolderListingWithoutDotEntries) {
  // Taken from the listing by path, so both ways of listing are held to the same names. The empty
  // folder made afterwards lies below "sub" and does not change them.
  std::set<std::wstring> expected;
  for (const auto& [name, data] : list(root()))
    if (name != L"." && name != L"..") expected.insert(name);
  tree_.folder("in/sub/empty");
  for (const char* folder : {"in", "in/sub/empty"}) {
    SCOPED_TRACE(folder);
    WIN32_FIND_DATAW data;
    const int fd = ::open((tree_ / folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Without FIND_IN_FOLDER_KEEP_DESCRIPTOR the listing takes over the descriptor, so this test
    // does not close it.
    HANDLE h = FindFirstFileInFolderW(fd, L"*.*", &data, FindExSearchNameMatch, FIND_IN_FOLDER_NO_DOT_ENTRIES);
    std::set<std::wstring> names;
    // Expected for the empty folder only. If "in" failed here, names would stay empty and the
    // comparison below would report it.
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    } else {
      do names.insert(data.cFileName);
      while (FindNextFileW(h, &data));
      EXPECT_TRUE(FindClose(h));
    }
    EXPECT_EQ(names, std::string(folder) == "in" ? expected : std::set<std::wstring>{});
  }
}

// A listing told to keep its descriptor leaves it open and usable, whether the listing
// found entries or not.
TEST_F(FindFileFixture, FolderListingKeepsTheDescriptorWhenAsked) {
  tree_.folder("in/sub/empty");
  for (const char* folder : {"in", "in/sub/empty"}) {
    SCOPED_TRACE(folder);
    WIN32_FIND_DATAW data;
    const int fd = ::open((tree_ / folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    HANDLE h = FindFirstFileInFolderW(fd, L"*.*", &data, FindExSearchNameMatch,
                                      FIND_IN_FOLDER_NO_DOT_ENTRIES | FIND_IN_FOLDER_KEEP_DESCRIPTOR);
    if (h != INVALID_HANDLE_VALUE) {
      while (FindNextFileW(h, &data)) {
      }
      EXPECT_TRUE(FindClose(h));
    }
    struct stat kept, named;
    // fstat shows that the number is still open, and the equal inode that it still refers to this
    // folder and was not closed and reused. The final close succeeds only if nobody closed it
    // before.
    ASSERT_EQ(::fstat(fd, &kept), 0);
    ASSERT_EQ(::stat((tree_ / folder).c_str(), &named), 0);
    EXPECT_EQ(kept.st_ino, named.st_ino);
    EXPECT_EQ(::close(fd), 0);
  }
}

// Scans list folders on many threads at once.
TEST_F(FindFileFixture, ConcurrentListingsAgree) {
  const size_t expected = list(root()).size();
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      // 8 threads make 50 listings each, 400 in all, switching between two patterns that both
      // match every name. The counter is atomic because all threads may raise it.
      for (int i = 0; i < 50; ++i)
        if (list(root(), i % 2 ? L"*.*" : L"*").size() != expected) ++mismatches;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// One failing first call: where it looks, what it looks for and the last error it must leave.
struct FailureCase {
  const char* folder;   // below the fixture
  const wchar_t* pattern;
  DWORD error;
};

class FindFileFailure : public FindFileFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FindFileFailure, FailsWithTheWindowsError) {
  DWORD error = 0;
  EXPECT_TRUE(list(root() + "/" + GetParam().folder, GetParam().pattern, 0, FindExSearchNameMatch, &error).empty());
  EXPECT_EQ(error, GetParam().error);
}

// A missing folder, at whatever depth, is a path error; a file used as a folder is
// ERROR_DIRECTORY; an existing folder without a match is ERROR_FILE_NOT_FOUND.
INSTANTIATE_TEST_SUITE_P(Errors, FindFileFailure,
                         ::testing::Values(FailureCase{"missing", L"*.*", ERROR_PATH_NOT_FOUND},
                                           FailureCase{"missing/deeper", L"*", ERROR_PATH_NOT_FOUND},
                                           FailureCase{"plain.txt", L"*", ERROR_DIRECTORY},
                                           FailureCase{"sub", L"nothing*", ERROR_FILE_NOT_FOUND}));

// A folder the caller may not read: the check runs in a child that gives up root first.
TEST_F(FindFileFixture, UnreadableFolderIsAccessDenied) {
  tree_.folder("in/closed");
  ASSERT_EQ(::chmod((tree_ / "in/closed").c_str(), 0), 0);
  // The child must be able to pass through both parent folders after changing user, or the denial
  // could come from them instead of from "closed".
  ASSERT_EQ(::chmod(tree_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(root().c_str(), 0755), 0);
  const std::wstring query = toWindowsPath(tree_ / "in/closed") + L"\\*.*";
  const pid_t child = ::fork();
  if (child == 0) {
    // Root bypasses permission bits, so the child becomes an ordinary user first. Exit status 100
    // means that this failed, 99 that the listing succeeded, and any other value is the last
    // error; ERROR_ACCESS_DENIED is 5 and fits the 8 bits of an exit status. _exit keeps the child
    // from running the fixture's teardown on the parent's tree.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(100);
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(query.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
    ::_exit(h == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ERROR_ACCESS_DENIED));
}

struct PatternCase {
  const wchar_t* pattern;
  bool caseSensitive;
  std::set<std::wstring> expected;  // "." and ".." left out
};

class FindPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FindPatterns, MatchLikeWindows) {
  TempTree tree;
  for (const char* name : {"abc", "aXc", "ac", "Makefile", "read.me", "notes.txt", "LOUD.TXT", "a.b.txt"})
    tree.file(name);
  DWORD error = 0;
  const Listing listing = list(tree.path(), GetParam().pattern, GetParam().caseSensitive ? FIND_FIRST_EX_CASE_SENSITIVE : 0,
                               FindExSearchNameMatch, &error);
  std::set<std::wstring> names;
  for (const auto& [name, data] : listing)
    if (name != L"." && name != L"..") names.insert(name);
  EXPECT_EQ(names, GetParam().expected);
  // The error is checked only where nothing is expected. It also proves that "." and ".." did not
  // match, since either would have made the first call succeed.
  if (GetParam().expected.empty()) {
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  }
}

// "*.*" also takes names without a dot, and "*." takes only those. "?" stands for exactly one
// character, so "a?c" leaves out "ac", while "*" may span dots, as a.b.txt shows for "*.txt".
INSTANTIATE_TEST_SUITE_P(
    Table, FindPatterns,
    ::testing::Values(
        PatternCase{L"*.*", false, {L"abc", L"aXc", L"ac", L"Makefile", L"read.me", L"notes.txt", L"LOUD.TXT", L"a.b.txt"}},
        PatternCase{L"a?c", false, {L"abc", L"aXc"}},
        PatternCase{L"A?C", true, {}},
        PatternCase{L"A?C", false, {L"abc", L"aXc"}},
        PatternCase{L"*.txt", false, {L"notes.txt", L"LOUD.TXT", L"a.b.txt"}},
        PatternCase{L"*.txt", true, {L"notes.txt", L"a.b.txt"}},
        PatternCase{L"*.", false, {L"abc", L"aXc", L"ac", L"Makefile"}},
        PatternCase{L"read.*", false, {L"read.me"}},
        PatternCase{L"makefile", false, {L"Makefile"}},
        PatternCase{L"makefile", true, {}}));

// Host names that the name mapping must carry through find-file and back.
class FindFileNames : public ::testing::TestWithParam<const char*> {};

TEST_P(FindFileNames, FoundOpenedRenamedAndDeletedByMappedName) {
  TempTree tree;
  const std::string bytes = GetParam();
  tree.file(bytes, "data");
  const std::wstring wide = hostNameToWide(bytes);
  const Listing listing = list(tree.path());
  ASSERT_EQ(listing.count(wide), 1u);
  const std::wstring path = toWindowsPath(tree.path()) + L"\\" + wide;
  // The Windows path must lead back to the very same host bytes, or the open, rename and delete
  // below would miss the file.
  EXPECT_EQ(toHostPath(path), tree / bytes);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char content[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file, content, sizeof content, &read, nullptr));
  EXPECT_EQ(std::string(content, read), "data");
  EXPECT_TRUE(CloseHandle(file));
  const std::wstring renamed = path + L"2";
  ASSERT_TRUE(MoveFileExW(path.c_str(), renamed.c_str(), 0));
  EXPECT_EQ(list(tree.path()).count(wide + L"2"), 1u);
  EXPECT_TRUE(DeleteFileW(renamed.c_str()));
  EXPECT_EQ(list(tree.path()).size(), 2u);  // "." and ".."
}

// Covers invalid UTF-8, characters with a meaning in Windows paths, control bytes, a noncharacter,
// a private-use character from the range the mapping itself uses, and ordinary non-ASCII text. The
// last literal is split because "\x9f" followed directly by "e" would be read as one longer
// escape.
INSTANTIATE_TEST_SUITE_P(Table, FindFileNames,
                         ::testing::Values("bad\xff\xfe utf8", "back\\slash", "new\nline", "byte\x03three",
                                           "quo\"ted\"", "nonchar\xef\xbf\xbe", "private\xef\x9c\x81use",
                                           "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac"));

}  // namespace
