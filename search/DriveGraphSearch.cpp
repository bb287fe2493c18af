/*
 * Runs one folder search from its parameters to its results on the worker's thread. run() builds a
 * predicate from the criteria, lets a depth-first visitor collect the matching folders, has
 * acceptCount() decide whether they may be shown, and then output() builds the HTML list and
 * passes each folder to DiagramSelection. The visitor stays behind as a result for the launcher,
 * while the cancel flag is looked at again after the traversal, after the questions and before the
 * closing log line.
 */
#include "search/DriveGraphSearch.h"

#include <mutex>
#include <vector>

#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/Stopwatch.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/Graph.h"
#include "search/DiagramSelection.h"
#include "search/FolderSearchPredicates.h"
#include "search/FullPathCache.h"
#include "search/SearchHost.h"
#include "search/SearchProgressTarget.h"
#include "search/SearchRun.h"

namespace {

const wchar_t* const caption = L"Find & Select Folders";
constexpr std::uint64_t tickEvery = 50;

}  // namespace

DriveGraphSearch::DriveGraphSearch() = default;
DriveGraphSearch::~DriveGraphSearch() = default;

SearchCriteria DriveGraphSearch::criteria() const { return SearchCriteria{findWhat, DateFrom, DateTo, SizeMin, SizeMax}; }

// For example, the long form for "tmp" with LookAt 1 and LookIn 0 begins "Folders containing tmp
// files", goes on with the criteria's text and ends with " on Disk " and the drive's root. An
// index outside 0 to 2 adds no words.
std::wstring DriveGraphSearch::description(bool longForm) const {
  std::wstring text = longForm ? L"Folders containing " + findWhat : findWhat;
  if (longForm) {
    static const wchar_t* const lookAtText[] = {L" folders", L" files", L" files and folders"};
    if (LookAt >= 0 && LookAt <= 2) text += lookAtText[LookAt];
    text += criteriaDescription(criteria());
  }
  const std::wstring root = driveRecord != nullptr ? driveRecord->root : std::wstring();
  if (LookIn == 0) {
    text += L" on Disk " + root;
  } else if (LookIn == 1) {
    text += L" in Diagram " + root;
  } else if (LookIn == 2 && lookInFolder != nullptr && driveRecord != nullptr && driveRecord->store != nullptr) {
    text += L" in " +
            readFullPath(lookInFolder, driveRecord->store->schema().propertyIndex[PropertySchema::vertexFullPath]);
  }
  return text;
}

void DriveGraphSearch::postStatus(const std::wstring& text) {
  if (progressTarget != nullptr) progressTarget->postText(1, text);
}

void DriveGraphSearch::postProgressTick() {
  if (progressTarget != nullptr) progressTarget->postProgress(-1);
}

// Sets the start folder even when it answers null. LookIn 1 also starts at the drive's root, but
// walks the diagram's own graph, so without a host or a diagram there is nothing to search.
qk::Graph* DriveGraphSearch::searchedGraph(qk::Vertex*& start) {
  start = LookIn == 2 ? lookInFolder : driveRecord->rootVertex;
  if (LookIn == 0 || LookIn == 2) return driveRecord->graph;
  SearchDiagram* diagram = host != nullptr ? host->diagram() : nullptr;
  return LookIn == 1 && diagram != nullptr ? diagram->shownGraph() : nullptr;
}

void DriveGraphSearch::run() {
  if (driveRecord == nullptr || driveRecord->store == nullptr || driveRecord->store->scans().threadPool == nullptr)
    throw std::logic_error("The search has no drive");
  UpdateScanHold hold(driveRecord->updateScan);
  // The flag and the results of the previous run are cleared before the first early return, so a
  // run that ends early leaves no old matches. selectionChanged is not touched here, since the
  // launcher clears it.
  cancel.exchange(0);
  diagramChanged = false;
  resultsText.clear();
  searchLog(host, searchStartedLine());
  stopwatch watch;
  visitor.reset();
  const SearchIndexes indexes = SearchIndexes::of(*driveRecord->store);
  auto predicate = makeFolderSearchPredicate(LookAt, UseRegEx, criteria(), indexes, driveRecord->rootVertex);
  postStatus(L"Searching");
  if (!predicate) return;
  predicate->progressTarget = progressTarget;
  predicate->showDetails = ShowMoreDetails;
  qk::Vertex* start = nullptr;
  qk::Graph* graph = searchedGraph(start);
  if (graph == nullptr || start == nullptr) return;
  if (SearchDiagram* diagram = host != nullptr ? host->diagram() : nullptr) {
    // Takes the mutex that the canvas's main-thread steps also lock, so the lists aren't rebuilt
    // while such a step reads the diagram.
    std::lock_guard<std::recursive_mutex> lock(diagram->mutex());
    graph->updateIncidenceLists(true);
  }
  // The limit is one above maxResults, 10001, so that a full visitor proves there are too many
  // matches, while exactly 10000 can still be accepted.
  visitor = std::make_unique<qk::DirectedDepthFirstVertexSearchVisitor>(graph, start, indexes.visited,
                                                                        predicate.get(), maxResults + 1);
  const std::wstring error = runTraversal(
      *driveRecord->store->scans().threadPool, *visitor, cancel, [&] { predicate->cancelled.exchange(1); },
      [&](std::uint64_t count) { postStatus(L"Searching (" + std::to_wstring(count) + L" matches found so far)"); });
  predicate.reset();
  if (!error.empty()) {
    // Dropped before the error is passed on, so no partial matches remain as a result.
    visitor.reset();
    failTraversal(error);
  }
  if (!acceptCount(visitor->count())) return;
  output();
  if (cancel.load() == 0) searchLog(host, searchTookLine(watch));
}

