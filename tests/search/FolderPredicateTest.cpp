/*
 * Runs the folder search predicates directly on the folders of a small mapped drive, with no
 * dialog and no running search. A predicate is made from a look-at choice (0 folder names, 1 file
 * names, 2 either), a regular expression switch and the criteria, and is then asked about one
 * folder at a time. Folder dates, sizes and paths are written straight into the store to hit the
 * bounds exactly, while file names and dates come from the host files. The later tests watch side
 * effects instead of answers: the listings a predicate causes and the texts it posts, which are
 * limited by time.
 */
#include "search/FolderSearchPredicates.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "SearchFixture.h"
#include "framework/GuiHelpers.h"
#include "graph/FileSystemProperties.h"
#include "platform/drives/Paths.h"

namespace {

// Builds the time from local fields because the date bounds are local days. A time built as UTC
// would move the cases next to midnight into another day in most zones.
FILETIME localTime(int day, int hour, int minute, int second) {
  FILETIME time{0, 0};
  dateTimeToFileTime(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2024,
                                static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                                static_cast<wxDateTime::wxDateTime_t>(second)),
                     time);
  return time;
}

// Sets a host file's last-write time to a local time in March 2024.
void touch(const std::string& hostPath, int day, int hour, int minute, int second) {
  const wxDateTime when(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2024,
                        static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                        static_cast<wxDateTime::wxDateTime_t>(second));
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  const struct timespec times[2] = {{when.GetTicks(), 0}, {when.GetTicks(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, hostPath.c_str(), times, 0), 0);
}

class FolderPredicates : public ::testing::Test {
 protected:
  FolderPredicates() {
    for (const char* folder : {"Program Files", "\xC3\x89t\xC3\xA9", "abc", "xabcx", "sub/ABC", "empty", "123dir"})
      drives.folder(folder);
    drives.file("data/123.TXT", "x");
    drives.file("other/a.txt", "x");
    drives.file("dated/DATED", "x");
    touch(drives / "dated/DATED", 10, 12, 0, 0);
    drives.mapDrives({{'C', ""}});
    // The store comes after the files, their dates and the drive mapping, and the indexes come
    // last because they are read from the store's data.
    store = std::make_unique<SearchStore>();
    indexes = SearchIndexes::of(store->data);
  }

  // Makes a new predicate for each call, so no state passes from one case to the next.
  bool matches(int lookAt, bool regex, const SearchCriteria& criteria, const std::wstring& folder) {
    auto predicate = makeFolderSearchPredicate(lookAt, regex, criteria, indexes, store->record->rootVertex);
    return predicate->test(store->folder(folder), store->record->graph);
  }

  // A predicate of the family that accepts every name, posting to target.
  std::unique_ptr<DriveGraphSearch::Predicate> acceptingAll(int lookAt, RecordingTarget& target) {
    SearchCriteria criteria;
    criteria.findWhat = L"*";
    auto predicate = makeFolderSearchPredicate(lookAt, false, criteria, indexes, store->record->rootVertex);
    // The predicate keeps a plain pointer, so the target must outlive it. The tests declare the
    // target first, which destroys it last.
    predicate->progressTarget = &target;
    return predicate;
  }

  // Declared before the store and so destroyed after it: the host files last as long as the store
  // does.
  DriveFixture drives;
  std::unique_ptr<SearchStore> store;
  SearchIndexes indexes;
};

struct PredicateNameCase {
  int lookAt;
  bool regex;
  const wchar_t* findWhat;
  const wchar_t* folder;
  bool match;
};

TEST_F(FolderPredicates, NamesOfFoldersAndFiles) {
  // Plain letters match in either case with both kinds of pattern: program* finds Program Files,
  // and the expression abc finds ABC. Folding a pattern must leave its escapes alone: \d turned
  // into \D would mean a non-digit, and 123.TXT would no longer match.
  const PredicateNameCase cases[] = {
      {0, false, L"program*", L"Program Files", true},
      {0, false, L"*", L"abc", true},
      {0, false, L"?", L"abc", false},
      {0, false, L"\u00e9t\u00e9", L"\u00c9t\u00e9", false},  // accented capital not folded
      {0, false, L"\u00c9t\u00e9", L"\u00c9t\u00e9", true},
      {0, true, L"abc", L"abc", true},
      {0, true, L"abc", L"sub\\ABC", true},
      {0, true, L"abc", L"xabcx", false},  // whole-name match
      {0, true, L"[a-z]+", L"abc", true},
      {0, true, L"[a-z]+", L"123dir", false},
      {0, true, L"\\d+dir", L"123dir", true},
      {1, true, L"\\d+\\.txt", L"data", true},  // \d+\.TXT against the upper-cased 123.TXT
      {1, true, L"\\d+\\.txt", L"other", false},
      {1, false, L"*.txt", L"other", true},
      {1, false, L"*", L"empty", false},  // File family on a folder without files
      {2, false, L"abc", L"abc", true},
      {2, false, L"*.txt", L"data", true},  // the folder's name fails, its file passes
      {2, false, L"*.txt", L"empty", false},
  };
  for (const PredicateNameCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.findWhat) + L" / " + c.folder));
    SearchCriteria criteria;
    criteria.findWhat = c.findWhat;
    EXPECT_EQ(matches(c.lookAt, c.regex, criteria, c.folder), c.match);
  }
}

