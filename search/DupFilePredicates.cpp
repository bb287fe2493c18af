/*
 * Decides folder by folder whether the duplicate search has a result there, and hands the
 * candidate files of such a folder to the owner. test builds the folder's path and takes a listing
 * read ahead if there is one; otherwise scanFolder lists the folder on the spot. Both ways rest on
 * the same split: listFolder only computes a listing, and its caller posts the path and calls
 * keepScan. The factory at the end picks the class from a table indexed by the criteria and the
 * kind of expression.
 */
#include "search/DupFilePredicates.h"

#include <array>
#include <cwchar>

#include "disk/ProgressThrottle.h"
#include "framework/Wildcard.h"
#include "platform/files/FileTime.h"
#include "search/FolderPrefetch.h"
#include "search/FullPathCache.h"
#include "search/SearchProgressTarget.h"

namespace {

constexpr DWORD folderTextIntervalMs = 300;

// One throttle for the folder paths of every duplicate search of the process (the folder
// search keeps its own).
ProgressThrottle& folderTextThrottle() {
  // Built on the first call; the language makes that initialization happen once even when several
  // threads arrive together.
  static ProgressThrottle instance;
  return instance;
}

}  // namespace

// The pattern is stored in upper case because testUpperName upper-cases each name before it is
// matched; both sides must be folded the same way. The RegEx classes replace the pattern in their
// own constructors.
DupFileSearch::Predicate::Predicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex,
                                    DupFileSearch* owner, qk::Graph* graph, qk::Vertex* root)
    : pattern(upperCaseCopy(criteria.findWhat)),
      fullPathIndex(fullPathIndex),
      owner(owner),
      graph(graph),
      root_(root) {}

bool DupFileSearch::Predicate::test(qk::Vertex*, qk::Graph*) { return false; }

bool DupFileSearch::Predicate::testName(const std::wstring& upperName) {
  return wildcardMatch(upperName.c_str(), pattern.c_str());
}

bool DupFileSearch::Predicate::testUpperName(const wchar_t* name) {
  // One buffer per thread: the listings of a run are read on several threads at once.
  thread_local std::wstring upper;
  // The buffer keeps its capacity between calls, so later names on the same thread reuse it.
  upperCaseInto(upper, name);
  // testName is virtual: the same call ends in the wildcard match here and in the expression match
  // for a RegEx class.
  return testName(upper);
}

void DupFileSearch::Predicate::postFolder(const std::wstring& path) {
  // The target is checked first, so a search without one does not use up the interval that all
  // searches share.
  if (progressTarget == nullptr || !folderTextThrottle().due(GetTickCount64(), folderTextIntervalMs)) return;
  progressTarget->postText(2, path);
}

DupFileSearch::FileSearchPredicate::FileSearchPredicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex,
                                                        DupFileSearch* owner, qk::Graph* graph, qk::Vertex* root)
    : Predicate(criteria, fullPathIndex, owner, graph, root) {}

// A false answer means that the folder is no result, that its path could not be built or that the
// run was cancelled; the caller can't tell these apart.
bool DupFileSearch::FileSearchPredicate::test(qk::Vertex* vertex, qk::Graph* searched) {
  if (cancelled.load() != 0) return false;
  const std::wstring path = cachedFullPath(vertex, root_, searched, fullPathIndex);
  FolderListing listing;
  // The prefetch is asked only when it exists and the path is known. The flag is read again before
  // the folder is listed here, since a cancel may have come in while the path was built.
  if (prefetch == nullptr || path.empty() || !prefetch->take(vertex, listing))
    return cancelled.load() == 0 && scanFolder(path);
  // listFolder posts nothing, so for a listing read ahead the path is posted here, when its result
  // is used.
  if (showDetails) postFolder(path);
  // kept is set only when result is true, so the owner gets no null listing. Moving kept away
  // leaves result intact for the return.
  if (listing.result && owner != nullptr) owner->keepScan(std::move(listing.kept));
  return listing.result;
}

// A null range means that the criterion was not asked for and lets every file through; the derived
// classes point these members at their own base parts.
bool DupFileSearch::FileSearchPredicate::criteriaPass(const WIN32_FIND_DATAW& file) const {
  if (sizes_ != nullptr && !sizes_->admits(findDataSize(file.nFileSizeHigh, file.nFileSizeLow))) return false;
  return dates_ == nullptr || dates_->admits(file.ftLastWriteTime);
}

bool DupFileSearch::FileSearchPredicate::testFile(const WIN32_FIND_DATAW& file) {
  return criteriaPass(file) && testUpperName(file.cFileName);
}

