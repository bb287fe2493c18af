// The update scan of the disk store (DiskScans): rescans the folders of a drive that are not up to date,
// highest priority first, and keeps the disk graph in step with the disk.
//
// Every change of the disk graph (values, new vertices and edges, subtree removals,
// incidence rebuilds) is made under the diagram's recursive mutex, taken per folder and
// released while folders are read from disk, so the diagram never sees a graph in the
// middle of a change. Without a disk panel the scan updates nothing.
#include <algorithm>
#include <ctime>
#include <iomanip>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "disk/DiskLog.h"
#include "disk/DiskPanelLink.h"
#include "disk/DiskPaths.h"
#include "disk/FolderReader.h"
#include "disk/GlobalData.h"
#include "disk/PriorityNormalization.h"
#include "disk/ProductProperties.h"
#include "disk/ProgressThrottle.h"
#include "disk/Settings.h"
#include "framework/Stopwatch.h"
#include "framework/ThreadPool.h"
#include "framework/Wildcard.h"
#include "framework/WorkingThread.h"
#include "graph/ActualProperties.h"
#include "graph/Children.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/StringProperties.h"
#include "graph/SubtreeSizeCalculator.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/Names.h"
#include "platform/files/DriveFolder.h"
#include "platform/files/FileTime.h"

namespace {

constexpr int levelLimit = 100;

// The diagram's mutex of a record's panel for one scope; nothing without a panel.
class DiagramLock {
 public:
  explicit DiagramLock(DriveRecord& record) : panel_(record.diskPanel.load()) {
    if (panel_ != nullptr) panel_->diagramMutex().lock();
  }
  ~DiagramLock() {
    if (panel_ != nullptr) panel_->diagramMutex().unlock();
  }
  DiagramLock(const DiagramLock&) = delete;
  DiagramLock& operator=(const DiagramLock&) = delete;

 private:
  DiskPanelLink* panel_;
};

// The last status text and the last pulse posted to any disk panel.
ProgressThrottle& statusThrottle() {
  static ProgressThrottle throttle;
  return throttle;
}

ProgressThrottle& pulseThrottle() {
  static ProgressThrottle throttle;
  return throttle;
}

// The subfolder `name` of an open folder, kept open for the listings of its own subfolders;
// null when it cannot be opened (they are then opened by path).
std::shared_ptr<const FileDescriptor> openChildFolder(const FileDescriptor& parent, const std::string& name) {
  DWORD error = ERROR_SUCCESS;
  const int fd = openFolderBeneath(parent.get(), name, error);
  return fd < 0 ? nullptr : std::make_shared<const FileDescriptor>(fd);
}

std::wstring joinPath(const std::wstring& parent, const wchar_t* name) {
  std::wstring path = parent;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + name;
}

// A folder that no longer exists (as a folder) at its path.
bool isGone(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

bool ignoredName(const std::vector<std::wstring>& patterns, const wchar_t* name) {
  for (const std::wstring& pattern : patterns)
    if (wildcardMatchNoCase(name, pattern.c_str())) return true;
  return false;
}

// 64-bit FNV-1a over the identifier's 8 bytes.
struct IdHash {
  std::size_t operator()(std::uint64_t id) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (int byte = 0; byte < 8; ++byte) {
      hash ^= (id >> (8 * byte)) & 0xFF;
      hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
  }
};

// True while the drive's root is the folder found at discovery, or that folder made again
// on the drive's own file system: its identity is then taken and the drive marked to be read
// whole, so folders that are gone leave as a deletion removes them. Otherwise (an unplugged
// drive, its mount folder left empty or gone) listings say nothing about the folders: the
// run is asked to end, logging that once, and nothing is removed.
bool drivePresent(DriveRecord& record) {
  DriveGraphUpdateScan& item = record.updateScan;
  if (item.driveLost.load()) return false;
  DriveRootIdentity now;
  switch (checkDriveRoot(record.root, record.rootIdentity, now)) {
    case DriveRootState::same:
      return true;
    case DriveRootState::madeAgain:
      record.rootIdentity = now;
      diskLog(DiskLogKind::brown, L"Disk " + record.root + L" root folder was made again; the disk is read whole");
      if (record.store != nullptr) record.store->scans().markDriveWhole(record);
      return true;
    case DriveRootState::missing:
      break;
  }
  if (!item.driveLost.exchange(true)) diskLog(DiskLogKind::brown, L"Disk " + record.root + L" is not available");
  return false;
}

std::wstring localTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, "%X", &local);
  return std::wstring(text, text + length);
}

