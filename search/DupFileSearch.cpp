/*
 * Runs one duplicate-file search from start to finish. run() clears what the last run left, builds
 * a predicate for the criteria and lets a depth-first visitor walk the folders while a prefetch
 * reads them ahead. acceptTraversal() and groupAndAccept() then decide in turn whether the run
 * goes on, and output() writes the log text and selects the folders. The steps share the size
 * table, which points into the kept listings, so both must live until output() has read them. A
 * run refused or cancelled before output() leaves visitor null; one that merely finds nothing
 * keeps it.
 */
#include "search/DupFileSearch.h"

#include <algorithm>
#include <functional>

#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/Stopwatch.h"
#include "framework/ThreadPool.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/Graph.h"
#include "search/DiagramSelection.h"
#include "search/DupFilePredicates.h"
#include "search/FolderPrefetch.h"
#include "search/FullPathCache.h"
#include "search/SearchHost.h"
#include "search/SearchProgressTarget.h"
#include "search/SearchRun.h"

namespace {

const wchar_t* const dupSearchCaption = L"Find Duplicate Files";
// Workers that read folders ahead of the traversal (at most the processor count).
constexpr unsigned prefetchWorkers = 8;

// Releases the search's kept listings on every way out of a run.
class ScanRelease {
 public:
  explicit ScanRelease(std::function<void()> release) : release_(std::move(release)) {}
  ~ScanRelease() { release_(); }

 private:
  std::function<void()> release_;
};

}  // namespace

std::uint64_t DupFileSearch::maxFolders = 1000000;

DupFileSearch::DupFileSearch() { sizeTable.max_load_factor(1.0f); }

DupFileSearch::~DupFileSearch() = default;

SearchCriteria DupFileSearch::criteria() const { return SearchCriteria{findWhat, dateFrom, dateTo, sizeMin, sizeMax}; }

// Builds the title in three parts: the pattern, the criteria for the long form, and the place.
// With "*.txt", lookIn 1 and the root "C:" the short form is "Duplicate *.txt files on Disk C:".
// When lookIn is 2 but the folder or the store is null, the place is left out.
std::wstring DupFileSearch::description(bool longForm) const {
  std::wstring text = L"Duplicate " + findWhat + L" files";
  if (longForm) text += criteriaDescription(criteria());
  const std::wstring root = driveRecord != nullptr ? driveRecord->root : std::wstring();
  if (lookIn == 0) {
    text += L" on all Disks";
  } else if (lookIn == 1) {
    text += L" on Disk " + root;
  } else if (lookIn == 2 && lookInFolder != nullptr && driveRecord != nullptr && driveRecord->store != nullptr) {
    text += L" in " +
            readFullPath(lookInFolder, driveRecord->store->schema().propertyIndex[PropertySchema::vertexFullPath]);
  }
  return text;
}

void DupFileSearch::keepScan(std::shared_ptr<KeptFolder> folder) {
  std::lock_guard<std::mutex> lock(keptScansMutex);
  keptScans.push_back(std::move(folder));
}

void DupFileSearch::releaseScans() {
  // The table goes first because its entries point into the listings freed below.
  sizeTable.clear();
  std::lock_guard<std::mutex> lock(keptScansMutex);
  keptScans.clear();
  // clear() keeps the vector's capacity; this asks for that memory back too.
  keptScans.shrink_to_fit();
}

void DupFileSearch::postLine(int line, const std::wstring& text) {
  if (progressTarget != nullptr) progressTarget->postText(line, text);
}

void DupFileSearch::postPulse() {
  if (progressTarget != nullptr) progressTarget->postProgress(-1);
}

