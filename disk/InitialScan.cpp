// The initial scan of the disk store (DiskScans): builds each drive's disk graph from nothing, reading the
// folders down to the start-up depth and creating the vertices one level further.
#include "disk/InitialScan.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "disk/DiskLog.h"
#include "disk/FolderReader.h"
#include "disk/GlobalData.h"
#include "disk/LoadingDialog.h"
#include "disk/ProductProperties.h"
#include "disk/Settings.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/FreeHeap.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/StringProperties.h"
#include "graph/Vertex.h"
#include "platform/files/FileTime.h"

ProgressThrottle& startupPulseThrottle() {
  static ProgressThrottle throttle;
  return throttle;
}

ProgressThrottle& startupTextThrottle() {
  static ProgressThrottle throttle;
  return throttle;
}

namespace {

// The fields of a folder scan as the scans set them before each start.
void prepareCountingScan(FolderScan& scan, const std::wstring& path) {
  scan.closeEvent();
  scan.path = path;
  scan.pattern.clear();
  scan.mode = FolderScan::countFiles;
  scan.caseSensitive = true;
  scan.totalSize = 0;
  scan.fileCount = 0;
  scan.readError = ERROR_SUCCESS;
  scan.parent.reset();
  scan.hostName.clear();
  scan.keepFolder = true;  // the subfolders are opened from the root's descriptor
  scan.folder.reset();
  scan.prepare();
}

}  // namespace

void DiskScans::initialScan(LoadingDialog* target) {
  if (threadPool == nullptr) throw std::logic_error("The disk store has no thread pool");
  store_.progress().progressTarget = target;
  const int depth = store_.settings != nullptr ? store_.settings->scan.StartUpScanDepth : 2;
  if (target != nullptr) target->postText1(L"Initial scan (depth: " + std::to_wstring(depth) + L")");
  std::vector<DriveRecord*> records;
  for (auto& entry : store_.drives().driveMap) records.push_back(entry.second.get());
  for (DriveRecord* record : records) startRootScan(*record);
  for (DriveRecord* record : records) createDiskGraph(*record);
  for (DriveRecord* record : records) record->folderScan.wait(INFINITE);
  for (DriveRecord* record : records) {
    scanLevel(*record, record->rootVertex, record->folderScan, 1, static_cast<std::int64_t>(depth) + 1);
    // Its completion was seen and its results are in the graph: the records go back to the
    // heap and the event is closed, so nothing waits for this scan later.
    record->folderScan.closeEvent();
    record->folderScan.folder.reset();
  }
  // The find records the readers kept for reuse go back to the general allocator, where the
  // graph's later growth can use them.
  FolderScan::returnKeptRecords();
  FolderScan::findDataHeap().trim(SIZE_MAX);
  // The readers' buffers and find records freed in their threads' arenas, and the member
  // maps' arrays from before each doubling, go back to the system.
  qk::releaseFreeHeap();
}

void DiskScans::startRootScan(DriveRecord& record) {
  prepareCountingScan(record.folderScan, record.root);
  threadPool->acquire(false, threadPool->growthStep())->run(&record.folderScan, true);
}

void DiskScans::createDiskGraph(DriveRecord& record) {
  qk::Graph* graph = store_.spaceStore().space->graphFactory().createGraph();
  record.graph = graph;
  qk::ActualProperties& values = *graph->graphProperties();
  values.at<qk::Name>(propertyIndex_[PropertySchema::graphName]).set(record.root);
  values.at<filesy::DiskLabel>(propertyIndex_[PropertySchema::graphDiskLabel]).set(record.label);
  values.at<filesy::DiskCapacity>(propertyIndex_[PropertySchema::graphDiskCapacity]).set(record.totalBytes);
  values.at<filesy::DiskFreeSpace>(propertyIndex_[PropertySchema::graphDiskFreeSpace]).set(record.freeBytes);
  values.at<filesy::FileSystemType>(propertyIndex_[PropertySchema::graphFileSystemType]).set(record.fileSystemName);
  values.at<qk::String>(propertyIndex_[PropertySchema::graphDescription]).set(record.description);
  values.at<qk::PropertyTemplate::UInt>(propertyIndex_[PropertySchema::graphVolumeSerial]).set(record.volumeSerial);
  qk::Vertex* root = store_.spaceStore().space->vertexFactory().createVertex();
  graph->addVertex(root);
  root->ownProperties()->at<qk::Name>(propertyIndex_[PropertySchema::vertexName]).set(record.root);
  record.rootVertex = root;
  record.staleFolders.clear();
  setFolderUpToDate(record, root, false);
}