std::wstring seconds(float value, bool fixedThreeDecimals) {
  std::wostringstream out;
  if (fixedThreeDecimals) out << std::fixed;
  out << std::setprecision(3) << value;
  return out.str();
}

}  // namespace

void removeFolderSubtree(qk::Graph* graph, qk::Vertex* vertex) {
  try {
    graph->removeSubtree(vertex);
  } catch (const std::runtime_error&) {
  }
}

DiskScans::DiskScans(GlobalData& store) : store_(store), propertyIndex_(store.schema().propertyIndex) {}

void DiskScans::setFolderUpToDate(DriveRecord& record, qk::Vertex* folder, bool upToDate) {
  record.staleFolders.setUpToDate(folder, propertyIndex_[PropertySchema::vertexUpToDate], upToDate);
}

void DiskScans::removeFolder(DriveRecord& record, qk::Vertex* folder) {
  if (record.graph == nullptr) return;
  if (DiskPanelLink* panel = record.diskPanel.load()) panel->removingFolder(folder);
  record.staleFolders.forgetSubtree(*record.graph, folder);
  removeFolderSubtree(record.graph, folder);
}

DWORD DiskScans::updateScanInterval() const {
  const int timeout = store_.settings != nullptr ? store_.settings->scan.UpdateScanProgressTimeout : 500;
  return timeout > 0 ? static_cast<DWORD>(timeout) : 0;
}

void DiskScans::postScanText(DriveRecord& record, const std::wstring& text) {
  DiskPanelLink* panel = record.diskPanel.load();
  if (panel == nullptr || text.empty() || !statusThrottle().due(GetTickCount64(), updateScanInterval())) return;
  panel->postScanText(text);
}

void DiskScans::postScanPulse(DriveRecord& record) {
  DiskPanelLink* panel = record.diskPanel.load();
  if (panel == nullptr || !pulseThrottle().due(GetTickCount64(), updateScanInterval())) return;
  panel->postScanPulse();
}

void DiskScans::updateScan(DriveRecord& record) {
  if (record.graph == nullptr || record.rootVertex == nullptr) return;
  qk::Graph& graph = *record.graph;
  const DriveGraphUpdateScan& item = record.updateScan;
  HardLinkRun linkRun(record.hardLinks, false);
  {
    DiagramLock lock(record);
    graph.updateIncidenceLists(true);
  }
  if (!drivePresent(record)) return;
  stopwatch watch;
  std::vector<qk::Vertex*> stale;
  const bool deniedLeft = collectNotUpToDate(record, stale);
  if (stale.empty()) {
    if (item.stopRequested()) return;
    diskLog(DiskLogKind::normal, L"Disk " + record.root + L" is up-to-date");
    // Nothing to read, but the sizes below may never have been added up (an initial scan
    // that read the drive whole computes none). A refused folder keeps its ancestors' sizes
    // incomplete, so the root's flag stays clear: the scan that refused it added them up.
    if (!deniedLeft && subtreeSizesStale(record)) computeSubtreeSizes(record);
    return;
  }
  if (item.stopRequested()) return;
  diskLog(DiskLogKind::normal, L"Disk " + record.root + L" scan started at " + localTimeText());
  // Started first: the panel shows its gauge on it, so a pulse before would go nowhere.
  if (DiskPanelLink* panel = record.diskPanel.load()) panel->postScanStarted();
  postScanPulse(record);
  // Each pass reads at most levelLimit levels below the folders it starts from; the folders
  // left at that depth are read by the next pass, until none is left or the scan stops.
  DriveGraphUpdateScan& scan = record.updateScan;
  for (std::vector<qk::Vertex*> pass = std::move(stale); !pass.empty() && !scan.stopRequested();) {
    scan.leftAtLimit.clear();
    rescanCollected(record, pass);
    pass = std::move(scan.leftAtLimit);
    // The paths of the next pass's folders are found through the lists.
    DiagramLock lock(record);
    graph.updateIncidenceLists(true);
  }
  scan.leftAtLimit.clear();
  {
    DiagramLock lock(record);
    record.staleFolders.endAllReads();
  }
  finishUpdateScan(record, watch);
}

