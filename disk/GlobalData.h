#pragma once
// GlobalData: the GUI program's store of everything it knows about the disks: the seven
// formal property sets, the space that owns every disk graph, one DriveRecord per mounted
// drive, the scan ignore patterns, the own-change register and the table of property
// positions that scans, searches and views use to reach a value by index.
//
// Filled on the main thread at start-up (loadIgnoreList, the seven sets, registerProperties,
// discoverDrives) before any scan runs. Afterwards the drive map and the index table are
// only read, by every thread, without a lock; the ignore patterns are read as copies taken
// under their mutex.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "disk/DriveRecord.h"
#include "disk/IgnoreOnce.h"
#include "disk/TakenChanges.h"

class FolderReader;
class stopwatch;
class KestrixFormalProperties;
class LoadingDialog;
class Settings;
class ThreadPool;
struct ReadFolder;
namespace qk {
class Graph;
class Space;
class Vertex;
}

// The DJB2 hash of a text's bytes (5381, then times 33 plus each byte), the hash of drive
// roots in UTF-8 wherever they key a table.
struct Djb2Hash {
  std::size_t operator()(std::string_view bytes) const noexcept;
};

// The space of a store that was left at the program's exit (GlobalData::leaveSpaceAtExit).
extern qk::Space* spaceLeftAtExit;

class GlobalData {
 public:
  // Drive root in UTF-8 ("C:\") to its record; the map owns the records.
  using DriveMap = std::unordered_map<std::string, std::unique_ptr<DriveRecord>, Djb2Hash>;

  // Entries of the property-index table (the position of a property in its set).
  enum PropertyIndexEntry : std::size_t {
    vertexName = 0,
    vertexAttributeFlags = 1,
    vertexCreationTime = 2,
    vertexModificationTime = 3,
    // entry 4 is never set
    vertexSize = 5,
    vertexSubtreeSize = 6,
    vertexLastScanSize = 7,
    vertexLastScanTime = 8,
    vertexFileCount = 9,
    vertexUpToDate = 10,         // the folder's own listing is current
    vertexSubtreeUpToDate = 11,  // the second UpToDate: the sizes below are current
    vertexHidden = 12,
    vertexPriority = 13,
    vertexFullPath = 14,
    graphName = 15,
    graphDiskLabel = 16,
    graphDiskCapacity = 17,
    graphDiskFreeSpace = 18,
    graphFileSystemType = 19,
    graphDescription = 20,  // String
    graphVolumeSerial = 21,  // UInt
    graphInt = 22,
    graphLayoutIndex = 23,
    graphRotationAngle = 24,
    graphFlipIndex = 25,
    graphSubgraphDepth = 26,
    graphNumberOfSiblings = 27,
    graphThresholdMB = 28,
    graphVertexVisited = 29,      // the first _V1
    graphVertexVisitedSecond = 30,  // the second _V1
    viewSelected = 31,
    propertyIndexCount = 32
  };
  // An entry that names no position.
  static constexpr std::uint64_t unsetIndex = 4294967295u;

  // Empty sets (null), no space, no drives, every index unset, register time-out 20 s.
  GlobalData();
  GlobalData(const GlobalData&) = delete;
  GlobalData& operator=(const GlobalData&) = delete;
  // Waits for the change listener when it was started, destroys every drive record, then
  // the space, the seven sets in order and the property registry.
  virtual ~GlobalData();

  // Rebuilds the ignore patterns from the settings' ignore list: one pattern per line, each
  // character upper-cased with towupper; empty lines give none; a last line without a line
  // feed counts. Without settings the list becomes empty. Swaps under the patterns' mutex.
  void loadIgnoreList();
  // A copy of the ignore patterns, taken under their mutex.
  std::vector<std::wstring> ignorePatternsCopy();

  // Creates each of the seven formal sets that is still null, empty (the start-up step
  // before registerProperties).
  void createFormalSets();
  // Creates the property registry when there is none, fills the seven sets (created empty
  // by the caller) with clones of its prototypes, fills the index table and creates the
  // space over the vertex, edge, graph, graph-vertex and graph-edge sets (a caller that
  // calls it again deletes the earlier space and nulls the pointer first). A name missing
  // from the registry throws "Property is not registered" before any set changes;
  // std::logic_error when a set has not been created.
  void registerProperties();
  // Fills the index table from the sets as they are now (unset where a set lacks the
  // property; the second UpToDate only when it lies inside the vertex set).
  void fillPropertyIndex();