// Without nameInResult_ the name is left to the scan's pattern. testFile still checks it later, so
// a folder can be a result and yet keep no candidates.
bool DupFileSearch::FileSearchPredicate::resultCheck(const WIN32_FIND_DATAW& file) {
  return criteriaPass(file) && (!nameInResult_ || testUpperName(file.cFileName));
}

bool DupFileSearch::FileSearchPredicate::scanFolder(const std::wstring& fullPath) {
  // A folder whose path could not be built is not listed (an empty path names no folder).
  if (fullPath.empty()) return false;
  if (showDetails) postFolder(fullPath);
  FolderListing listing = listFolder(scan_, fullPath);
  if (listing.result && owner != nullptr) owner->keepScan(std::move(listing.kept));
  return listing.result;
}

// Works in two passes: the first stops at the first file that makes the folder a result, the
// second collects the candidates. Folders without a result thus cost no allocation for a kept
// listing, and their kept stays null.
FolderListing DupFileSearch::FileSearchPredicate::listFolder(FolderScan& scan, const std::wstring& fullPath) {
  FolderListing listing;
  if (fullPath.empty()) return listing;
  // A RegEx class must see every file, as the scan can't apply an expression; the wildcard classes
  // let the scan narrow the list with their pattern.
  scan.setup(fullPath, namesFilesItself() ? std::wstring(L"*.*") : pattern, FolderScan::listFilesAndFolders, false);
  scan.run();
  for (const WIN32_FIND_DATAW* file : scan.fileList)
    if (resultCheck(*file)) {
      listing.result = true;
      break;
    }
  if (!listing.result) return listing;
  // Only the candidates are kept, compactly: the grouping's own check, made once, here.
  listing.kept = std::make_shared<KeptFolder>();
  KeptFolder& kept = *listing.kept;
  // One shared path serves the whole folder; the entries made from it later share this string
  // instead of copying it.
  kept.path = std::make_shared<const std::wstring>(fullPath);
  std::vector<const WIN32_FIND_DATAW*> candidates;
  std::size_t nameUnits = 0;
  // Counting comes before copying so that both buffers are reserved once. For a.txt and b10.txt
  // nameUnits is 5 + 7 = 12, and the names start at 0 and 5 in the common text.
  for (const WIN32_FIND_DATAW* file : scan.fileList)
    if (testFile(*file)) {
      candidates.push_back(file);
      nameUnits += std::wcslen(file->cFileName);
    }
  kept.files.reserve(candidates.size());
  kept.names.reserve(nameUnits);
  for (const WIN32_FIND_DATAW* file : candidates)
    kept.add(file->cFileName, findDataSize(file->nFileSizeHigh, file->nFileSizeLow), file->ftLastWriteTime,
             file->dwFileAttributes);
  return listing;
}

namespace {

using PredicatePtr = std::unique_ptr<DupFileSearch::Predicate>;
using Maker = PredicatePtr (*)(const SearchCriteria&, std::uint64_t, DupFileSearch*, qk::Graph*, qk::Vertex*);

// Gives each class's constructor the same plain function signature, so that the classes can stand
// in one table.
template <class P>
PredicatePtr make(const SearchCriteria& criteria, std::uint64_t fullPathIndex, DupFileSearch* owner,
                  qk::Graph* graph, qk::Vertex* root) {
  return std::make_unique<P>(criteria, fullPathIndex, owner, graph, root);
}

// By criteria (none, dates, sizes, both), then wildcard and RegEx.
using D = DupFileSearch;
// The order is tied to the index computed in makeDupFilePredicate: two entries per kind, wildcard
// before RegEx. Moving an entry silently selects another class.
const std::array<Maker, 8> makers = {
    make<D::FileSearchPredicate>,         make<D::FileSearchPredicateRegEx>,
    make<D::FileDateSearchPredicate>,     make<D::FileDateSearchPredicateRegEx>,
    make<D::FileSizeSearchPredicate>,     make<D::FileSizeSearchPredicateRegEx>,
    make<D::FileDateSizeSearchPredicate>, make<D::FileDateSizeSearchPredicateRegEx>,
};

}  // namespace

std::unique_ptr<DupFileSearch::Predicate> makeDupFilePredicate(bool useRegEx, const SearchCriteria& criteria,
                                                               std::uint64_t fullPathIndex, DupFileSearch* owner,
                                                               qk::Graph* graph, qk::Vertex* root) {
  // Dates add 1 and sizes add 2. Sizes alone as a wildcard give 2 * 2 + 0 = 4,
  // FileSizeSearchPredicate; both criteria with RegEx give 3 * 2 + 1 = 7, the last entry.
  const int kind = (criteria.hasDates() ? 1 : 0) + (criteria.hasSizes() ? 2 : 0);
  return makers[static_cast<std::size_t>(kind * 2 + (useRegEx ? 1 : 0))](criteria, fullPathIndex, owner, graph,
                                                                         root);
}