void DiskScans::rescanCollected(DriveRecord& record, const std::vector<qk::Vertex*>& stale) {
  qk::Graph& graph = *record.graph;
  const std::uint64_t upToDate = propertyIndex_[PropertySchema::vertexUpToDate];
  FolderScan scan;
  for (qk::Vertex* folder : stale) {
    if (record.updateScan.stopRequested()) break;
    std::wstring name, path;
    {
      DiagramLock lock(record);
      if (folder->ownProperties()->at<filesy::UpToDate>(upToDate).get()) continue;
      if (!graph.containsVertex(folder)) {
        diskLog(DiskLogKind::verbose, L"Vertex " + folderName(folder) + L" no longer belongs to the graph");
        continue;
      }
      std::vector<qk::Vertex*> vertices;
      std::vector<qk::Edge*> edges;
      if (!getFullPath(folder, record.rootVertex, &graph, name, path, vertices, edges)) continue;
      record.staleFolders.beginRead(folder);
    }
    scan.setup(path, L"", FolderScan::countFiles, true);
    scan.keepFolder = true;  // its subfolders are opened from it
    scan.run();
    if (record.updateScan.stopRequested() || record.diskPanel.load() == nullptr) {
      postScanText(record, L"Stopping...");
    } else {
      updateSubtree(graph, folder, scan, record, 1, levelLimit);
    }
  }
}

void DiskScans::finishUpdateScan(DriveRecord& record, stopwatch& watch) {
  DriveGraphPriorityNormalization normalization(&record, &store_);
  normalization.prepare();
  threadPool->acquire(true, 0)->run(&normalization, true);
  try {
    diskLog(DiskLogKind::normal,
            L"Disk " + record.root + L" scan took " + seconds(watch.seconds(), true) + L" seconds");
    computeSubtreeSizes(record);
  } catch (...) {
    normalization.wait(INFINITE);
    throw;
  }
  normalization.wait(INFINITE);
}

bool DiskScans::subtreeSizesStale(DriveRecord& record) {
  const std::uint64_t second = propertyIndex_[PropertySchema::vertexSubtreeUpToDate];
  if (second == PropertySchema::unsetIndex) return true;
  DiagramLock lock(record);
  return !record.rootVertex->ownProperties()->at<filesy::UpToDate>(second).get();
}

void DiskScans::computeSubtreeSizes(DriveRecord& record) {
  stopwatch watch;
  {
    DiagramLock lock(record);
    record.graph->updateIncidenceLists(true);
    filesy::SubtreeSizeCalculator(record.graph, record.rootVertex).run();
  }
  const float took = watch.seconds();
  if (took > 0.1f)
    diskLog(DiskLogKind::verbose, L"Disk " + record.root + L" subtree size calculation took " +
                                      seconds(took, true) + L" seconds");
}

bool DiskScans::collectNotUpToDate(DriveRecord& record, std::vector<qk::Vertex*>& out) {
  stopwatch watch;
  {
    DiagramLock lock(record);
    out = record.staleFolders.current(*record.graph, propertyIndex_[PropertySchema::vertexUpToDate]);
  }
  const std::uint64_t priority = propertyIndex_[PropertySchema::vertexPriority];
  // Folders whose listing was refused wait for a change inside them or a rescan.
  DriveGraphUpdateScan& item = record.updateScan;
  const std::size_t found = out.size();
  out.erase(std::remove_if(out.begin(), out.end(), [&item](qk::Vertex* folder) { return item.isDenied(folder->id()); }),
            out.end());
  const bool deniedLeft = out.size() != found;
  // Among equals the older folder first: a folder before the folders below it, which its
  // own rescan then reads with it.
  std::sort(out.begin(), out.end(), [priority](qk::Vertex* a, qk::Vertex* b) {
    const int first = a->ownProperties()->at<Priority>(priority).get();
    const int second = b->ownProperties()->at<Priority>(priority).get();
    return first != second ? first > second : a->id() < b->id();
  });
  const float took = watch.seconds();
  if (took > 0.1f)
    diskLog(DiskLogKind::verbose, L"Disk " + record.root + L" search for not up-to-date folders took " +
                                      seconds(took, false) + L" seconds");
  return deniedLeft;
}

