/*
 * Runs folder scans over a small fixture tree and checks what they list, count and report. A scan
 * is set up with a path, pattern and mode, then executed, either directly on the test's thread or
 * by a pool worker, and its lists, totals and error fields are read once it is done. Failure of
 * the scan as a whole is kept apart from a folder that could not be read. The scans share a heap
 * of find records, a read fault hook and the large fetch setting, so tests that change the hook or
 * the setting put them back.
 */
#include "disk/FolderScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriveFixture.h"
#include "support/OtherAccount.h"
#include "framework/TextConversion.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "platform/base/Names.h"
#include "platform/base/WinError.h"
#include "platform/files/FindFile.h"

namespace {

// Names are compared as sets because a folder's listing order is not fixed. A set hides
// duplicates, so the tests check counts separately where they matter.
std::set<std::wstring> namesOf(const std::vector<WIN32_FIND_DATAW*>& records) {
  std::set<std::wstring> names;
  for (const WIN32_FIND_DATAW* record : records) names.insert(record->cFileName);
  return names;
}

// Drive C: is a fixture folder; D: is a folder inside it, so C: lists it as a mount folder.
class FolderScanTest : public ::testing::Test {
 protected:
  // The two files hold 3 and 5 bytes, which gives the total of 8 expected below. The link and the
  // folder mapped as D: are there to be left out of the listing.
  void SetUp() override {
    drives_.file("top/a.txt", "abc");
    drives_.file("top/Makefile", "12345");
    drives_.folder("top/sub1");
    drives_.folder("top/sub2");
    drives_.folder("top/otherdrive");
    drives_.link("top/link", "sub1");
    drives_.mapDrives({{'C', ""}, {'D', "top/otherdrive"}});
  }
  // The hook is shared by all scans, so it is cleared here, where it is reached even when an
  // assertion ends a test early.
  void TearDown() override { FolderScan::setReadFaultHookForTests(nullptr); }

  // Runs the scan as a pool worker does (flags and all) on this thread.
  static void runScan(FolderScan& scan, const std::wstring& path, int mode, const std::wstring& pattern = L"",
                      bool caseSensitive = false) {
    // Note that setup takes the pattern before the mode, the other way round from this helper.
    scan.setup(path, pattern, mode, caseSensitive);
    scan.execute();
  }