void DupFileSearch::run() {
  // Checked before anything is reset, so a run that throws here leaves the previous results as
  // they were.
  if (driveRecord == nullptr || driveRecord->store == nullptr || driveRecord->store->scans().threadPool == nullptr)
    throw std::logic_error("The search has no drive");
  UpdateScanHold hold(driveRecord->updateScan);
  cancel.exchange(0);
  verticesAdded = false;
  htmlText.clear();
  releaseScans();
  groups.clear();
  unreadableCount = 0;
  firstUnreadable.clear();
  // Declared after the scan hold and before the prefetch. Locals are destroyed in reverse order,
  // so on an early return or an exception the prefetch ends first, then the listings go, and the
  // hold is given up last.
  ScanRelease release([this] { releaseScans(); });
  searchLog(host, searchStartedLine());
  stopwatch watch;
  // The visitor keeps a raw pointer to the predicate, so it must go before the predicate is
  // replaced below.
  visitor.reset();
  const SearchIndexes indexes = SearchIndexes::of(*driveRecord->store);
  predicate = makeDupFilePredicate(useRegEx, criteria(), indexes.fullPath, this, driveRecord->graph,
                                   driveRecord->rootVertex);
  postLine(1, L"Searching");
  predicate->progressTarget = progressTarget;
  predicate->showDetails = showMoreDetails;
  if (lookIn < 0 || lookIn > 2) return;
  // The values 0 and 1 both start at the root; they differ in the title and in whether output()
  // may add folders to the diagram.
  qk::Vertex* start = lookIn == 2 ? lookInFolder : driveRecord->rootVertex;
  if (start == nullptr || driveRecord->graph == nullptr) return;
  if (SearchDiagram* diagram = host != nullptr ? host->diagram() : nullptr) {
    // The graph's lists are rebuilt under the diagram's mutex. Without a diagram this step is
    // skipped altogether.
    std::lock_guard<std::recursive_mutex> lock(diagram->mutex());
    driveRecord->graph->updateIncidenceLists(true);
  }
  auto prefetch = startPrefetch(start, indexes);
  // The extra one lets acceptTraversal() tell a full result from an excessive one: with a limit of
  // 1000000, a count of 1000000 passes and 1000001 is refused.
  visitor = std::make_unique<qk::DirectedDepthFirstVertexSearchVisitor>(driveRecord->graph, start, indexes.visited,
                                                                        predicate.get(), maxFolders + 1);
  const std::wstring error = runTraversal(
      *driveRecord->store->scans().threadPool, *visitor, cancel, [this] { predicate->cancelled.exchange(1); },
      [this](std::uint64_t count) {
        postLine(1, L"Searching (" + std::to_wstring(count) + L" files matching the criteria)");
      });
  prefetch.reset();
  // The predicate is a member and outlives this run, so its raw pointer to the destroyed prefetch
  // must not stay behind.
  static_cast<FileSearchPredicate&>(*predicate).prefetch = nullptr;
  if (!error.empty()) {
    visitor.reset();
    failTraversal(error);
  }
  if (!acceptTraversal() || !groupAndAccept()) return;
  // Catches a cancel that arrives after the grouping has finished, for example while the question
  // about many groups is open.
  if (cancel.load() != 0) {
    visitor.reset();
    return;
  }
  output();
  // A cancel during output() leaves the results in place, but no time is logged.
  if (cancel.load() == 0) searchLog(host, searchTookLine(watch));
}

std::unique_ptr<FolderPrefetch> DupFileSearch::startPrefetch(qk::Vertex* start, const SearchIndexes& indexes) {
  // The folders in the traversal's order, with their paths, built on this thread.
  _Predicate all;
  // This first walk is given the same visited property as the real traversal, so it runs to its
  // end here, before run() builds that visitor.
  qk::DirectedDepthFirstVertexSearchVisitor walk(driveRecord->graph, start, indexes.visited, &all, 0);
  std::vector<std::pair<qk::Vertex*, std::wstring>> folders;
  for (qk::Vertex* folder = walk.first(); folder != nullptr; folder = walk.next())
    folders.emplace_back(folder, cachedFullPath(folder, driveRecord->rootVertex, driveRecord->graph, indexes.fullPath));
  ThreadPool& pool = *driveRecord->store->scans().threadPool;
  // At least one worker and at most eight: a growth step of 4 gives 4, 16 gives 8 and 0 gives 1.
  const unsigned workers = std::max(1u, std::min(prefetchWorkers, pool.growthStep()));
  auto& scanner = static_cast<FileSearchPredicate&>(*predicate);
  auto prefetch = std::make_unique<FolderPrefetch>(scanner, std::move(folders), pool, workers);
  // Only a borrowed pointer. The caller owns the prefetch and must clear this field once it has
  // destroyed it.
  scanner.prefetch = prefetch.get();
  return prefetch;
}