bool DiskScans::acceptFolderRead(qk::Vertex* folder, FolderScan& scan, DriveRecord& record) {
  if (!scan.readFailed()) {
    record.updateScan.forgetUnreadable(scan.path);
    return true;
  }
  if (isGone(scan.readError)) {
    if (!drivePresent(record) || folder == record.rootVertex) return false;
    DiagramLock lock(record);
    postScanText(record, L"Removing " + folderName(folder) + L" subtree");
    removeFolder(record, folder);
    return false;
  }
  // Not read (access denied, an I/O error, a device gone): the folder keeps its values and
  // children and stays not up to date, so a later scan tries again; a refused folder only
  // after a change inside it or a rescan.
  if (scan.readError == ERROR_ACCESS_DENIED) record.updateScan.noteDenied(folder->id());
  if (record.updateScan.noteUnreadable(scan.path))
    diskLog(DiskLogKind::brown,
            L"Folder " + scan.path + L" could not be read (error " + std::to_wstring(scan.readError) + L")");
  return false;
}

void DiskScans::storeRescanValues(qk::Vertex* folder, const FolderScan& scan) {
  qk::ActualProperties& values = *folder->ownProperties();
  auto& size = values.at<filesy::Size>(propertyIndex_[PropertySchema::vertexSize]);
  if (scan.totalSize != size.get()) {
    size.set(scan.totalSize);
    auto& lastSize = values.at<LastScanSize>(propertyIndex_[PropertySchema::vertexLastScanSize]);
    if (static_cast<std::int64_t>(scan.totalSize - lastSize.get()) < 1) {
      lastSize.set(scan.totalSize);
      values.at<LastScanTime>(propertyIndex_[PropertySchema::vertexLastScanTime])
          .set(values.at<filesy::ModificationTime>(propertyIndex_[PropertySchema::vertexModificationTime]).get());
    }
  }
  auto& count = values.at<filesy::FileCount>(propertyIndex_[PropertySchema::vertexFileCount]);
  const int files = static_cast<int>(static_cast<std::uint32_t>(scan.fileCount));
  if (count.get() != files) count.set(files);
}