// One RegEx predicate over names of different lengths: each name is folded afresh.
TEST_F(FolderPredicates, ARegExPredicateTestsEachNameWhole) {
  SearchCriteria criteria;
  criteria.findWhat = L"abc";
  auto predicate = makeFolderSearchPredicate(0, true, criteria, indexes, store->record->rootVertex);
  // The lengths run 5, 3, 13, 3, 6. Both matches follow a longer name, so characters left over
  // from that name would make the whole-name match fail.
  const std::pair<const wchar_t*, bool> sequence[] = {
      {L"xabcx", false}, {L"abc", true}, {L"Program Files", false}, {L"sub\\ABC", true}, {L"123dir", false}};
  for (const auto& [folder, match] : sequence)
    EXPECT_EQ(predicate->test(store->folder(folder), store->record->graph), match) << testing::PrintToString(folder);
}

struct DateCase {
  int fromDay;  // March 2024; 0 no bound
  int toDay;
  FILETIME modified;
  bool match;
};

TEST_F(FolderPredicates, DateBoundsAreWholeLocalDays) {
  // With an upper bound on the 10th, 23:59:59 that day passes and the midnight that follows fails.
  // With a lower bound on the 10th, its first second passes and the second before it fails.
  const DateCase cases[] = {
      {0, 10, localTime(10, 23, 59, 59), true},
      {0, 10, localTime(11, 0, 0, 0), false},
      {10, 0, localTime(10, 0, 0, 0), true},
      {10, 0, localTime(9, 23, 59, 59), false},
      {10, 12, localTime(11, 8, 0, 0), true},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromDay << ".." << c.toDay);
    SearchCriteria criteria;
    criteria.findWhat = L"abc";
    // A day of 0 leaves the criterion at its default, which sets no bound on that side.
    if (c.fromDay != 0) criteria.dateFrom = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(c.fromDay), wxDateTime::Mar, 2024);
    if (c.toDay != 0) criteria.dateTo = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(c.toDay), wxDateTime::Mar, 2024);
    store->value<filesy::ModificationTime>(L"abc", PropertySchema::vertexModificationTime).set(c.modified);
    EXPECT_EQ(matches(0, false, criteria, L"abc"), c.match);
    EXPECT_EQ(matches(0, true, criteria, L"abc"), c.match);
  }
}

// The folder "dated" is modified out of range, its file DATED on the 10th.
TEST_F(FolderPredicates, FileAndFolderFallsThroughToTheFiles) {
  // The folder's own date, the 1st, lies outside the range, so a match with look-at 2 can only
  // come from the file.
  store->value<filesy::ModificationTime>(L"dated", PropertySchema::vertexModificationTime).set(localTime(1, 0, 0, 0));
  SearchCriteria criteria;
  criteria.findWhat = L"dated";
  criteria.dateFrom = wxDateTime(10, wxDateTime::Mar, 2024);
  criteria.dateTo = wxDateTime(10, wxDateTime::Mar, 2024);
  EXPECT_FALSE(matches(0, false, criteria, L"dated"));
  EXPECT_TRUE(matches(2, false, criteria, L"dated"));
  EXPECT_TRUE(matches(1, false, criteria, L"dated"));
  // The range now runs from the 10th back to the 9th. No time can lie in it, so the file fails
  // like the folder.
  criteria.dateTo = wxDateTime(9, wxDateTime::Mar, 2024);
  EXPECT_FALSE(matches(2, false, criteria, L"dated"));
}

// The bounds are in units of 1024 bytes with -1 for none; own and below are in bytes.
struct SizeCase {
  int sizeMin;
  int sizeMax;
  std::uint64_t own;
  std::uint64_t below;
  bool match;
};

