#pragma once
// DriveGraphSearch: the find-and-select search of one drive. It walks the drive's folder
// graph from a start folder on a second pool worker, tests every folder with one predicate
// (FolderSearchPredicates.h), collects at most 10001 matches, asks the user when there are
// many, builds the HTML list for the log and selects the matches in the diagram (adding
// missing ones when asked). The drive record holds it in its folder-search slot.
//
// Protocol: the launcher fills the parameters, the host and the progress target, clears
// selectionChanged, closeEvent, prepare, clears neverRun and done, starts it on the pool and
// waits; then it reads the failed flag and error, selectionChanged, resultsText and the
// visitor's results. The run holds the drive's update scan off for its whole length.
#include <cstdint>
#include <memory>
#include <string>

#include <wx/datetime.h>

#include "disk/DriveSearchItems.h"
#include "search/SearchCriteria.h"

namespace qk {
class DirectedDepthFirstVertexSearchVisitor;
class Graph;
class Vertex;
}  // namespace qk
struct DriveRecord;
class SearchHost;
class SearchProgressTarget;

class DriveGraphSearch : public DriveSearchSlot {
 public:
  class Predicate;
  class FolderSearchPredicate;
  class FolderDateSearchPredicate;
  class FolderSizeSearchPredicate;
  class FolderDateSizeSearchPredicate;
  class FileSearchPredicate;
  class FileDateSearchPredicate;
  class FileSizeSearchPredicate;
  class FileDateSizeSearchPredicate;
  class FileAndFolderSearchPredicate;
  class FileAndFolderDateSearchPredicate;
  class FileAndFolderSizeSearchPredicate;
  class FileAndFolderDateSizeSearchPredicate;
  class FolderSearchPredicateRegEx;
  class FolderDateSearchPredicateRegEx;
  class FolderSizeSearchPredicateRegEx;
  class FolderDateSizeSearchPredicateRegEx;
  class FileSearchPredicateRegEx;
  class FileDateSearchPredicateRegEx;
  class FileSizeSearchPredicateRegEx;
  class FileDateSizeSearchPredicateRegEx;
  class FileAndFolderSearchPredicateRegEx;
  class FileAndFolderDateSearchPredicateRegEx;
  class FileAndFolderSizeSearchPredicateRegEx;
  class FileAndFolderDateSizeSearchPredicateRegEx;
  using SearchDates = ::SearchDates;
  using SearchSizes = ::SearchSizes;

  // More matches than this are never output; the visitor stops one further.
  static constexpr std::uint64_t maxResults = 10000;
  // More matches than this are output only when the user agrees.
  static constexpr std::uint64_t askAbove = 500;

  DriveGraphSearch();
  ~DriveGraphSearch() override;

  void run() override;

  // The short form (the tab's caption) or the long form (the text above the tab's list).
  std::wstring description(bool longForm) const;
  // Line 1 of the progress dialog; nothing without a progress target.
  void postStatus(const std::wstring& text);
  // Moves the progress gauge without a position; nothing without a progress target.
  void postProgressTick();

  // The search's criteria as the predicates take them.
  SearchCriteria criteria() const;

  // Parameters, filled by the launcher before each run.
  DriveRecord* driveRecord = nullptr;
  qk::Vertex* lookInFolder = nullptr;  // the start folder of LookIn 2 (else the drive's root)
  std::wstring findWhat;
  int LookIn = 0;  // 0 the whole disk, 1 the folders the diagram shows, 2 the look-in folder down
  int LookAt = 0;  // 0 matching folders, 1 folders containing matching files, 2 either
  bool ListInOutputWindow = true;
  bool AddToDiagram = false;
  wxDateTime DateFrom;  // invalid: no bound
  wxDateTime DateTo;
  int SizeMin = -1;  // KB; negative: no bound
  int SizeMax = -1;
  SearchProgressTarget* progressTarget = nullptr;
  SearchHost* host = nullptr;  // null: nothing shown, questions answered No
  bool ShowMoreDetails = true;
  bool UseRegEx = false;

  // Results of the last run, read by the launcher after the completion event.
  // The traversal of the last run; null after a run that found nothing to show.
  std::unique_ptr<qk::DirectedDepthFirstVertexSearchVisitor> visitor;
  std::wstring resultsText;  // the HTML list of the matches, empty when none was listed
  bool selectionChanged = false;
  bool diagramChanged = false;

 private:
  // The parts of run, in its order.
  // Steps after the traversal that may end the run: false when nothing is to be shown.
  bool acceptCount(std::uint64_t count);
  qk::Graph* searchedGraph(qk::Vertex*& start);
  void output();
};
