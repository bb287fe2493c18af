/*
 * Decides for each folder of a drive graph whether it matches a search: by its own properties, by
 * the files listed from disk, or by either. The factory at the end turns the settings into an
 * index and builds one of 24 classes from a table. The family tests look at the cancel flag first,
 * then at names, files and whatever limits the class carries. A predicate reuses its name buffer
 * and its scan from test to test, so it serves one thread at a time.
 */
#include "search/FolderSearchPredicates.h"

#include <array>

#include "disk/ProgressThrottle.h"
#include "framework/Wildcard.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/StringProperties.h"
#include "graph/Vertex.h"
#include "platform/files/FileTime.h"
#include "search/FullPathCache.h"
#include "search/SearchProgressTarget.h"

namespace {

constexpr DWORD folderSearchTextIntervalMs = 300;

// One throttle for the folder texts of every folder search of the process.
ProgressThrottle& folderSearchTextThrottle() {
  static ProgressThrottle instance;
  return instance;
}

// The folder's name, decoded into the buffer (reused: no allocation per folder).
const std::wstring& nameOf(qk::Vertex* folder, std::uint64_t nameIndex, std::wstring& buffer) {
  // The result refers to the caller's buffer and holds only until the next name is decoded into
  // it.
  folder->ownProperties()->at<qk::Name>(nameIndex).getInto(buffer);
  return buffer;
}

bool folderSearchTextDue() { return folderSearchTextThrottle().due(GetTickCount64(), folderSearchTextIntervalMs); }

}  // namespace

// namePattern_ is built from pattern, which works because the class declares pattern first. The
// RegEx classes later replace pattern but not namePattern_, which their own testNameFolding does
// not use.
DriveGraphSearch::Predicate::Predicate(const SearchCriteria& criteria, const SearchIndexes& indexes)
    : pattern(upperCaseCopy(criteria.findWhat)),
      fullPathIndex(indexes.fullPath),
      indexes_(indexes),
      namePattern_(pattern) {}

bool DriveGraphSearch::Predicate::test(qk::Vertex*, qk::Graph*) { return false; }

bool DriveGraphSearch::Predicate::testName(const std::wstring& upperName) {
  return wildcardMatch(upperName.c_str(), pattern.c_str());
}

bool DriveGraphSearch::Predicate::testNameFolding(const wchar_t* name) {
  return namePattern_.matchesAsciiNoCase(name);
}

void DriveGraphSearch::Predicate::postFolder(const std::wstring& text) {
  if (progressTarget == nullptr || !folderSearchTextDue()) return;
  progressTarget->postText(2, text);
}

void DriveGraphSearch::Predicate::postFolderOfIfDue(qk::Vertex* folder, const std::wstring& name) {
  if (!folderSearchTextDue()) {
    // With 256 folders per clock reading, the next 255 calls are skipped and the one after them
    // reads the clock again. When a text is due the count stays 0, so the very next call reads the
    // clock.
    clockSkips_ = foldersPerClockReading - 1;
    return;
  }
  const std::wstring path = readFullPath(folder, fullPathIndex);
  progressTarget->postText(2, path.empty() ? upperCaseCopy(name) : path);
}

bool DriveGraphSearch::Predicate::folderPasses(qk::Vertex* folder) const {
  const qk::ActualProperties& values = *folder->ownProperties();
  if (dates_ != nullptr && !dates_->admits(values.at<filesy::ModificationTime>(indexes_.modificationTime).get()))
    return false;
  // A folder counts with what lies below it: Size 300 and SubtreeSize 700 are judged as 1000.
  return sizes_ == nullptr || sizes_->admits(values.at<filesy::Size>(indexes_.size).get() +
                                             values.at<filesy::SubtreeSize>(indexes_.subtreeSize).get());
}

bool DriveGraphSearch::Predicate::filePasses(const WIN32_FIND_DATAW& file) const {
  if (dates_ != nullptr && !dates_->admits(file.ftLastWriteTime)) return false;
  return sizes_ == nullptr || sizes_->admits(findDataSize(file.nFileSizeHigh, file.nFileSizeLow));
}

bool DriveGraphSearch::Predicate::testFiles(const std::wstring& path) {
  // With no limits and a wildcard pattern the listing itself gives the answer: a file count above
  // 0 is a match, and no file records are needed.
  const bool countOnly = dates_ == nullptr && sizes_ == nullptr && !namesFilesItself();
  // A folder whose path could not be built is not listed: an empty path would name the
  // process's current folder.
  if (path.empty()) return false;
  scan_.setup(path, namesFilesItself() ? std::wstring(L"*.*") : pattern,
              countOnly ? FolderScan::countFiles : FolderScan::listFilesAndFolders, false);
  // Posted before run, so the text names the folder while the disk is being read.
  if (showDetails) postFolder(path);
  scan_.run();
  if (countOnly) return scan_.fileCount > 0;
  for (const WIN32_FIND_DATAW* file : scan_.fileList) {
    if (!filePasses(*file)) continue;
    // A wildcard listing was already filtered by name, so only the RegEx classes test names here,
    // after the limits. The first hit ends the loop.
    if (!namesFilesItself() || testNameFolding(file->cFileName)) return true;
  }
  return false;
}