void DiskScans::setFolderFromFindData(qk::Vertex* vertex, const WIN32_FIND_DATAW& findData) {
  qk::ActualProperties& values = *vertex->ownProperties();
  values.at<qk::Name>(propertyIndex_[PropertySchema::vertexName]).set(findData.cFileName);
  values.at<filesy::CreationTime>(propertyIndex_[PropertySchema::vertexCreationTime]).set(findData.ftCreationTime);
  values.at<filesy::ModificationTime>(propertyIndex_[PropertySchema::vertexModificationTime])
      .set(findData.ftLastWriteTime);
  values.at<filesy::AttributeFlags>(propertyIndex_[PropertySchema::vertexAttributeFlags])
      .set(findData.dwFileAttributes);
}

void DiskScans::storeScanResults(DriveRecord& record, qk::Vertex* folder, const FolderScan& scan) {
  qk::ActualProperties& values = *folder->ownProperties();
  if (scan.totalSize != 0) {
    values.at<filesy::Size>(propertyIndex_[PropertySchema::vertexSize]).set(scan.totalSize);
    values.at<LastScanSize>(propertyIndex_[PropertySchema::vertexLastScanSize]).set(scan.totalSize);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    values.at<LastScanTime>(propertyIndex_[PropertySchema::vertexLastScanTime]).set(now);
  }
  values.at<filesy::FileCount>(propertyIndex_[PropertySchema::vertexFileCount])
      .set(static_cast<int>(static_cast<std::uint32_t>(scan.fileCount)));
  // A folder that could not be read stays not up to date, so the next update scan tries
  // it again instead of taking it for empty.
  setFolderUpToDate(record, folder, !scan.readFailed());
  noteLinkedFiles(record, scan);
}

void DiskScans::scanLevel(DriveRecord& record, qk::Vertex* folder, FolderScan& scan, int level, std::int64_t limit) {
  HardLinkRun linkRun(record.hardLinks, true);
  FolderReader reader(*threadPool, threadPool->growthStep(), store_.ignoreList().ignorePatternsCopy(), limit);
  buildFolder(record, folder, reader.adopt(scan, level), reader);
}

// The reader's workers read the subfolders ahead, in parallel and deeper than this folder,
// while this thread builds the graph in order.
void DiskScans::buildFolder(DriveRecord& record, qk::Vertex* folder, ReadFolder& read, FolderReader& reader) {
  qk::Graph& graph = *record.graph;
  const FolderScan& scan = *read.scan;
  store_.progress().postPulse();
  if (read.level <= 3) store_.progress().postPathText(scan.path);
  storeScanResults(record, folder, scan);
  // As the update scan does: a folder left unread is never silently taken for empty.
  if (scan.readFailed())
    diskLog(DiskLogKind::brown,
            L"Folder " + scan.path + L" could not be read (error " + std::to_wstring(scan.readError) + L")");
  const size_t count = scan.folderList.size();
  if (count == 0) return;
  std::vector<qk::Vertex*> children(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const WIN32_FIND_DATAW& found = *scan.folderList[i];
    // A subfolder the reader reads was matched against the ignore list already.
    if (read.children[i] || !reader.ignored(found.cFileName)) {
      qk::Vertex* child = store_.spaceStore().space->vertexFactory().createVertex();
      graph.addVertex(child);
      setFolderFromFindData(child, found);
      graph.addEdge(store_.spaceStore().space->edgeFactory().createEdge(folder, child));
      // Not read yet; one the reader reads leaves the set again when its results are stored.
      setFolderUpToDate(record, child, false);
      children[i] = child;
    }
    if ((i + 1) % 100 == 0) store_.progress().postPulse();
  }
  store_.progress().postPulse();
  for (size_t i = 0; i < count; ++i) {
    if (!read.children[i]) continue;
    store_.progress().postPulse();
    buildFolder(record, children[i], reader.take(*read.children[i]), reader);
    read.children[i].reset();
  }
}