  // Finds the mapped drives and records them, reporting progress in the dialog (may be null).
  // Each KESTRIX_DRIVES entry that gives no usable drive is logged as a warning with why.
  void discoverDrives(LoadingDialog* dialog);
  // Records one drive: its network name, or its device facts (a removable drive with
  // removable media on another bus than USB is dropped), its description and its space.
  // A root already recorded keeps its first record.
  void createDriveRecord(const std::wstring& root, const std::wstring& label, const std::wstring& fileSystemName,
                         int driveType, std::uint32_t volumeSerial);
  // The records, sorted by root in ascending order of characters; the map keeps ownership.
  std::vector<DriveRecord*> driveRecords() const;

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
  // folder to read it still adds up the subtree sizes when they are not current. A folder that cannot be read keeps its values and
  // children, stays not up to date and is logged once (a refused one is left out of later
  // runs, DriveGraphUpdateScan::noteDenied); only a folder found gone, with the drive's root
  // still the one found at discovery, loses its subtree; a root made again on the drive's own
  // file system is taken as the drive and marks it whole (markDriveWhole); otherwise the
  // drive is not available: logged once, the run ends and nothing is removed.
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
  void updateSubtree(qk::Graph& graph, qk::Vertex* folder, FolderScan& scan, DriveRecord& record, int level,
                     int limit);
  // Reads the pending subfolders (pending[i] belongs to folderList[i]) in parallel on the
  // pool, each opened from parentScan's kept folder when it has one, and updates each in
  // order; an updated entry becomes null.
  void rescanChildren(const std::vector<WIN32_FIND_DATAW*>& folderList, std::vector<qk::Vertex*>& pending,
                      qk::Graph& graph, const FolderScan& parentScan, DriveRecord& record, int level, int limit);

  // The change intake (ChangeIntake.h). addIgnoreOnce records a folder the program changed
  // itself (its parent folder when parent is set; a trailing "\" names no folder) under its
  // register key, with the current time. startChangeListener runs changeReaderThread on a
  // thread the store keeps, its result in listenerResult; stopChangeListener sets the
  // listener's stop flag and joins it when it was started (no wait otherwise).
  void addIgnoreOnce(const std::wstring& path, bool parent);
  void startChangeListener();
  void stopChangeListener();

  // The cache (CacheFile.cpp). The data folder: the first non-empty of LOCALAPPDATA,
  // APPDATA, USERPROFILE, ProgramData, ALLUSERSPROFILE (base; "\" when none is set)
  // followed by "/Brelvox/Kestrix".
  static std::wstring dataFolder(std::wstring& base);
  // The start-up load: loadCache of the data folder's "space.qk" unless rescanAll is set or
  // the folder is missing; otherwise, or when that fails in any way, a fresh space and the
  // initial scan of every drive. From then on the store may save the cache.
  void load();
  // Reads the file (graphs must be forests; the formal sets read must be the program's,
  // names and order, else std::runtime_error "Property not found"), builds the start-page
  // summary, binds cached graphs to drives (strict pass, then loose pass), scans new drives
  // and keeps unmounted disks' graphs. Errors propagate.
  void loadCache(const std::wstring& path);
  // Strict: capacity, serial (when both known), root and label equal. Loose: capacity and
  // serial; the graph then takes the drive's root and label.
  bool matchCachedDisk(DriveRecord& record, qk::Graph* graph, bool strict);
  // The record takes the graph and its root: the tree root named as the drive's root (else
  // as any drive's root), the largest tree breaking ties, renamed to the drive's root; the
  // other trees are removed. A graph without vertices leaves the root null.
  void bindCachedDisk(DriveRecord& record, qk::Graph* graph);
  // Appends the graph's line to the start-page summary (and clears its Int value).
  void cachedDataSummary(qk::Graph* graph);
  // Compacts the space and writes it to "space_.qk" (created exclusively, never through a
  // link, a stale one removed first), syncs it, moves it over "space.qk" and syncs the
  // folder. A "space.qk" that is a link is written through the link: the temporary lies
  // beside the file the link ends at. A cache that failed to load is first moved aside as
  // "space.damaged.qk" unless one exists. A failed write or move deletes the temporary and
  // keeps the old cache (pfz::low::runtime_error 15 when the deletion fails). A missing base
  // folder is logged and nothing is written. Folders are created for the owner alone.
  void save();
  // A cache that exists but failed to load: one line with the reader's error in the log
  // (damagedCacheText), and the file is kept aside when the new one is saved.
  void noteDamagedCache(const std::wstring& path, const char* error);
  // The space reader's progress callback: the stage as the loading dialog's second line and
  // the gauge value of loadProgressValue, while a cache load runs.
  static void loadProgress(std::uint64_t total, std::uint64_t done, const std::wstring& stage);
  // done x 200 / total, truncated; -1 (a pulse) when done is above total or total is 0.
  static int loadProgressValue(std::uint64_t total, std::uint64_t done);

