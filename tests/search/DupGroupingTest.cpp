#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "disk/DriveFixture.h"
#include "framework/ThreadPool.h"
#include "search/DupFilePredicates.h"
#include "search/FileChecksum.h"
#include "support/OtherAccount.h"

namespace {

// Sets a host file's last-write time to a local time with milliseconds.
void touch(const std::string& hostPath, const wxDateTime& when) {
  const struct timespec time = {when.GetTicks(), static_cast<long>(when.GetMillisecond()) * 1000000};
  const struct timespec times[2] = {time, time};
  ASSERT_EQ(::utimensat(AT_FDCWD, hostPath.c_str(), times, 0), 0);
}

// The duplicate search's predicate and grouping over folders of the fixture drive C.
class DupGrouping : public ::testing::Test {
 protected:
  DupGrouping() { drives.folder(""); }
  ~DupGrouping() override { setChecksumReadFaultForTests(nullptr); }

  // Lists the folders (paths below C:\) with a predicate of the criteria, then groups.
  void group(const SearchCriteria& criteria, const std::vector<std::wstring>& folders, bool checksums,
             bool regex = false, ThreadPool* pool = nullptr) {
    drives.mapDrives({{'C', ""}});
    auto predicate = makeDupFilePredicate(regex, criteria, 0, &search, nullptr, nullptr);
    auto& scanner = static_cast<DupFileSearch::FileSearchPredicate&>(*predicate);
    results = 0;
    for (const std::wstring& folder : folders) results += scanner.scanFolder(L"C:\\" + folder) ? 1 : 0;
    search.sizeTable.clear();
    ASSERT_TRUE(search.groupBySizeAndName(search.sizeTable));
    ASSERT_TRUE(search.groupByChecksum(search.sizeTable, checksums, pool));
  }
  static SearchCriteria find(const wchar_t* what) {
    SearchCriteria criteria;
    criteria.findWhat = what;
    return criteria;
  }
  // "name size: folder folder" per group, in order (folders below C:\).
  std::vector<std::string> summary() const {
    std::vector<std::string> lines;
    for (const DupFileGroup& g : search.groups) {
      std::string line = std::string(g.name.begin(), g.name.end()) + " " + std::to_string(g.size) + ":";
      for (const DupFileEntry& e : g.entries) line += " " + std::string(e.folderPath->begin() + 3, e.folderPath->end());
      lines.push_back(line);
    }
    return lines;
  }

