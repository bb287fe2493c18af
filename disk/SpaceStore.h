#pragma once
// SpaceStore: the space that owns every disk graph and its cache file, "space.qk" in the
// data folder: read at start-up into the space and matched with the mounted drives, or
// replaced by the initial scan of every drive; written at exit through "space_.qk".
#include <cstdint>
#include <string>
#include <vector>

#include "disk/PropertySchema.h"

class GlobalData;
struct DriveRecord;
namespace qk {
class Graph;
class Space;
}  // namespace qk

// The space of a store that was left at the program's exit (SpaceStore::leaveSpaceAtExit).
extern qk::Space* spaceLeftAtExit;

class SpaceStore {
 public:
  // The space is made over store's property sets; the cache is matched with its drives.
  explicit SpaceStore(GlobalData& store);
  SpaceStore(const SpaceStore&) = delete;
  SpaceStore& operator=(const SpaceStore&) = delete;
  ~SpaceStore();

  // Creates the space over the vertex, edge, graph, graph-vertex and graph-edge sets.
  void createSpace();
  // Deletes the space (or leaves it, reachable through spaceLeftAtExit, when
  // leaveSpaceAtExit is set); the pointer becomes null.
  void releaseSpace() noexcept;
  // Saves the cache when the start-up load has finished; nothing of the save escapes.
  void saveAtExit() noexcept;

  // The data folder: the first non-empty of LOCALAPPDATA, APPDATA, USERPROFILE, ProgramData,
  // ALLUSERSPROFILE (base; "\" when none is set) followed by "/Brelvox/Kestrix".
  static std::wstring dataFolder(std::wstring& base);
  // The start-up load (GlobalData::load): loadCache of the data folder's "space.qk" unless
  // rescanAll is set or the folder is missing; otherwise, or when that fails in any way, a
  // fresh space and the initial scan of every drive. From then on the store may save the cache.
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

  qk::Space* space = nullptr;     // owner of all disk graphs; null until registerProperties
  bool rescanAll = false;         // the command-line option "rescan"
  std::wstring cachedDataText;    // HTML summary of the cached data
  std::wstring damagedCacheText;  // the line about a cache that failed to load
  // Set by a program that ends when this store goes: the space is left for the operating
  // system to take back with the process, as freeing a million folders one by one takes
  // most of a second of the exit. It stays reachable (spaceLeftAtExit).
  bool leaveSpaceAtExit = false;

 private:
  void deleteSpace() noexcept;
  std::vector<qk::Graph*> storedGraphsInOrder();
  bool bindFirstMatch(DriveRecord& record, std::vector<qk::Graph*>& candidates, bool strict);
  void scanNewDisk(DriveRecord& record);
  // Set once the start-up load has finished: only then does the destructor save the cache.
  bool cacheReady_ = false;
  bool cacheDamaged_ = false;  // the cache failed to load: kept aside before it is replaced

  GlobalData& store_;
  const PropertySchema::IndexTable& propertyIndex_;  // the store's
};