  DriveFixture drives_;
};

// A scan keeps its folder open for its subfolders' scans only when it has subfolders; the
// kept descriptor reaches them.
TEST_F(FolderScanTest, KeepsTheFolderOnlyWithSubfolders) {
  for (const auto& [path, kept] : {std::pair{L"C:\\top", true}, std::pair{L"C:\\top\\sub1", false}}) {
    SCOPED_TRACE(wideToUtf8(path));
    FolderScan scan;
    scan.setup(path, L"", FolderScan::countFiles, true);
    // Must be set before execute, which is when the folder is opened.
    scan.keepFolder = true;
    scan.execute();
    EXPECT_FALSE(scan.readFailed());
    ASSERT_EQ(scan.folder != nullptr, kept);
    if (!kept) continue;
    struct stat sub;
    // Looks sub1 up relative to the kept descriptor, without the path, which shows that the
    // descriptor is open and belongs to top.
    ASSERT_EQ(::fstatat(scan.folder->get(), "sub1", &sub, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(S_ISDIR(sub.st_mode));
  }
}

struct ModeCase {
  int mode;
  std::set<std::wstring> files;
  ULONGLONG fileCount;
  ULONGLONG totalSize;
};

// FolderScanTest is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FolderScanModes : public FolderScanTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FolderScanModes, ListsFoldersSkipsDotsLinksAndOtherDrives) {
  FolderScan scan;
  runScan(scan, L"C:\\top", GetParam().mode);
  EXPECT_TRUE(scan.done);
  EXPECT_FALSE(scan.failed);
  EXPECT_FALSE(scan.readFailed());
  EXPECT_EQ(namesOf(scan.folderList), (std::set<std::wstring>{L"sub1", L"sub2"}));
  EXPECT_EQ(namesOf(scan.fileList), GetParam().files);
  EXPECT_EQ(scan.fileCount, GetParam().fileCount);
  EXPECT_EQ(scan.totalSize, GetParam().totalSize);
}

// Mode 0 keeps file records and totals, mode 1 keeps the totals alone, and mode 2 neither. The
// subfolders are listed in all three.
INSTANTIATE_TEST_SUITE_P(Modes, FolderScanModes,
                         ::testing::Values(ModeCase{0, {L"a.txt", L"Makefile"}, 2, 8}, ModeCase{1, {}, 2, 8},
                                           ModeCase{2, {}, 0, 0}));

TEST_F(FolderScanTest, FolderWithOnlyDotsIsEmpty) {
  FolderScan scan;
  runScan(scan, L"C:\\top\\sub1", FolderScan::listFilesAndFolders);
  EXPECT_TRUE(scan.folderList.empty());
  EXPECT_TRUE(scan.fileList.empty());
  EXPECT_EQ(scan.fileCount, 0u);
  EXPECT_EQ(scan.totalSize, 0u);
  EXPECT_FALSE(scan.readFailed());
}

TEST_F(FolderScanTest, CountModeOverTenThousandFilesKeepsNoRecords) {
  ULONGLONG expected = 0;
  drives_.folder("many");
  // Sizes run from 0 to 36 bytes and repeat: 270 full rounds of 666 bytes and a last one of 0 to 9
  // make 179865 bytes. Empty files are thus counted too.
  for (int i = 0; i < 10000; ++i) {
    const std::string content(static_cast<size_t>(i % 37), 'x');
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the scan looks at the size.
    std::ofstream(drives_.host("many/f" + std::to_string(i)), std::ios::binary) << content;
    expected += content.size();
  }
  FolderScan scan;
  runScan(scan, L"C:\\many", FolderScan::countFiles);
  EXPECT_TRUE(scan.fileList.empty());
  EXPECT_EQ(scan.fileCount, 10000u);
  EXPECT_EQ(scan.totalSize, expected);
}

TEST_F(FolderScanTest, MissingFolderReportsItsReadErrorWithoutFailing) {
  FolderScan scan;
  runScan(scan, L"C:\\top\\missing", FolderScan::countFiles);
  EXPECT_TRUE(scan.done);
  // A missing folder is a result of the scan, not a breakdown of it: failed and getError stay
  // clear, and only readError tells what happened. A caller that checks failed alone would take
  // the folder for empty.
  EXPECT_FALSE(scan.failed);
  EXPECT_TRUE(scan.getError().empty());
  EXPECT_TRUE(scan.readFailed());
  EXPECT_EQ(scan.readError, ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(scan.folderList.empty());
  EXPECT_EQ(scan.fileCount, 0u);
  EXPECT_EQ(scan.totalSize, 0u);
}

// The hook sees the full search path, pattern included, and its answer stands in for the listing's
// error; ERROR_SUCCESS lets the listing go ahead.
DWORD denyTop(const std::wstring& searchPath) {
  return searchPath == L"C:\\top\\*.*" ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

TEST_F(FolderScanTest, UnreadableFolderReportsTheFindError) {
  FolderScan::setReadFaultHookForTests(denyTop);
  FolderScan scan;
  runScan(scan, L"C:\\top", FolderScan::listFilesAndFolders);
  EXPECT_FALSE(scan.failed);
  EXPECT_EQ(scan.readError, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(scan.folderList.empty());
  EXPECT_TRUE(scan.fileList.empty());
  EXPECT_EQ(scan.fileCount, 0u);
  EXPECT_TRUE(FolderScan::largeFetchEnabled());  // the folder's fault, not the system's
}

// Run as another account, since root reads a folder of mode 000.
TEST_F(FolderScanTest, FolderWithoutPermissionsReportsAccessDenied) {
  otheraccount::openToOthers(drives_.path(), drives_.host("top"));
  // The mode is put back to 0755 straight after the run, so the folder can be read again whatever
  // the result was.
  ASSERT_EQ(::chmod(drives_.host("top/sub1").c_str(), 0), 0);
  // The outcome comes back as a number, so that the check outside can tell a scan that failed as a
  // whole from a wrong read error.
  const int result = otheraccount::run([] {
    FolderScan scan;
    runScan(scan, L"C:\\top\\sub1", FolderScan::countFiles);
    if (scan.failed) return 1;
    return scan.readError == ERROR_ACCESS_DENIED ? 0 : 2;
  });
  ::chmod(drives_.host("top/sub1").c_str(), 0755);
  EXPECT_EQ(result, 0) << "1: the scan failed as a whole; 2: the read error is not access denied";
}

int refusals = 0;
// The count is read before it is raised, so the first call alone is refused.
DWORD refuseLargeFetchOnce(const std::wstring&) { return refusals++ == 0 ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS; }

TEST_F(FolderScanTest, RefusedLargeFetchFallsBackToTheStandardFormForGood) {
  refusals = 0;
  FolderScan::setReadFaultHookForTests(refuseLargeFetchOnce);
  FolderScan scan;
  runScan(scan, L"C:\\top", FolderScan::countFiles);
  EXPECT_FALSE(scan.readFailed());
  EXPECT_EQ(scan.fileCount, 2u);
  // One refused attempt and one retry within the same scan. The file count of 2 shows that the
  // retry did not count anything twice.
  EXPECT_EQ(refusals, 2);
  EXPECT_FALSE(FolderScan::largeFetchEnabled());
  // The fallback holds for every later scan in the process, so it is undone here; another test
  // expects the large fetch to be enabled.
  FolderScan::resetLargeFetchForTests();
}

struct PatternCase {
  const wchar_t* pattern;
  bool caseSensitive;
  std::set<std::wstring> files;
};

class FolderScanPatterns : public FolderScanTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(FolderScanPatterns, MatchesFileNames) {
  FolderScan scan;
  runScan(scan, L"C:\\top", FolderScan::listFilesAndFolders, GetParam().pattern, GetParam().caseSensitive);
  EXPECT_EQ(namesOf(scan.fileList), GetParam().files);
  EXPECT_FALSE(scan.readFailed());  // nothing matching is an empty listing, not a failure
}

// As on Windows, "*.*" also matches a name without a dot, such as Makefile. The pair of "*.TXT"
// cases differs in case sensitivity alone.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FolderScanPatterns,
    ::testing::Values(PatternCase{L"*.*", false, {L"a.txt", L"Makefile"}}, PatternCase{L"*.TXT", false, {L"a.txt"}},
                      PatternCase{L"*.TXT", true, {}}, PatternCase{L"make*", false, {L"Makefile"}},
                      PatternCase{L"nothing*", false, {}}));

TEST_F(FolderScanTest, MappedHostNamesComeThrough) {
  // A control character, a byte that is not valid UTF-8, a backslash (a separator in Windows
  // paths) and a valid two-byte letter. The expected names come from hostNameToWide, so the test
  // shows that the scan uses that mapping, not what the mapping gives.
  const std::vector<std::string> hostNames{"bad\x01name", "latin\xe9", "back\\slash", "caf\xc3\xa9"};
  for (const std::string& name : hostNames) drives_.file("odd/" + name, "z");
  drives_.folder("odd/dir\x7f");
  FolderScan scan;
  runScan(scan, L"C:\\odd", FolderScan::listFilesAndFolders);
  std::set<std::wstring> expected;
  for (const std::string& name : hostNames) expected.insert(hostNameToWide(name));
  EXPECT_EQ(namesOf(scan.fileList), expected);
  EXPECT_EQ(namesOf(scan.folderList), std::set<std::wstring>{hostNameToWide("dir\x7f")});
}

struct SearchPathCase {
  const wchar_t* path;
  const wchar_t* pattern;
  const wchar_t* search;
};

class FolderScanSearchPath : public ::testing::TestWithParam<SearchPathCase> {};

TEST_P(FolderScanSearchPath, JoinsPathAndPattern) {
  FolderScan scan;
  // The fields are set directly because only the joining is tested; no drive is needed.
  scan.path = GetParam().path;
  scan.pattern = GetParam().pattern;
  EXPECT_EQ(scan.searchPath(), GetParam().search);
}

// A separator is added only when the path does not end in one, and a forward slash counts as one.
// An empty pattern becomes "*.*", and an empty path leaves the bare pattern.
INSTANTIATE_TEST_SUITE_P(Joins, FolderScanSearchPath,
                         ::testing::Values(SearchPathCase{L"C:\\", L"", L"C:\\*.*"},
                                           SearchPathCase{L"C:", L"", L"C:\\*.*"},
                                           SearchPathCase{L"C:\\a/", L"", L"C:\\a/*.*"},
                                           SearchPathCase{L"C:\\a", L"*.txt", L"C:\\a\\*.txt"},
                                           SearchPathCase{L"", L"x", L"x"}));

TEST_F(FolderScanTest, RecordsGoBackToTheSharedHeap) {
  for (int i = 0; i < 40; ++i) drives_.file("heap/f" + std::to_string(i), "");
  auto& heap = FolderScan::findDataHeap();
  FolderScan scan;
  runScan(scan, L"C:\\heap", FolderScan::listFilesAndFolders);
  EXPECT_EQ(scan.fileList.size(), 40u);
  // Taken after the first scan has made the heap grow. Each later scan needs 40 records again, so
  // an unchanged count proves that the earlier ones were given back.
  const DWORD allocated = heap.blocksAllocated();
  for (int round = 0; round < 3; ++round) runScan(scan, L"C:\\heap", FolderScan::listFilesAndFolders);
  EXPECT_EQ(heap.blocksAllocated(), allocated);
  // Closing also returns the records, so pointers taken from fileList must not be used afterwards.
  scan.closeEvent();
  EXPECT_TRUE(scan.fileList.empty());
}

// Records come back from the heap as the last scan left them, not cleared: every field a
// record is read for must come from its own entry. Records filled with a pattern first hold,
// after the scan, what a listing writes into a cleared record: a name at the length limit
// (255 bytes), a non-ASCII name, a one-letter name, folders and files.
TEST_F(FolderScanTest, ReusedRecordsHoldOnlyTheirOwnEntry) {
  const std::vector<std::string> names{std::string(255, 'n'), "caf\xc3\xa9\xf0\x9f\x93\x81", "s"};
  for (const std::string& name : names) {
    drives_.folder("reuse/" + name);
    // The leading f and the cut to 200 bytes keep the file's name apart from the folder's and
    // within the 255 byte limit, at 201 bytes at most.
    drives_.file("reuse/f" + name.substr(0, 200), "1234567");
  }
  // The records this thread keeps go back first, so the scan takes the patterned ones.
  FolderScan::returnKeptRecords();
  auto& heap = FolderScan::findDataHeap();
  // Two blocks more than the six entries to be listed. All are taken before any is given back, so
  // they are different blocks and each gets the pattern.
  std::vector<void*> blocks(2 * names.size() + 2);
  heap.take(blocks.size(), blocks.data());
  for (void* block : blocks) std::memset(block, 0xA5, sizeof(WIN32_FIND_DATAW));
  heap.give(blocks.size(), blocks.data());
  FolderScan scan;
  runScan(scan, L"C:\\reuse", FolderScan::listFilesAndFolders);
  ASSERT_EQ(scan.folderList.size() + scan.fileList.size(), 2 * names.size());
  std::vector<const WIN32_FIND_DATAW*> records(scan.folderList.begin(), scan.folderList.end());
  records.insert(records.end(), scan.fileList.begin(), scan.fileList.end());
  for (const WIN32_FIND_DATAW* record : records) {
    SCOPED_TRACE(wideToUtf8(record->cFileName));
    WIN32_FIND_DATAW expected;
    std::memset(&expected, 0, sizeof expected);
    // The name has no wildcard, so this finds just the one entry and fills the cleared record used
    // for comparison.
    HANDLE listing = FindFirstFileW((L"C:\\reuse\\" + std::wstring(record->cFileName)).c_str(), &expected);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    FindClose(listing);
    // The text is compared only up to its terminator, and the alternate name only by its first
    // character, because what follows in a reused record may still be the pattern. Comparing whole
    // records would fail for that reason.
    EXPECT_STREQ(record->cFileName, expected.cFileName);
    EXPECT_EQ(record->cAlternateFileName[0], L'\0');
    EXPECT_EQ(record->dwFileAttributes, expected.dwFileAttributes);
    EXPECT_EQ(record->nFileSizeHigh, expected.nFileSizeHigh);
    EXPECT_EQ(record->nFileSizeLow, expected.nFileSizeLow);
    EXPECT_EQ(record->dwReserved0, expected.dwReserved0);
    EXPECT_EQ(record->dwReserved1, expected.dwReserved1);
    EXPECT_EQ(std::memcmp(&record->ftCreationTime, &expected.ftCreationTime, sizeof(FILETIME)), 0);
    EXPECT_EQ(std::memcmp(&record->ftLastWriteTime, &expected.ftLastWriteTime, sizeof(FILETIME)), 0);
    EXPECT_EQ(std::memcmp(&record->ftLastAccessTime, &expected.ftLastAccessTime, sizeof(FILETIME)), 0);
    EXPECT_EQ(record->nNumberOfLinks, expected.nNumberOfLinks);
    EXPECT_EQ(record->nFileIndex, expected.nFileIndex);
    EXPECT_EQ(record->nDeviceId, expected.nDeviceId);
  }
}

// Many scans at once on pool workers share the heap (run under ThreadSanitizer too).
TEST_F(FolderScanTest, ParallelScansOnThePool) {
  for (int d = 0; d < 16; ++d)
    for (int f = 0; f < 20; ++f) drives_.file("par/d" + std::to_string(d) + "/f" + std::to_string(f), "12");
  ThreadPool pool(4);
  // Sized up front, since the workers hold pointers to the elements and a growing vector would
  // move them.
  std::vector<FolderScan> scans(16);
  for (int d = 0; d < 16; ++d) {
    scans[d].setup(L"C:\\par\\d" + std::to_wstring(d), L"", d % 2 ? FolderScan::countFiles : FolderScan::listFilesAndFolders,
                   true);
    // There are 16 scans for 4 workers, so workers are used again while other scans are still
    // running, and the two modes alternate between neighbours.
    pool.acquire(true, 0)->run(&scans[d], true);
  }
  for (int d = 0; d < 16; ++d) {
    // The results may be read only after wait has returned, because a worker fills them until
    // then. Each folder holds 20 files of 2 bytes, hence 40.
    ASSERT_EQ(scans[d].wait(INFINITE), 0);
    EXPECT_EQ(scans[d].fileCount, 20u);
    EXPECT_EQ(scans[d].totalSize, 40u);
    EXPECT_EQ(scans[d].fileList.size(), d % 2 ? 0u : 20u);
  }
}

}  // namespace
