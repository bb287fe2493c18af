#pragma once
// A diagram fixture: a disk store with its properties registered, drive C: whose folder
// graph is built in memory from a table of paths and sizes, a fake application host and a
// frame to hold the canvas.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/ProductProperties.h"
#include "disk/Settings.h"
#include "graph/ActualProperties.h"
#include "graph/EdgeFactory.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/StringProperties.h"
#include "graph/Subgraph.h"
#include "graph/SubtreeSizeCalculator.h"
#include "graph/VertexFactory.h"
#include "graphview/DiskIconView.h"
#include "graphview/wx/WxTestSupport.h"

// One megabyte: the diagram's size threshold counts in these.
inline constexpr std::uint64_t MB = 1048576;

class FakeHost : public DiagramHost {
 public:
  Settings& settings() override { return settings_; }
  GlobalData& globalData() override { return *data; }
  MainFrame* mainFrame() override { return nullptr; }
  void queueEvent(wxEvent* event) override {
    ++queued;
    delete event;
  }
  void autoFadingNow(wxCommandEvent&) override { ++fadings; }
  void logVerbose(const wxString& text) override { verbose.push_back(text.ToStdWstring()); }

  Settings settings_;
  GlobalData* data = nullptr;
  int queued = 0;
  int fadings = 0;
  std::vector<std::wstring> verbose;
};

// The folder at a path below the root of the record's graph ("a\b"; byPath holds "" for the
// root), made up to date with its ancestors when missing.
inline qk::Vertex* fixtureFolder(GlobalData& data, DriveRecord& record, std::map<std::wstring, qk::Vertex*>& byPath,
                                 const std::wstring& path) {
  auto found = byPath.find(path);
  if (found != byPath.end()) return found->second;
  const std::size_t slash = path.find_last_of(L'\\');
  qk::Vertex* parent = fixtureFolder(data, record, byPath, slash == std::wstring::npos ? L"" : path.substr(0, slash));
  qk::Vertex* child = data.spaceStore().space->vertexFactory().createVertex();
  record.graph->addVertex(child);
  record.graph->addEdge(data.spaceStore().space->edgeFactory().createEdge(parent, child));
  qk::ActualProperties& values = *child->ownProperties();
  values.at<qk::Name>(data.schema().propertyIndex[PropertySchema::vertexName])
      .set(slash == std::wstring::npos ? path : path.substr(slash + 1));
  values.at<filesy::UpToDate>(data.schema().propertyIndex[PropertySchema::vertexUpToDate]).set(true);
  values.at<filesy::UpToDate>(data.schema().propertyIndex[PropertySchema::vertexSubtreeUpToDate]).set(true);
  return byPath.emplace(path, child).first->second;
}

class DiagramTest : public ::testing::Test {
 protected:
  DiagramTest() {
    host_.data = &data_;
    host_.settings_.scan.IgnoreList = L"TEMP*\n";
    data_.settings = &host_.settings_;
    data_.loadIgnoreList();
    for (KestrixFormalProperties** set :
         {&data_.schema().vertexProperties, &data_.schema().edgeProperties, &data_.schema().graphProperties,
          &data_.schema().graphVertexProperties, &data_.schema().graphEdgeProperties,
          &data_.schema().vertexViewProperties, &data_.schema().edgeViewProperties})
      *set = new KestrixFormalProperties;
    data_.registerProperties();
    record_.root = L"C:\\";
    record_.store = &data_;
    data_.scans().createDiskGraph(record_);
    byPath_[L""] = record_.rootVertex;
    frame_ = new wxFrame(nullptr, wxID_ANY, "diagram", wxDefaultPosition, wxSize(800, 600));
  }
  ~DiagramTest() override {
    canvas_.reset();
    frame_->Destroy();
    pumpEvents();
  }

  template <class P>
  qk::Placed<P>& value(qk::Vertex* vertex, PropertySchema::PropertyIndexEntry entry) {
    return vertex->ownProperties()->at<P>(data_.schema().propertyIndex[entry]);
  }
  // The folder at a path below the root ("a\b"), made up to date with its ancestors when
  // missing; its own size set when given, in one file, as a scan leaves it.
  qk::Vertex* folder(const std::wstring& path, std::uint64_t ownSize = 0) {
    qk::Vertex* found = fixtureFolder(data_, record_, byPath_, path);
    if (ownSize != 0) {
      value<filesy::Size>(found, PropertySchema::vertexSize).set(ownSize);
      value<filesy::FileCount>(found, PropertySchema::vertexFileCount).set(1);
    }
    return found;
  }
  void computeSizes() {
    record_.graph->updateIncidenceLists(true);
    filesy::SubtreeSizeCalculator(record_.graph, record_.rootVertex).run();
  }
  DiskGraphView& canvas(int depth, int width, int thresholdMB) {
    computeSizes();
    canvas_ = std::make_unique<DiskGraphView>(host_, &record_, depth, width, thresholdMB, frame_);
    return *canvas_;
  }
  // The paths of the shown folders, sorted.
  std::vector<std::wstring> shown() {
    std::vector<std::wstring> paths;
    for (const auto& [path, vertex] : byPath_)
      if (canvas_->subgraph()->containsVertex(vertex)) paths.push_back(path);
    return paths;
  }
  std::wstring pathOf(qk::Vertex* vertex) {
    for (const auto& [path, candidate] : byPath_)
      if (candidate == vertex) return path;
    return L"?";
  }

  FakeHost host_;
  GlobalData data_;
  DriveRecord record_;
  std::map<std::wstring, qk::Vertex*> byPath_;
  wxFrame* frame_ = nullptr;
  std::unique_ptr<DiskGraphView> canvas_;
};
