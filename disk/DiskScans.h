#pragma once
// DiskScans: the scans of the disk store that build and keep its disk graphs: the initial
// scan of every drive at start-up, the update scans of DriveGraphUpdateScan, the hard-linked
// files' table, and the changes of a folder's up-to-date state that every scan, the change
// intake and the cache load make. They run on the application's thread pool.
#include <cstdint>
#include <string>
#include <vector>

#include "disk/PropertySchema.h"
#include "platform/base/Types.h"
#include "platform/files/FindData.h"

class FolderReader;
class FolderScan;
class GlobalData;
class LoadingDialog;
class stopwatch;
class ThreadPool;
struct DriveRecord;
struct ReadFolder;
namespace qk {
class Graph;
class Vertex;
}  // namespace qk

class DiskScans {
 public:
  // The scans work on store's drives, space and property positions.
  explicit DiskScans(GlobalData& store);
  DiskScans(const DiskScans&) = delete;
  DiskScans& operator=(const DiskScans&) = delete;

  // The initial scan (InitialScan.cpp): builds every drive's disk graph from nothing,
  // reading the folders down to the setting "StartUpScanDepth" N in parallel on the thread
  // pool and creating vertices one level further (not read, not up to date). Reports go to
  // target (null: none), which becomes the progress target. Each record's root scan is
  // closed afterwards (its records freed, its event closed). Errors of the graph library
  // and of allocation propagate; std::logic_error when no thread pool is set.
  void initialScan(LoadingDialog* target);
  // Starts the record's own folder scan on its root (counting, case-sensitive) on the pool.
  void startRootScan(DriveRecord& record);
  // Creates the record's disk graph with its drive values and the root vertex (named "C:\").
  void createDiskGraph(DriveRecord& record);
  // Stores a finished scan's results in folder of the record's graph (level 1 is a drive's
  // root); gives each listed subfolder not matching an ignore pattern a vertex and an edge
  // from folder; while limit >= level + 1 reads those subfolders (and theirs, ahead) in
  // parallel on the pool and recurses into them in order. A folder the scan could not read
  // is left not up to date.
  void scanLevel(DriveRecord& record, qk::Vertex* folder, FolderScan& scan, int level, std::int64_t limit);
  // The folders not up to date of a record (DriveRecord::staleFolders) follow every change
  // made through these two, as every scan, the change intake and the cache load make theirs.
  // The caller holds the diagram's mutex of the record (or the drive has no diagram yet).
  // setFolderUpToDate sets the folder's first UpToDate; removeFolder removes the folder and
  // everything below it from the record's graph (as removeFolderSubtree), telling the
  // record's page first (DiskPanelLink::removingFolder).
  void setFolderUpToDate(DriveRecord& record, qk::Vertex* folder, bool upToDate);
  void removeFolder(DriveRecord& record, qk::Vertex* folder);
  // Marks every folder of the record's graph not up to date, the sizes above them not
  // current, and lets refused folders be tried again, so the next update scan reads the
  // drive whole. Takes the diagram's mutex of the record; asks the panel to repaint.
  void markDriveWhole(DriveRecord& record);

  // Files with several hard links (HardLinkFile.cpp). noteLinkedFiles gives a completely
  // read folder's such files to the drive's table (DriveRecord::hardLinks) and marks what it
  // answers: the folders of the other links of a file whose size changed (markLinkedFolders:
  // each folder not up to date and the sizes above it not current; a folder no longer in the
  // graph is forgotten), or the whole drive. Neither is called with the diagram's mutex held
  // by another thread's order: they take it themselves.
  void noteLinkedFiles(DriveRecord& record, const FolderScan& scan);
  void markLinkedFolders(DriveRecord& record, const std::vector<std::wstring>& folders);
  // The tables of the drives with a graph, in "hardlinks.txt" in the data folder, written
  // aside and renamed (a failure is logged); read back at a cached start into the drives of
  // the same root and volume serial. A file that is there but cannot be read or is malformed
  // is logged and every drive with a graph is marked whole; a missing one is an empty table.
  void saveHardLinks(const std::wstring& folder);
  void loadHardLinks(const std::wstring& folder);
  // Name, creation and modification times and attributes of a folder from its find record.
  void setFolderFromFindData(qk::Vertex* vertex, const WIN32_FIND_DATAW& findData);