  DriveFixture drives;
  DupFileSearch search;
  int results = 0;
};

using Lines = std::vector<std::string>;

struct File {
  const char* path;
  std::string content;
};

struct GroupCase {
  const char* title;
  std::vector<File> files;
  const wchar_t* findWhat;
  bool regex;
  int sizeMin;
  int sizeMax;
  bool checksums;
  Lines groups;
};

class DupGroupingTable : public DupGrouping, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(DupGroupingTable, Groups) {
  const GroupCase& c = GetParam();
  std::vector<std::wstring> folders;
  for (const File& file : c.files) {
    drives.file(file.path, file.content);
    const std::string path(file.path);
    const std::wstring folder(path.begin(), path.begin() + static_cast<long>(path.rfind('/')));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  SearchCriteria criteria = find(c.findWhat);
  criteria.sizeMin = c.sizeMin;
  criteria.sizeMax = c.sizeMax;
  group(criteria, folders, c.checksums, c.regex);
  EXPECT_EQ(summary(), c.groups);
}

const std::string k1024(1024, 'k');
const std::string k1025(1025, 'k');

INSTANTIATE_TEST_SUITE_P(
    Cases, DupGroupingTable,
    ::testing::Values(
        GroupCase{"CaseDiffers", {{"a/Photo.jpg", "1234"}, {"b/photo.JPG", "1234"}}, L"*.jpg", false, -1, -1, false, {}},
        GroupCase{"SameNameAndSize", {{"a/x.bin", "1234"}, {"b/x.bin", "5678"}}, L"*", false, -1, -1, false,
                  {"x.bin 4: a b"}},
        // Equal name and size, different contents: never a duplicate once checksums are on.
        GroupCase{"ContentsDiffer", {{"a/x.bin", "1234"}, {"b/x.bin", "5678"}}, L"*", false, -1, -1, true, {}},
        GroupCase{"AAB", {{"a/x.bin", "AAAA"}, {"b/x.bin", "BBBB"}, {"c/x.bin", "AAAA"}}, L"*", false, -1, -1, true,
                  {"x.bin 4: a c"}},
        GroupCase{"MaximumOneKB",
                  {{"a/in", k1024}, {"b/in", k1024}, {"a/out", k1025}, {"b/out", k1025}},
                  L"*", false, -1, 1, false, {"in 1024: a b"}},
        GroupCase{"MinimumZeroAdmitsEmpty", {{"a/e", ""}, {"b/e", ""}}, L"*", false, 0, -1, true, {"e 0: a b"}},
        GroupCase{"NoDotNoGroupForStarDotStar", {{"a/README", "r"}, {"b/README", "r"}}, L"*.*", false, -1, -1, false,
                  {}},
        GroupCase{"RegExFoldsNames",
                  {{"a/IMG_0001.jpg", "p"}, {"b/IMG_0001.jpg", "p"}, {"a/img_0001.JPG", "q"}, {"b/img_0001.JPG", "q"},
                   {"a/img_x.jpg", "r"}, {"b/img_x.jpg", "r"}},
                  L"img_\\d+\\.jpg", true, -1, -1, false, {"IMG_0001.jpg 1: a b", "img_0001.JPG 1: a b"}},
        // "aB" and "b!" share their name hash: the exact name still decides.
        GroupCase{"NameHashCollision", {{"a/aB", "1"}, {"b/aB", "1"}, {"c/b!", "1"}}, L"*", false, -1, -1, false,
                  {"aB 1: a b"}},
        GroupCase{"LargestFirstThenName",
                  {{"a/z", "1"}, {"b/z", "1"}, {"a/y", "22"}, {"b/y", "22"}, {"a/x", "1"}, {"c/x", "1"}},
                  L"*", false, -1, -1, false, {"y 2: a b", "x 1: a c", "z 1: a b"}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.title); });

TEST_F(DupGrouping, EqualEmptyFilesShareTheEmptyDigest) {
  drives.file("a/e", "");
  drives.file("b/e", "");
  group(find(L"*"), {L"a", L"b"}, true);
  ASSERT_EQ(search.groups.size(), 1u);
  EXPECT_EQ(search.groups[0].entries[0].checksum, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(DupGrouping, FoldersAreResultsEvenWithoutCandidates) {
  drives.file("a/README", "r");
  group(find(L"*.*"), {L"a"}, false);
  EXPECT_EQ(results, 1);  // "*.*" lists README, the name test refuses it
}

TEST_F(DupGrouping, AFolderListedTwiceAddsItsFilesOnce) {
  drives.file("a/x", "1");
  group(find(L"*"), {L"a", L"a"}, false);
  EXPECT_TRUE(search.groups.empty());
}

TEST_F(DupGrouping, LastWriteTimeBoundsAreInclusiveToTheMillisecond) {
  const wxDateTime end(10, wxDateTime::Mar, 2024, 23, 59, 59, 999);
  for (const char* path : {"a/in", "b/in", "a/out", "b/out"}) drives.file(path, "x");
  for (const char* path : {"a/in", "b/in"}) touch(drives / path, end);
  for (const char* path : {"a/out", "b/out"}) touch(drives / path, end + wxTimeSpan::Milliseconds(1));
  SearchCriteria criteria = find(L"*");
  criteria.dateFrom = wxDateTime(10, wxDateTime::Mar, 2024);
  criteria.dateTo = wxDateTime(10, wxDateTime::Mar, 2024);
  group(criteria, {L"a", L"b"}, false);
  EXPECT_EQ(summary(), Lines{"in 1: a b"});
}

// Files of one name and size with equal and with different contents, some longer than one
// read: the checksums read on several threads give the groups and the checksums that one
// thread gives.
TEST_F(DupGrouping, ChecksumsReadInParallelGiveTheSameGroups) {
  const std::string big(checksumBlockSize + 5, 'b');
  std::string bigTail = big;  // differs from big only in its last byte, beyond the first read
  bigTail.back() = 'c';
  const std::vector<std::wstring> folders{L"a", L"b", L"c", L"d"};
  const std::vector<std::pair<const char*, std::vector<std::string>>> names{
      {"same", {"1111", "1111", "1111", "1111"}},     {"pairs", {"AAAA", "BBBB", "AAAA", "BBBB"}},
      {"alldiffer", {"1234", "2345", "3456", "4567"}}, {"big", {big, bigTail, big, bigTail + "x"}},
      {"empty", {"", "", "x", ""}},
  };
  for (const auto& [name, contents] : names)
    for (std::size_t i = 0; i < folders.size(); ++i)
      drives.file(std::string(folders[i].begin(), folders[i].end()) + "/" + name, contents[i]);
  const Lines expected{"big 1048581: a c", "pairs 4: a c", "pairs 4: b d", "same 4: a b c d", "empty 0: a b d"};
  group(find(L"*"), folders, true);
  EXPECT_EQ(summary(), expected);
  const std::vector<DupFileGroup> oneThread = search.groups;
  ThreadPool pool(4);
  for (int run = 0; run < 3; ++run) {
    group(find(L"*"), folders, true, false, &pool);
    EXPECT_EQ(summary(), expected);
    ASSERT_EQ(search.groups.size(), oneThread.size());
    for (std::size_t g = 0; g < oneThread.size(); ++g)
      for (std::size_t e = 0; e < oneThread[g].entries.size(); ++e)
        EXPECT_EQ(search.groups[g].entries[e].checksum, oneThread[g].entries[e].checksum);
  }
}

std::mutex readMutex;
std::multiset<std::wstring> readFiles;  // every file whose checksum was read, once per read
bool recordRead(const std::wstring& path, std::uint64_t offset) {
  std::lock_guard<std::mutex> lock(readMutex);
  if (offset == 0) readFiles.insert(path);
  return false;
}

// A file no other file shares its size and exact name with is never read, nor is one whose
// name another file of another size, or of another case, has; the pair is read once each.
TEST_F(DupGrouping, OnlyFilesSharingSizeAndNameAreRead) {
  for (const char* path : {"a/single", "a/pair", "b/pair", "a/sized", "b/Case", "c/case"}) drives.file(path, "1234");
  drives.file("b/sized", "12345");
  readFiles.clear();
  setChecksumReadFaultForTests(&recordRead);
  ThreadPool pool(4);
  group(find(L"*"), {L"a", L"b", L"c"}, true, false, &pool);
  EXPECT_EQ(summary(), Lines{"pair 4: a b"});
  EXPECT_EQ(readFiles, (std::multiset<std::wstring>{L"C:\\a\\pair", L"C:\\b\\pair"}));
}

std::wstring faultedName;
std::uint64_t faultOffset = 0;
bool failNamedFile(const std::wstring& path, std::uint64_t offset) {
  return path.size() >= faultedName.size() && path.compare(path.size() - faultedName.size(), faultedName.size(),
                                                           faultedName) == 0 && offset >= faultOffset;
}

TEST_F(DupGrouping, UnreadableFilesJoinNoGroupAndAreCounted) {
  drives.file("a/locked", "same");
  drives.file("b/locked", "same");
  faultedName = L"locked";
  faultOffset = 0;
  setChecksumReadFaultForTests(&failNamedFile);
  group(find(L"*"), {L"a", L"b"}, true);
  EXPECT_TRUE(search.groups.empty());
  EXPECT_EQ(search.unreadableCount, 2u);
  EXPECT_EQ(search.firstUnreadable, L"C:\\a\\locked");
}

// A read that fails after the first block ends that file's checksum; the others still group.
TEST_F(DupGrouping, AReadErrorMidFileEndsThatFileOnly) {
  const std::string big(600 * 1024, 'b');
  for (const char* path : {"a/big", "b/big", "c/big"}) drives.file(path, big);
  faultedName = L"c\\big";
  faultOffset = 1;
  setChecksumReadFaultForTests(&failNamedFile);
  group(find(L"*"), {L"a", L"b", L"c"}, true);
  EXPECT_EQ(summary(), Lines{"big 614400: a b"});
  EXPECT_EQ(search.unreadableCount, 1u);
}

// Run as another account, since root reads mode-000 files.
TEST_F(DupGrouping, ModeZeroFilesAreUnreadable) {
  drives.file("a/x", "same");
  drives.file("b/x", "same");
  for (const char* path : {"a/x", "b/x"}) ::chmod((drives / path).c_str(), 0);
  otheraccount::openToOthers(drives.path(), drives.path());
  const int result = otheraccount::run([this] {
    group(find(L"*"), {L"a", L"b"}, true);
    if (HasFailure()) return 1;
    if (!search.groups.empty()) return 2;
    return search.unreadableCount == 2u ? 0 : 3;
  });
  EXPECT_EQ(result, 0) << "1: the grouping failed; 2: unreadable files were grouped; 3: not counted as unreadable";
}

TEST(FileChecksum, KnownDigestsAndMissingFiles) {
  DriveFixture drives;
  drives.file("abc", "abc");
  drives.folder("dir");
  drives.mapDrives({{'C', ""}});
  EXPECT_EQ(md5OfFile(L"C:\\", L"abc"), "900150983cd24fb0d6963f7d28e17f72");  // the root's doubled "\"
  EXPECT_EQ(md5OfFile(L"C:\\", L"missing"), "");
  EXPECT_EQ(md5OfFile(L"C:\\", L"dir"), "");
}

// A folder swapped for a link between the listing and the checksum: the link is not followed
// out of the drive, neither for the file's folder nor on the way to it.
TEST(FileChecksum, FolderSwappedForALinkIsNotFollowed) {
  DriveFixture drives;
  drives.file("c/a/b/f", "inside");
  drives.file("outside/b/f", "outside");
  drives.mapDrives({{'C', "c"}});
  ASSERT_NE(md5OfFile(L"C:\\a\\b", L"f"), "");
  std::filesystem::rename(drives / "c/a", drives / "c/a-listed");
  std::filesystem::create_directory_symlink(drives / "outside", drives / "c/a");
  EXPECT_EQ(md5OfFile(L"C:\\a\\b", L"f"), "");  // a link on the way
  std::filesystem::create_directory_symlink(drives / "outside/b", drives / "c/b");
  EXPECT_EQ(md5OfFile(L"C:\\b", L"f"), "");  // the file's folder itself a link
}

}  // namespace
