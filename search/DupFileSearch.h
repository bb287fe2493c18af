#pragma once
// DupFileSearch: the duplicate-file search of one drive. It walks the drive's folders (the
// whole disk or one folder's subtree) on a second pool worker; its predicate lists each
// folder once and keeps the candidate files of the folders that hold any. Afterwards the
// run groups the kept files by size and exact name and, when asked, splits each group by
// the MD5 checksum of the contents; it then lists the groups for the log, selects their
// folders in the diagram and leaves the groups for the result tab. The drive record holds it
// in its duplicate-search slot.
//
// Protocol: as DriveGraphSearch's. Every run starts with empty listings, tables and groups
// and releases the listings on every way out.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "disk/DriveSearchItems.h"
#include "search/DupFileGroup.h"
#include "search/SearchCriteria.h"

namespace qk {
class DirectedDepthFirstVertexSearchVisitor;
class Vertex;
}  // namespace qk
struct DriveRecord;
class FolderPrefetch;
class SearchHost;
class SearchProgressTarget;
class ThreadPool;
struct SearchIndexes;

class DupFileSearch : public DriveSearchSlot {
 public:
  class Predicate;
  class FileSearchPredicate;
  class FileSearchPredicateRegEx;
  class FileDateSearchPredicate;
  class FileDateSearchPredicateRegEx;
  class FileSizeSearchPredicate;
  class FileSizeSearchPredicateRegEx;
  class FileDateSizeSearchPredicate;
  class FileDateSizeSearchPredicateRegEx;
  using SearchDates = ::SearchDates;
  using SearchSizes = ::SearchSizes;

  // More result folders than this (1000000; lowered by tests) are refused; the traversal
  // stops one further. The refusal always names 1000000.
  static std::uint64_t maxFolders;
  // More groups than this are shown only when the user agrees.
  static constexpr std::size_t askAboveGroups = 200;

  DupFileSearch();
  ~DupFileSearch() override;

  void run() override;

  // The result title: the short form (the tab's caption) or the long form.
  std::wstring description(bool longForm) const;
  SearchCriteria criteria() const;

  // Appends a kept listing (not changed afterwards); called by the predicates on the
  // traversal's thread.
  void keepScan(std::shared_ptr<KeptFolder> folder);
  // Fills the size table from the kept listings: every kept file whose size and name another
  // kept file may share (equal size and name hash), under its size and exact name; a file
  // whose folder already has an entry of that name and size is left out. (A file of a size
  // and name no other file has can be nobody's duplicate, so it gets no entry.) False when
  // the cancel flag was set meanwhile (the table is then incomplete).
  bool groupBySizeAndName(DupFileSizeTable& table);
  // Fills groups from the names of the table with two or more files, in the fixed order:
  // by size, largest first, then by name (code points); entries by folder path. With
  // checksums, a name's files are split by checksum and only equal checksums shared by two
  // or more files form groups; a file whose checksum cannot be computed joins none and is
  // counted in unreadableCount (the first one's path in firstUnreadable). The checksums are
  // read on the calling thread and free workers of the pool (when given). False when the
  // cancel flag was set meanwhile.
  bool groupByChecksum(DupFileSizeTable& table, bool calculateChecksums, ThreadPool* pool = nullptr);
  // The threads that read the checksums with this pool (none: the calling one alone): one
  // per processor the pool was made for, the calling thread included.
  static unsigned checksumThreads(const ThreadPool* pool);
  // The names of the table with two or more files, in the fixed order (size descending,
  // then name).
  static std::vector<std::pair<std::uint64_t, const DupFileNameTable::value_type*>> candidateNames(
      const DupFileSizeTable& table);

  // The files in the order of their folder paths.
  static DupFileInfo sortedByFolder(const DupFileInfo& files);

  // Parameters, filled by the launcher before each run.
  DriveRecord* driveRecord = nullptr;
  qk::Vertex* lookInFolder = nullptr;
  std::wstring findWhat;
  int lookIn = 1;  // 0 "All disks" (the current disk), 1 the current disk, 2 the chosen folder
  bool calculateFileChecksums = false;
  bool listInOutputWindow = true;
  bool addToDiagram = false;
  wxDateTime dateFrom;  // invalid: no bound
  wxDateTime dateTo;
  int sizeMin = -1;  // KB; negative: no bound
  int sizeMax = -1;
  SearchProgressTarget* progressTarget = nullptr;
  SearchHost* host = nullptr;
  bool showMoreDetails = true;
  bool useRegEx = false;

  // Results of the last run.
  std::unique_ptr<qk::DirectedDepthFirstVertexSearchVisitor> visitor;
  std::unique_ptr<Predicate> predicate;
  std::wstring htmlText;
  bool selectionChanged = false;
  bool verticesAdded = false;
  std::vector<std::shared_ptr<KeptFolder>> keptScans;
  std::mutex keptScansMutex;
  DupFileSizeTable sizeTable;
  std::vector<DupFileGroup> groups;
  std::size_t unreadableCount = 0;
  std::wstring firstUnreadable;

 private:
  // Empties the kept listings and the size table that points into them.
  void releaseScans();
  void postLine(int line, const std::wstring& text);
  void postPulse();
  // Starts reading the folders below start ahead of the traversal, for the run's predicate.
  std::unique_ptr<FolderPrefetch> startPrefetch(qk::Vertex* start, const SearchIndexes& indexes);
  // The steps after the traversal; false when the run ends there.
  bool acceptTraversal();
  bool groupAndAccept();
  void output();
};