TEST_F(FolderPredicates, SizeBoundsIn64Bits) {
  // 2097152 * 1024 is 2147483648, one more than a signed 32-bit integer holds; the suffix makes
  // the product 64 bits wide.
  const std::uint64_t twoGiB = 2097152ull * 1024;
  // Both bounds are inclusive: with a maximum of 2097152, exactly 2147483648 bytes pass and one
  // more byte below the folder fails. In the last case both bounds come to 4294967296 bytes, which
  // would wrap to 0 in 32 bits.
  const SizeCase cases[] = {
      {0, -1, 0, 0, true},
      {2097152, -1, twoGiB - 1, 0, false},
      {2097152, -1, twoGiB - 100, 100, true},  // own plus subtree
      {-1, 2097152, twoGiB, 0, true},
      {-1, 2097152, twoGiB, 1, false},
      {4194304, 4194304, 2 * twoGiB, 0, true},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sizeMin << ".." << c.sizeMax << " " << c.own << "+" << c.below);
    SearchCriteria criteria;
    criteria.findWhat = L"*";
    criteria.sizeMin = c.sizeMin;
    criteria.sizeMax = c.sizeMax;
    store->value<filesy::Size>(L"abc", PropertySchema::vertexSize).set(c.own);
    store->value<filesy::SubtreeSize>(L"abc", PropertySchema::vertexSubtreeSize).set(c.below);
    EXPECT_EQ(matches(0, false, criteria, L"abc"), c.match);
  }
}

std::atomic<int> predicateListings{0};
// Returning 0 reports no fault, so a counted listing goes on as usual.
DWORD countListing(const std::wstring&) {
  ++predicateListings;
  return 0;
}

TEST_F(FolderPredicates, CancelledPredicatesNeitherListNorPost) {
  RecordingTarget target;
  auto predicate = acceptingAll(2, target);
  FolderScan::setReadFaultHookForTests(&countListing);
  predicateListings = 0;
  // Set before the first test call, so every folder meets a predicate that is already cancelled.
  predicate->cancelled.exchange(1);
  for (const auto& [path, folder] : store->byPath) EXPECT_FALSE(predicate->test(folder, store->record->graph));
  // The hook is global, so it is removed before the checks and later tests run without it.
  FolderScan::setReadFaultHookForTests(nullptr);
  EXPECT_EQ(predicateListings.load(), 0);
  EXPECT_TRUE(target.events().empty());
}

TEST_F(FolderPredicates, FolderTextsOnlyWithDetailsAndAtMostOnePer300Ms) {
  RecordingTarget target;
  auto predicate = acceptingAll(1, target);
  predicate->showDetails = false;
  // After 320 ms a text would be due, so the silence below comes from the details being off and
  // not from the time limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(320));  // time that must pass: a text at most every 300 ms
  for (const auto& [path, folder] : store->byPath) predicate->test(folder, store->record->graph);
  EXPECT_EQ(target.count(L"text2"), 0u);
  predicate->showDetails = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(320));  // time that must pass: a text at most every 300 ms
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [path, folder] : store->byPath) predicate->test(folder, store->record->graph);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // A loop shorter than 300 ms allows exactly one text. On a slow machine more may be due, so the
  // count is then compared with itself and only the check for at least one remains.
  EXPECT_EQ(target.count(L"text2"), elapsed < std::chrono::milliseconds(300) ? 1u : target.count(L"text2"));
  EXPECT_GE(target.count(L"text2"), 1u);
}

// A folder's text is its FullPath, or its upper-case name while it has none.
TEST_F(FolderPredicates, FolderTextIsThePathElseTheUpperCaseName) {
  RecordingTarget target;
  auto predicate = acceptingAll(0, target);
  // Each of the two calls needs its own wait; without the second one, the text for abc would be
  // held back by the limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(320));  // time that must pass: a text at most every 300 ms
  predicate->test(store->folder(L"Program Files"), store->record->graph);
  // The path is set by hand, and the text shows it unchanged, not in upper case like the bare
  // name.
  store->value<filesy::FullPath>(L"abc", PropertySchema::vertexFullPath).set(L"C:\\abc");
  std::this_thread::sleep_for(std::chrono::milliseconds(320));  // time that must pass: a text at most every 300 ms
  predicate->test(store->folder(L"abc"), store->record->graph);
  EXPECT_EQ(target.events(), (std::vector<std::wstring>{L"text2 PROGRAM FILES", L"text2 C:\\abc"}));
}

}  // namespace