// With no cancel, 500 matches pass without a question, 501 need the user's consent and 10001 are
// refused. A cancelled search with no matches is dropped silently, without the box for empty
// results.
bool DriveGraphSearch::acceptCount(std::uint64_t count) {
  bool keep = true;
  if (cancel.load() != 0) {
    keep = count != 0 && searchAsk(host, L"Incomplete Search Results", partialResultsQuestion(count), false);
    // The user has accepted the partial results, so the cancel is used up; left set, it would make
    // the test at the end discard them. A cancel that arrives during a later question still does.
    if (keep) cancel.exchange(0);
  }
  if (keep && count > maxResults) {
    const std::wstring text = L"Too many folders.\n\nThe search has found more than " + std::to_wstring(maxResults) +
                              L" folders matching the criteria. Narrow your search down please.";
    searchLog(host, escapeHtml(text), true);
    searchTell(host, caption, text, true, true);
    keep = false;
  } else if (keep && count > askAbove) {
    const std::wstring n = std::to_wstring(count);
    keep = searchAsk(host, caption,
                     L"The search has found " + n + L" folders matching the criteria.\n\nConsider narrowing your "
                     L"search down. Would you like to continue and display all " + n + L" folders?",
                     true);
  } else if (keep && count == 0) {
    postStatus(L"Finished");
    if (progressTarget != nullptr) progressTarget->postText(2, L"No matching folders found");
    if (progressTarget != nullptr) progressTarget->postText(3, L"");
    searchTell(host, L"Empty Search Results",
               L"Empty search results. No matching folders found\n\nThe search has discovered no files/folders "
               L"that match the given criteria",
               false, false);
    return false;
  }
  // An outcome the user declined or the limits refused shows nothing: no visitor, no tab.
  if (!keep || cancel.load() != 0) visitor.reset();
  return visitor != nullptr;
}

void DriveGraphSearch::output() {
  const std::uint64_t fullPathIndex = driveRecord->store->schema().propertyIndex[PropertySchema::vertexFullPath];
  // The root and graph are the drive's own even when the search began at a lower folder, so paths
  // to add are worked out from the drive's root. LookIn 1 never adds, as its matches come from the
  // shown graph.
  DiagramSelection selection(host != nullptr ? host->diagram() : nullptr, driveRecord->rootVertex, driveRecord->graph,
                             driveRecord->store->schema().propertyIndex[PropertySchema::vertexHidden],
                             LookIn != 1 && AddToDiagram);
  postStatus(L"Outputting results");
  std::uint64_t handled = 0;
  std::wstring html;
  for (qk::Vertex* v = visitor->first(); v != nullptr; v = visitor->next()) {
    if (++handled % tickEvery == 0) postProgressTick();
    const std::wstring path = cachedFullPath(v, driveRecord->rootVertex, driveRecord->graph, fullPathIndex);
    if (ListInOutputWindow) {
      // The heading is written with the first match only, so an empty text means that nothing was
      // listed.
      if (html.empty()) html = L"<BR><U><I>Find &amp; Select Results:</I></U><BR>";
      html += escapeHtml(folderName(v)) + L"<BR><FONT COLOR=\"Gray\">" + escapeHtml(path) + L"</FONT><BR>";
    }
    selection.take(v);
  }
  postProgressTick();
  if (!html.empty()) resultsText = html + L"<BR>";
  // Passing the count on keeps the ticks evenly spaced across both loops.
  selection.finish([this](const std::wstring& text) { postStatus(text); }, [this] { postProgressTick(); }, handled);
  selectionChanged = selectionChanged || selection.selectionChanged;
  diagramChanged = selection.added;
}