  // The update scan (UpdateScan.cpp), run by the record's DriveGraphUpdateScan: rescans the
  // folders that are not up to date, highest Priority first, each with its stale subfolders
  // down to 100 levels; refreshes values, adds new subfolders, removes vanished and ignored
  // ones with their subtrees, then lowers the priorities and recomputes subtree sizes. Every
  // change of the graph is made under the diagram's mutex of the record's disk panel, per
  // folder; without a panel nothing is updated. Logs its start, its time and "is up-to-date";
  // posts the panel's scan events (pulses and texts throttled by "UpdateScanProgressTimeout");
  // the finished event is DriveGraphUpdateScan's, posted once the run has ended. With no
  // folder to read it still adds up the subtree sizes when they are not current. A folder that cannot be read keeps its
  // values and children, stays not up to date and is logged once (a refused one is left out of later runs,
  // DriveGraphUpdateScan::noteDenied); only a folder found gone, with the drive's root still the one found at
  // discovery, loses its subtree; a root made again on the drive's own file system is taken as the drive and marks it
  // whole (markDriveWhole); otherwise the drive is not available: logged once, the run ends and nothing is removed.
  void updateScan(DriveRecord& record);
  // The folders below the record's root whose first UpToDate is clear, highest Priority
  // first (equal priorities oldest folder first), without the folders whose listing was
  // refused. Taken from the record's set of such folders, not by walking the graph. True
  // when refused folders were left out.
  bool collectNotUpToDate(DriveRecord& record, std::vector<qk::Vertex*>& out);
  // Brings a folder in step with its finished scan and reads its stale subfolders while
  // limit >= level + 1; the folder becomes up to date when all of them were read or left,
  // stale, at the limit for the scan's next pass (DriveGraphUpdateScan::leftAtLimit), and
  // nothing marked it since its listing began (StaleFolders::beginRead).
  void updateSubtree(qk::Graph& graph, qk::Vertex* folder, FolderScan& scan, DriveRecord& record, int level, int limit);
  // Reads the pending subfolders (pending[i] belongs to folderList[i]) in parallel on the
  // pool, each opened from parentScan's kept folder when it has one, and updates each in
  // order; an updated entry becomes null.
  void rescanChildren(const std::vector<WIN32_FIND_DATAW*>& folderList, std::vector<qk::Vertex*>& pending,
                      qk::Graph& graph, const FolderScan& parentScan, DriveRecord& record, int level, int limit);

  ThreadPool* threadPool = nullptr;  // the application's pool, set at start-up

 private:
  // Size, file count, last-scan values and the first UpToDate of a scanned folder.
  void storeScanResults(DriveRecord& record, qk::Vertex* folder, const FolderScan& scan);
  // Stores a read folder's results, gives its subfolders vertices and edges and recurses
  // into those the reader reads.
  void buildFolder(DriveRecord& record, qk::Vertex* folder, ReadFolder& read, FolderReader& reader);

  // Parts of the update scan (UpdateScan.cpp).
  void rescanCollected(DriveRecord& record, const std::vector<qk::Vertex*>& stale);
  void finishUpdateScan(DriveRecord& record, stopwatch& watch);
  // Whether the sizes below the record's root are not all current: its second UpToDate is
  // clear. Whoever clears a folder's second flag clears those of its ancestors up to the
  // root (the rescan marks, the change intake), and new folders come only with a scan that
  // adds the sizes up at its end, so the root's flag answers for every folder.
  bool subtreeSizesStale(DriveRecord& record);
  // Adds up the subtree sizes of the record's graph from its root under the diagram's
  // mutex, marking them current; logs the time when it took over 0.1 s.
  void computeSubtreeSizes(DriveRecord& record);
  // False when the folder was not read: gone (its subtree removed) or unreadable (kept).
  bool acceptFolderRead(qk::Vertex* folder, FolderScan& scan, DriveRecord& record);
  void storeRescanValues(qk::Vertex* folder, const FolderScan& scan);
  // Matches the listed subfolders with the folder's children: refreshes stale ones, removes
  // vanished and ignored ones, adds new ones; pending gets the subfolders to read. False
  // when the update of the folder ends here (a stop, or the folder left the graph).
  bool reconcileChildren(qk::Graph& graph, qk::Vertex* folder, const FolderScan& scan, DriveRecord& record,
                         std::vector<qk::Vertex*>& pending, bool& allNew);
  // The folder's own part of updateSubtree, under the diagram's mutex: its values and its
  // children against the scan. False when its update ends there (nothing left to read, or
  // not read); otherwise pending holds the subfolders to read and allNew whether the folder
  // had no children in the graph before (so every subfolder below it is new).
  bool updateFolder(qk::Graph& graph, qk::Vertex* folder, FolderScan& scan, DriveRecord& record,
                    std::vector<qk::Vertex*>& pending, bool& allNew);
  // updateSubtree of a folder that a reader has read and reads below (read is its entry in
  // the reader). True when every subfolder the reader holds for it was taken and let go, so
  // that read's children can go too.
  bool updateReadSubtree(qk::Graph& graph, qk::Vertex* folder, ReadFolder& read, FolderReader& reader,
                         DriveRecord& record, int level, int limit);
  // Takes the pending subfolders of `read` from the reader, in order, and updates each; an
  // updated entry becomes null. A pending subfolder the reader does not hold (its ignore
  // list is older than the scan's) is read on this thread.
  void takeChildren(ReadFolder& read, FolderReader& reader, std::vector<qk::Vertex*>& pending, qk::Graph& graph,
                    DriveRecord& record, int level, int limit);
  // A pending subfolder beyond the depth limit: handed to the scan's next pass (it stays not
  // up to date), and the entry becomes null.
  void leaveAtLimit(DriveRecord& record, qk::Vertex*& child);
  // Sets the folder up to date when no pending entry is left.
  void markReadFolder(DriveRecord& record, qk::Vertex* folder, const std::vector<qk::Vertex*>& pending);
  bool stopping(DriveRecord& record);
  // The panel's status text and pulse, each at most once per "UpdateScanProgressTimeout".
  void postScanText(DriveRecord& record, const std::wstring& text);
  void postScanPulse(DriveRecord& record);
  DWORD updateScanInterval() const;

  GlobalData& store_;
  const PropertySchema::IndexTable& propertyIndex_;  // the store's
};

// Removes the folder and everything below it from the disk graph; a vertex that is not a
// member is ignored. The caller holds the diagram's mutex.
void removeFolderSubtree(qk::Graph* graph, qk::Vertex* vertex);