bool DiskScans::reconcileChildren(qk::Graph& graph, qk::Vertex* folder, const FolderScan& scan, DriveRecord& record,
                                  std::vector<qk::Vertex*>& pending, bool& allNew) {
  std::vector<std::pair<std::wstring, qk::Vertex*>> children;
  try {
    qk::forEachChild(graph, folder, [&](qk::Vertex* child) { children.emplace_back(folderName(child), child); });
  } catch (const std::runtime_error&) {
    return false;
  }
  allNew = children.empty();
  const DriveGraphUpdateScan& item = record.updateScan;
  postScanText(record, item.stopRequested() ? std::wstring(L"Stopping...") : scan.path);
  std::sort(children.begin(), children.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::vector<std::wstring> patterns = store_.ignoreList().ignorePatternsCopy();
  const size_t count = scan.folderList.size();
  pending.assign(count, nullptr);
  std::unordered_set<std::uint64_t, IdHash> kept;
  std::vector<size_t> added;
  const std::uint64_t upToDate = propertyIndex_[PropertySchema::vertexUpToDate];
  for (size_t i = 0; i < count; ++i) {
    const WIN32_FIND_DATAW& found = *scan.folderList[i];
    if (ignoredName(patterns, found.cFileName)) continue;
    const std::wstring name = found.cFileName;
    auto match = std::lower_bound(children.begin(), children.end(), name,
                                  [](const auto& child, const std::wstring& key) { return child.first < key; });
    if (match == children.end() || match->first != name) {
      added.push_back(i);
      continue;
    }
    kept.insert(match->second->id());
    if (!match->second->ownProperties()->at<filesy::UpToDate>(upToDate).get()) {
      pending[i] = match->second;
      setFolderFromFindData(match->second, found);
      record.staleFolders.beginRead(match->second);
    }
  }
  if (kept.size() < children.size() && !drivePresent(record)) return false;
  // Vanished and newly ignored subfolders go first: removing after adding would rebuild
  // the whole graph's incidence lists for every such folder.
  for (const auto& [name, child] : children) {
    if (item.stopRequested()) return stopping(record);
    if (kept.count(child->id()) != 0) continue;
    postScanText(record, L"Removing " + name + L" subtree");
    removeFolder(record, child);
    postScanText(record, name + L" removed");
  }
  for (const size_t i : added) {
    if (item.stopRequested()) return stopping(record);
    qk::Vertex* child = store_.spaceStore().space->vertexFactory().createVertex();
    setFolderFromFindData(child, *scan.folderList[i]);
    graph.addEdge(store_.spaceStore().space->edgeFactory().createEdge(folder, child));
    setFolderUpToDate(record, child, false);
    record.staleFolders.beginRead(child);
    pending[i] = child;
  }
  if (item.stopRequested()) return stopping(record);
  postScanPulse(record);
  return true;
}

bool DiskScans::stopping(DriveRecord& record) {
  postScanText(record, L"Stopping...");
  return false;
}

bool DiskScans::updateFolder(qk::Graph& graph, qk::Vertex* folder, FolderScan& scan, DriveRecord& record,
                             std::vector<qk::Vertex*>& pending, bool& allNew) {
  if (!acceptFolderRead(folder, scan, record)) return false;
  noteLinkedFiles(record, scan);
  if (const DriveGraphUpdateScan::FolderReadHook hook = record.updateScan.folderReadHook()) hook(scan.path);
  DiagramLock lock(record);
  storeRescanValues(folder, scan);
  if (scan.folderList.empty()) {
    std::vector<qk::Vertex*> children;
    try {
      qk::forEachChild(graph, folder, [&](qk::Vertex* child) { children.push_back(child); });
    } catch (const std::runtime_error&) {
      return false;
    }
    if (!children.empty() && !drivePresent(record)) return false;
    std::sort(children.begin(), children.end(), [](qk::Vertex* a, qk::Vertex* b) { return folderName(a) < folderName(b); });
    for (qk::Vertex* child : children) {
      postScanText(record, L"Removing " + folderName(child) + L" subtree");
      removeFolder(record, child);
      postScanText(record, L" ");
    }
    record.staleFolders.endRead(folder, propertyIndex_[PropertySchema::vertexUpToDate]);
    return false;
  }
  return reconcileChildren(graph, folder, scan, record, pending, allNew);
}

void DiskScans::markReadFolder(DriveRecord& record, qk::Vertex* folder, const std::vector<qk::Vertex*>& pending) {
  if (std::all_of(pending.begin(), pending.end(), [](qk::Vertex* entry) { return entry == nullptr; })) {
    DiagramLock lock(record);
    record.staleFolders.endRead(folder, propertyIndex_[PropertySchema::vertexUpToDate]);
  }
}

void DiskScans::updateSubtree(qk::Graph& graph, qk::Vertex* folder, FolderScan& scan, DriveRecord& record, int level,
                              int limit) {
  std::vector<qk::Vertex*> pending;
  bool allNew = false;
  if (!updateFolder(graph, folder, scan, record, pending, allNew)) return;
  if (allNew && limit >= level + 1 && !record.updateScan.stopRequested()) {
    // A folder new to the graph: every folder below it is new and read, so a reader reads
    // the whole subtree ahead on the pool, deeper levels in parallel, while this thread
    // builds it in order.
    FolderReader reader(*threadPool, threadPool->growthStep(), store_.ignoreList().ignorePatternsCopy(), limit);
    takeChildren(reader.adopt(scan, level), reader, pending, graph, record, level, limit);
  } else {
    rescanChildren(scan.folderList, pending, graph, scan, record, level, limit);
  }
  markReadFolder(record, folder, pending);
}

bool DiskScans::updateReadSubtree(qk::Graph& graph, qk::Vertex* folder, ReadFolder& read, FolderReader& reader,
                                  DriveRecord& record, int level, int limit) {
  std::vector<qk::Vertex*> pending;
  bool allNew = false;
  if (updateFolder(graph, folder, *read.scan, record, pending, allNew)) {
    takeChildren(read, reader, pending, graph, record, level, limit);
    markReadFolder(record, folder, pending);
  }
  return std::all_of(read.children.begin(), read.children.end(), [](const auto& child) { return !child; });
}

void DiskScans::takeChildren(ReadFolder& read, FolderReader& reader, std::vector<qk::Vertex*>& pending,
                             qk::Graph& graph, DriveRecord& record, int level, int limit) {
  const DriveGraphUpdateScan& item = record.updateScan;
  const FolderScan& scan = *read.scan;
  for (size_t i = 0; i < pending.size(); ++i) {
    if (pending[i] == nullptr) {
      if (read.children[i]) reader.skip(*read.children[i]);
      continue;
    }
    if (limit < level + 1) {
      leaveAtLimit(record, pending[i]);
      continue;
    }
    if (item.stopRequested() || record.diskPanel.load() == nullptr) return;
    if (read.children[i]) {
      ReadFolder& child = reader.take(*read.children[i]);
      // Let go only when nothing below it is left with the reader (read or being read).
      if (updateReadSubtree(graph, pending[i], child, reader, record, level + 1, limit)) read.children[i].reset();
    } else {
      FolderScan own;
      own.setup(joinPath(scan.path, scan.folderList[i]->cFileName), L"", FolderScan::countFiles, true);
      own.run();
      updateSubtree(graph, pending[i], own, record, level + 1, limit);
    }
    pending[i] = nullptr;
  }
}

void DiskScans::leaveAtLimit(DriveRecord& record, qk::Vertex*& child) {
  record.updateScan.leftAtLimit.push_back(child);
  child = nullptr;
}

void DiskScans::rescanChildren(const std::vector<WIN32_FIND_DATAW*>& folderList, std::vector<qk::Vertex*>& pending,
                               qk::Graph& graph, const FolderScan& parentScan, DriveRecord& record, int level,
                               int limit) {
  const DriveGraphUpdateScan& item = record.updateScan;
  if (item.stopRequested() || folderList.empty()) return;
  if (limit < level + 1) {
    for (qk::Vertex*& child : pending)
      if (child != nullptr) leaveAtLimit(record, child);
    return;
  }
  const std::shared_ptr<const FileDescriptor>& parentFolder = parentScan.folder;
  std::vector<std::unique_ptr<FolderScan>> scans(folderList.size());
  std::vector<size_t> started;
  for (size_t i = 0; i < pending.size(); ++i) {
    if (pending[i] == nullptr) continue;
    scans[i] = std::make_unique<FolderScan>();
    FolderScan& scan = *scans[i];
    scan.setup(joinPath(parentScan.path, folderList[i]->cFileName), L"", FolderScan::countFiles, true);
    if (parentFolder && wideNameToHost(folderList[i]->cFileName, scan.hostName)) scan.parent = parentFolder;
    threadPool->acquire(true, 0)->run(&scan, true);
    started.push_back(i);
    if (item.stopRequested()) break;
  }
  for (const size_t j : started) {
    FolderScan& scan = *scans[j];
    scan.wait(INFINITE);
    if (!item.stopRequested() && record.diskPanel.load() != nullptr) {
      // Its own descriptor, for its subfolders, is opened only now: a descriptor kept by
      // every listed sibling would hold one per folder of a wide folder at once.
      if (parentFolder && !scan.hostName.empty() && !scan.folderList.empty()) scan.folder = openChildFolder(*parentFolder, scan.hostName);
      updateSubtree(graph, pending[j], scan, record, level + 1, limit);
      pending[j] = nullptr;
    }
    scans[j].reset();
  }
}
void DiskScans::markDriveWhole(DriveRecord& record) {
  DiskPanelLink* panel = record.diskPanel.load();
  std::unique_lock<std::recursive_mutex> lock;
  if (panel != nullptr) lock = std::unique_lock<std::recursive_mutex>(panel->diagramMutex());
  record.updateScan.retryAllDenied();
  if (record.graph == nullptr) return;
  const std::uint64_t second = propertyIndex_[PropertySchema::vertexSubtreeUpToDate];
  const qk::VertexMap& members = record.graph->vertexMap();
  record.staleFolders.reserve(members.size());
  for (const auto& member : members) {
    setFolderUpToDate(record, member.first, false);
    if (second != PropertySchema::unsetIndex)
      member.first->ownProperties()->at<filesy::UpToDate>(second).value.store(false);
  }
  if (panel != nullptr) panel->postRepaint();
}
