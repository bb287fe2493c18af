#pragma once
// A disk store over fixture drives, with a stand-in disk panel (the diagram's recursive
// mutex and a record of the scan events) and a capture of the disk model's log.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DriveFixture.h"
#include "disk/DiskLog.h"
#include "disk/DiskPanelLink.h"
#include "disk/FolderScan.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/Settings.h"
#include "framework/ThreadPool.h"
#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/StringProperties.h"

class StandInPanel : public DiskPanelLink {
 public:
  std::recursive_mutex& diagramMutex() override { return mutex_; }
  void postScanStarted() override { add(L"started"); }
  void postScanPulse() override { add(L"pulse"); }
  void postScanText(const std::wstring& text) override { add(L"text " + text); }
  void postScanFinished() override { add(L"finished"); }
  void markNotUpToDate(qk::Vertex* folder, bool raisePriority) override {
    marked.push_back(folder);
    add(raisePriority ? L"mark raising" : L"mark");
  }
  void postRepaint() override { add(L"repaint"); }
  std::vector<qk::Vertex*> marked;  // under the diagram mutex
  std::vector<std::wstring> events() {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    return events_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    events_.clear();
  }

 private:
  void add(const std::wstring& event) {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    events_.push_back(event);
  }
  std::recursive_mutex mutex_;
  std::mutex eventsMutex_;
  std::vector<std::wstring> events_;
};

// The disk model's log lines while it exists.
class LogCapture {
 public:
  LogCapture() {
    std::lock_guard<std::mutex> lock(mutex());
    lines().clear();
    setDiskLogSink(&capture);
    setDiskLogMarkupSink(&capture);
  }
  ~LogCapture() {
    setDiskLogSink(nullptr);
    setDiskLogMarkupSink(nullptr);
  }
  static std::vector<std::wstring> all() {
    std::lock_guard<std::mutex> lock(mutex());
    return lines();
  }
  static size_t countStartingWith(const std::wstring& prefix) {
    const auto copy = all();
    return std::count_if(copy.begin(), copy.end(),
                         [&](const std::wstring& line) { return line.rfind(prefix, 0) == 0; });
  }

 private:
  static void capture(DiskLogKind, const std::wstring& text) {
    std::lock_guard<std::mutex> lock(mutex());
    lines().push_back(text);
  }
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static std::vector<std::wstring>& lines() {
    static std::vector<std::wstring> instance;
    return instance;
  }
};

// Fills a store's seven sets, registers its properties and discovers the fixture drives.
inline void prepareStore(GlobalData& data, Settings& settings, ThreadPool& pool) {
  data.settings = &settings;
  data.loadIgnoreList();
  for (KestrixFormalProperties** set :
       {&data.schema().vertexProperties, &data.schema().edgeProperties, &data.schema().graphProperties,
        &data.schema().graphVertexProperties, &data.schema().graphEdgeProperties, &data.schema().vertexViewProperties,
        &data.schema().edgeViewProperties})
    *set = new KestrixFormalProperties;
  data.registerProperties();
  data.discoverDrives(nullptr);
  data.scans().threadPool = &pool;
}

inline DriveRecord& driveOf(GlobalData& data, wchar_t letter) {
  for (DriveRecord* record : data.drives().driveRecords())
    if (record->root[0] == letter) return *record;
  throw std::runtime_error("no such drive");
}

template <class P>
qk::Placed<P>& valueOf(GlobalData& data, qk::Vertex* vertex, PropertySchema::PropertyIndexEntry entry) {
  return vertex->ownProperties()->at<P>(data.schema().propertyIndex[entry]);
}

// The change listener's set-up: the fixture drives read whole to depth 10 with no ignore
// pattern and progress reports at once, and the stand-in panel on drive `letter`.
inline DriveRecord& scanWithPanel(GlobalData& data, Settings& settings, ThreadPool& pool, StandInPanel& panel,
                                  wchar_t letter) {
  settings.scan.StartUpScanDepth = 10;
  settings.scan.UpdateScanProgressTimeout = 0;
  settings.scan.IgnoreList = L"";
  prepareStore(data, settings, pool);
  data.scans().initialScan(nullptr);
  DriveRecord& record = driveOf(data, letter);
  record.diskPanel = &panel;
  return record;
}

// Its end: the listener stopped, the drive's scans idle, the panel unlinked.
inline void releasePanel(GlobalData& data, DriveRecord& record) {
  data.listener().stopChangeListener();
  while (!record.updateScan.isIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  record.diskPanel = nullptr;
  record.updateScan.closeEvent();
  record.folderScan.closeEvent();
}

// The vertices of a drive's graph by path below the root ("" the root, "a\b").
inline void collectPaths(GlobalData& data, qk::Graph& graph, qk::Vertex* folder, const std::wstring& path,
                         std::map<std::wstring, qk::Vertex*>& byPath) {
  byPath[path] = folder;
  for (qk::Edge* edge : graph.incidentEdges(folder)) {
    if (edge->first() != folder) continue;
    const std::wstring name = valueOf<qk::Name>(data, edge->second(), PropertySchema::vertexName).get();
    collectPaths(data, graph, edge->second(), path.empty() ? name : path + L"\\" + name, byPath);
  }
}

inline std::map<std::wstring, qk::Vertex*> verticesByPath(GlobalData& data, DriveRecord& record) {
  std::map<std::wstring, qk::Vertex*> byPath;
  record.graph->updateIncidenceLists(true);
  collectPaths(data, *record.graph, record.rootVertex, L"", byPath);
  return byPath;
}

// Bytes of the regular files below a host folder (its own files not counted).
inline std::uint64_t bytesBelow(const std::string& hostFolder) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder)) {
    if (!entry.is_directory() || entry.is_symlink()) continue;
    for (const auto& inner : std::filesystem::recursive_directory_iterator(entry.path()))
      if (inner.is_regular_file() && !inner.is_symlink()) total += inner.file_size();
  }
  return total;
}