// The root goes unused; it is taken so that make can construct every family with the same
// arguments.
DriveGraphSearch::FolderSearchPredicate::FolderSearchPredicate(const SearchCriteria& criteria,
                                                               const SearchIndexes& indexes, qk::Vertex*)
    : Predicate(criteria, indexes) {}

bool DriveGraphSearch::FolderSearchPredicate::test(qk::Vertex* vertex, qk::Graph*) {
  if (cancelled.load() != 0) return false;
  const std::wstring& name = nameOf(vertex, indexes_.name, name_);
  // Posted before the name test, so folders that do not match can show up as progress too.
  if (showDetails) postFolderOf(vertex, name);
  return testNameFolding(name.c_str()) && folderPasses(vertex);
}

DriveGraphSearch::FileSearchPredicate::FileSearchPredicate(const SearchCriteria& criteria,
                                                           const SearchIndexes& indexes, qk::Vertex* root)
    : Predicate(criteria, indexes), root_(root) {}

bool DriveGraphSearch::FileSearchPredicate::test(qk::Vertex* vertex, qk::Graph* graph) {
  if (cancelled.load() != 0) return false;
  return testFiles(cachedFullPath(vertex, root_, graph, fullPathIndex));
}

DriveGraphSearch::FileAndFolderSearchPredicate::FileAndFolderSearchPredicate(const SearchCriteria& criteria,
                                                                             const SearchIndexes& indexes,
                                                                             qk::Vertex* root)
    : Predicate(criteria, indexes), root_(root) {}

bool DriveGraphSearch::FileAndFolderSearchPredicate::test(qk::Vertex* vertex, qk::Graph* graph) {
  if (cancelled.load() != 0) return false;
  const std::wstring& name = nameOf(vertex, indexes_.name, name_);
  // A folder that passes by itself spares the disk read. If its name or limits fail, its files can
  // still qualify it, and testFiles then posts the text.
  if (testNameFolding(name.c_str()) && folderPasses(vertex)) {
    if (showDetails) postFolderOf(vertex, name);
    return true;
  }
  return testFiles(cachedFullPath(vertex, root_, graph, fullPathIndex));
}

namespace {

using FolderPredicatePtr = std::unique_ptr<DriveGraphSearch::Predicate>;
using FolderPredicateMaker = FolderPredicatePtr (*)(const SearchCriteria&, const SearchIndexes&, qk::Vertex*);

// Gives each class a maker of one signature, so that all fit in the table below.
template <class P>
FolderPredicatePtr make(const SearchCriteria& criteria, const SearchIndexes& indexes, qk::Vertex* root) {
  return std::make_unique<P>(criteria, indexes, root);
}

// By family, then by criteria (none, dates, sizes, both), then wildcard and RegEx.
using S = DriveGraphSearch;
// The order must match the index computed in makeFolderSearchPredicate; a swapped entry would
// still compile but run the wrong search.
const std::array<FolderPredicateMaker, 24> folderPredicateMakers = {
    make<S::FolderSearchPredicate>, make<S::FolderSearchPredicateRegEx>,
    make<S::FolderDateSearchPredicate>, make<S::FolderDateSearchPredicateRegEx>,
    make<S::FolderSizeSearchPredicate>, make<S::FolderSizeSearchPredicateRegEx>,
    make<S::FolderDateSizeSearchPredicate>, make<S::FolderDateSizeSearchPredicateRegEx>,
    make<S::FileSearchPredicate>, make<S::FileSearchPredicateRegEx>,
    make<S::FileDateSearchPredicate>, make<S::FileDateSearchPredicateRegEx>,
    make<S::FileSizeSearchPredicate>, make<S::FileSizeSearchPredicateRegEx>,
    make<S::FileDateSizeSearchPredicate>, make<S::FileDateSizeSearchPredicateRegEx>,
    make<S::FileAndFolderSearchPredicate>, make<S::FileAndFolderSearchPredicateRegEx>,
    make<S::FileAndFolderDateSearchPredicate>, make<S::FileAndFolderDateSearchPredicateRegEx>,
    make<S::FileAndFolderSizeSearchPredicate>, make<S::FileAndFolderSizeSearchPredicateRegEx>,
    make<S::FileAndFolderDateSizeSearchPredicate>, make<S::FileAndFolderDateSizeSearchPredicateRegEx>,
};

}  // namespace

std::unique_ptr<DriveGraphSearch::Predicate> makeFolderSearchPredicate(int lookAt, bool useRegEx,
                                                                       const SearchCriteria& criteria,
                                                                       const SearchIndexes& indexes,
                                                                       qk::Vertex* root) {
  if (lookAt < 0 || lookAt > 2) return nullptr;
  // Dates add 1 and sizes 2, so kind runs from 0 to 3. LookAt 1 with sizes only and RegEx gives 8
  // + 4 + 1 = 13, FileSizeSearchPredicateRegEx; the highest index is 16 + 6 + 1 = 23, the last
  // entry.
  const int kind = (criteria.hasDates() ? 1 : 0) + (criteria.hasSizes() ? 2 : 0);
  const auto index = static_cast<std::size_t>(lookAt * 8 + kind * 2 + (useRegEx ? 1 : 0));
  return folderPredicateMakers[index](criteria, indexes, root);
}