bool DupFileSearch::acceptTraversal() {
  const std::uint64_t count = visitor->count();
  if (cancel.load() != 0) {
    // With nothing found there is no partial result to offer, so the user is not asked.
    if (count == 0 || !searchAsk(host, L"Incomplete Search Results", partialResultsQuestion(count), false)) {
      visitor.reset();
      return false;
    }
    // The user wants the partial result. The flag has to be cleared, or both grouping steps would
    // see it and report a cancel.
    cancel.exchange(0);
  }
  if (count <= maxFolders) return true;
  const std::wstring text = L"Too many folders.\n\nThe search has found more than 1000000"
                            L" folders that contain files matching the criteria. Narrow your search down please.";
  searchLog(host, escapeHtml(text), true);
  searchTell(host, dupSearchCaption, text, true, true);
  visitor.reset();
  return false;
}

bool DupFileSearch::groupAndAccept() {
  // The order matters: the second step forms the groups from the table the first one fills. Either
  // returns false on a cancel, and the half-built result is then dropped.
  if (!groupBySizeAndName(sizeTable) ||
      !groupByChecksum(sizeTable, calculateFileChecksums, driveRecord->store->scans().threadPool)) {
    visitor.reset();
    return false;
  }
  if (unreadableCount != 0)
    searchLog(host,
              escapeHtml(L"The checksums of " + std::to_wstring(unreadableCount) +
                         L" files could not be computed; they are in no group. The first: " + firstUnreadable),
              true);
  // Exactly 200 groups pass without a question; 201 ask.
  if (groups.size() > askAboveGroups) {
    const bool yes = searchAsk(host, dupSearchCaption,
                               L"The search has found " + std::to_wstring(groups.size()) +
                                   L" unique files matching the criteria.\n\nConsider narrowing your search down. "
                                   L"Would you like to continue and display all files?",
                               true);
    if (!yes) visitor.reset();
    return yes;
  }
  // Two different empty results: no folder held a matching file, or some did but no two files
  // formed a group. Each gets its own wording, and the visitor is kept in both cases.
  const bool noFolders = visitor->count() == 0;
  if (!noFolders && !groups.empty()) return true;
  postLine(1, L"Finished");
  postLine(2, noFolders ? L"No matching files found" : L"No duplicate files matching the criteria found");
  postLine(3, L"");
  searchTell(host, L"Empty Search Results",
             noFolders ? L"Empty search results. No matching folders found\n\nThe search has discovered no "
                         L"files/folders that match the given criteria"
                       : L"Empty search results. No duplicate files found\n\nThe search has discovered no duplicate "
                         L"files that match the given criteria",
             false, false);
  return false;
}

void DupFileSearch::output() {
  // Folders may be added to the diagram only for the current disk or a chosen folder; with lookIn
  // 0 the option has no effect.
  DiagramSelection selection(host != nullptr ? host->diagram() : nullptr, driveRecord->rootVertex, driveRecord->graph,
                             driveRecord->store->schema().propertyIndex[PropertySchema::vertexHidden],
                             (lookIn == 1 || lookIn == 2) && addToDiagram);
  const bool selecting = host != nullptr && host->diagram() != nullptr;
  postLine(1, L"Outputting results");
  std::wstring html;
  for (const auto& [size, name] : candidateNames(sizeTable)) {
    const DupFileInfo entries = sortedByFolder(*name->second);
    if (listInOutputWindow) {
      // The heading is written with the first name only, so html stays empty when there is nothing
      // to list.
      if (html.empty()) html = L"<BR><U><I>Duplicate Files:</I></U><BR>";
      html += escapeHtml(name->first) + L"<BR><FONT COLOR=\"Gray\">";
      for (const DupFileCandidate& entry : entries) html += escapeHtml(entry.folderPath()) + L"<BR>";
      html += L"</FONT><BR>";
    }
    if (!selecting) continue;
    // A folder path that no longer resolves (the disk changed meanwhile) is skipped.
    for (const DupFileCandidate& entry : entries)
      if (qk::Vertex* folder = findVertexByPath(entry.folderPath(), driveRecord->graph, driveRecord->rootVertex))
        selection.take(folder);
  }
  // Must wait until the loop is done, because the names it reads belong to the size table. The
  // selection holds graph vertices and needs no listing.
  releaseScans();
  postPulse();
  if (!html.empty()) htmlText = html + L"<BR>";
  selection.finish([this](const std::wstring& text) { postLine(1, text); }, [this] { postPulse(); }, 0);
  // A change reported by an earlier run is kept, since run() does not reset this flag.
  // verticesAdded, by contrast, describes this run alone.
  selectionChanged = selectionChanged || selection.selectionChanged;
  verticesAdded = selection.added;
}