  KestrixFormalProperties* vertexProperties = nullptr;
  KestrixFormalProperties* edgeProperties = nullptr;
  KestrixFormalProperties* graphProperties = nullptr;
  KestrixFormalProperties* graphVertexProperties = nullptr;
  KestrixFormalProperties* graphEdgeProperties = nullptr;
  KestrixFormalProperties* vertexViewProperties = nullptr;
  KestrixFormalProperties* edgeViewProperties = nullptr;
  qk::Space* space = nullptr;  // owner of all disk graphs; null until registerProperties
  DriveMap driveMap;
  Settings* settings = nullptr;  // the application's record, set before loadIgnoreList
  std::array<std::uint64_t, propertyIndexCount> propertyIndex;
  std::mutex ignoreListMutex;
  std::vector<std::wstring> ignorePatterns;  // upper-case wildcard patterns
  IgnoreOnce ignoreOnce;                     // the own-change register
  TakenChanges taken;                        // taken batches kept until a save holds them
  std::atomic<int> ignoreOnceTimeout{20};    // seconds after which register entries go
  LoadingDialog* progressTarget = nullptr;   // the loading dialog while start-up scans run
  ThreadPool* threadPool = nullptr;          // the application's pool, set at start-up
  LoadingDialog* loadingDialog = nullptr;    // the application's loading dialog while it exists
  bool rescanAll = false;                    // the command-line option "rescan"
  std::wstring cachedDataText;               // HTML summary of the cached data
  std::wstring damagedCacheText;             // the line about a cache that failed to load
  std::future<int> listenerResult;           // the change listener's completion
  std::atomic<bool> listenerStop{false};     // asks the change listener to end
  // Set by a program that ends when this store goes: the space is left for the operating
  // system to take back with the process, as freeing a million folders one by one takes
  // most of a second of the exit. It stays reachable (spaceLeftAtExit).
  bool leaveSpaceAtExit = false;

 private:
  void createSpace();
  void deleteSpace() noexcept;
  // Size, file count, last-scan values and the first UpToDate of a scanned folder.
  void storeScanResults(DriveRecord& record, qk::Vertex* folder, const FolderScan& scan);
  // Stores a read folder's results, gives its subfolders vertices and edges and recurses
  // into those the reader reads.
  void buildFolder(DriveRecord& record, qk::Vertex* folder, ReadFolder& read, FolderReader& reader);
  // A pulse, or the path as the second text line, when the progress target is set and the
  // setting "ScanProgressTimeout" has passed since the last of its kind.
  void postPulse();
  void postPathText(const std::wstring& path);
  DWORD progressInterval() const;

  // Parts of the cache load (CacheFile.cpp).
  std::vector<qk::Graph*> storedGraphsInOrder();
  bool bindFirstMatch(DriveRecord& record, std::vector<qk::Graph*>& candidates, bool strict);
  void scanNewDisk(DriveRecord& record);
  std::thread listenerThread_;
  // Set once the start-up load has finished: only then does the destructor save the cache.
  bool cacheReady_ = false;
  bool cacheDamaged_ = false;  // the cache failed to load: kept aside before it is replaced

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
};

// Removes the folder and everything below it from the disk graph; a vertex that is not a
// member is ignored. The caller holds the diagram's mutex.
void removeFolderSubtree(qk::Graph* graph, qk::Vertex* vertex);
