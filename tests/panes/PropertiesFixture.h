#pragma once
// The panes' fixture: a disk store with its properties registered and drive T: (a fixed
// disk on a temporary folder, so renames and attribute changes reach real folders) whose
// folder graph mirrors the folders the test makes; a canvas over it behind a diagram link,
// the properties pane in a frame, and the message boxes collected instead of shown.
#include <sys/stat.h>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "diagram/DiagramFixture.h"
#include "framework/MessageBox.h"
#include "framework/TextConversion.h"
#include "panes/PropertiesPane.h"
#include "platform/drives/Paths.h"
#include "platform/files/Files.h"
#include "platform/files/FindData.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace panes_test {

// The diagram link of the canvas, as the disk page gives it to the main frame.
class CanvasLink : public DiagramLink {
 public:
  explicit CanvasLink(DiskGraphView& canvas) : canvas_(canvas) {}
  qk::Graph* diskGraph() override { return canvas_.driveRecord()->graph; }
  DriveRecord* driveRecord() override { return canvas_.driveRecord(); }
  void refresh(bool) override { ++refreshes; }
  qk::GraphView& view() override { return *canvas_.renderer(); }
  std::unique_lock<std::recursive_mutex> lock() override {
    return std::unique_lock<std::recursive_mutex>(canvas_.mutex());
  }
  wxWindow* canvas() override { return &canvas_; }
  void hideSelected() override {}
  void removeSelected(bool) override {}
  bool hasHiddenFolders() override { return !canvas_.hiddenFolders().empty(); }
  void selectionChanged() override {}
  void unfadePaths(const EntryList&, const EntryList&, std::uint64_t, std::uint64_t) override {}
  void unfadeSubtrees(const EntryList&, const EntryList&, std::uint64_t, std::uint64_t) override {}

  int refreshes = 0;

 private:
  DiskGraphView& canvas_;
};

struct Box {
  std::wstring text;
  std::wstring caption;
  long style;
};

class PropertiesTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t MB = 1048576;

  PropertiesTest() {
    std::filesystem::create_directories(dir_.path() + "/t");
    std::filesystem::create_directories(dir_.path() + "/n");
    drives_.emplace("KESTRIX_DRIVES", ("T=" + dir_.path() + "/t;N=" + dir_.path() + "/n:remote").c_str());
    resetDriveMapForTests();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::setlocale(LC_ALL, "C");
    host_.data = &data_;
    data_.settings = &host_.settings_;
    for (KestrixFormalProperties** set :
         {&data_.schema().vertexProperties, &data_.schema().edgeProperties, &data_.schema().graphProperties,
          &data_.schema().graphVertexProperties, &data_.schema().graphEdgeProperties,
          &data_.schema().vertexViewProperties, &data_.schema().edgeViewProperties})
      *set = new KestrixFormalProperties;
    data_.registerProperties();
    record_ = addDrive(L"T:\\");
    record_->label = L"Data";
    record_->fileSystemName = L"EXT4";
    record_->description = L"Acme Disk 1.0";
    record_->vendor = L"Acme";
    record_->product = L"Disk";
    record_->revision = L"1.0";
    record_->serial = L"SN-1";
    record_->driveType = 3;
    record_->busType = 11;
    record_->volumeSerial = 0xDEADBEEF;
    record_->totalBytes = 500000 * MB;
    data_.scans().createDiskGraph(*record_);
    byPath_[L""] = record_->rootVertex;
    frame_ = new wxFrame(nullptr, wxID_ANY, "panes", wxDefaultPosition, wxSize(800, 600));
    setMessageBoxHook([this](const wxString& text, const wxString& caption, long style, wxWindow*) {
      boxes_.push_back({text.ToStdWstring(), caption.ToStdWstring(), style});
      return wxOK;
    });
  }
  ~PropertiesTest() override {
    setMessageBoxHook(nullptr);
    link_.reset();
    canvas_.reset();
    frame_->Destroy();
    pumpEvents();
    drives_.reset();
    resetDriveMapForTests();
  }

  // A drive record in the store's map, without a graph.
  DriveRecord* addDrive(const std::wstring& root) {
    auto record = std::make_unique<DriveRecord>();
    record->root = root;
    record->store = &data_;
    DriveRecord* made = record.get();
    data_.drives().driveMap[wideToUtf8(root)] = std::move(record);
    return made;
  }
  template <class P>
  qk::Placed<P>& value(qk::Vertex* vertex, PropertySchema::PropertyIndexEntry entry) {
    return vertex->ownProperties()->at<P>(data_.schema().propertyIndex[entry]);
  }
  template <class P>
  qk::Placed<P>& graphValue(qk::Graph* graph, PropertySchema::PropertyIndexEntry entry) {
    return graph->graphProperties()->at<P>(data_.schema().propertyIndex[entry]);
  }
  // The host folder of a path below T:'s root ("a\b").
  std::string hostPath(const std::wstring& path) {
    std::string host = dir_.path() + "/t/" + wideToUtf8(path);
    for (char& c : host) c = c == '\\' ? '/' : c;
    return host;
  }
  // The folder at a path below the root, made on disk and in the graph with its ancestors
  // when missing; its own size and file count set when given.
  qk::Vertex* folder(const std::wstring& path, std::uint64_t ownSize = 0, int files = 0) {
    auto found = byPath_.find(path);
    if (found == byPath_.end()) {
      const std::size_t slash = path.find_last_of(L'\\');
      qk::Vertex* parent = folder(slash == std::wstring::npos ? L"" : path.substr(0, slash));
      std::filesystem::create_directory(hostPath(path));
      qk::Vertex* child = data_.spaceStore().space->vertexFactory().createVertex();
      record_->graph->addVertex(child);
      record_->graph->addEdge(data_.spaceStore().space->edgeFactory().createEdge(parent, child));
      value<qk::Name>(child, PropertySchema::vertexName)
          .set(slash == std::wstring::npos ? path : path.substr(slash + 1));
      value<filesy::AttributeFlags>(child, PropertySchema::vertexAttributeFlags)
          .set(GetFileAttributesW((L"T:\\" + path).c_str()));
      found = byPath_.emplace(path, child).first;
    }
    if (ownSize != 0) value<filesy::Size>(found->second, PropertySchema::vertexSize).set(ownSize);
    if (files != 0) value<filesy::FileCount>(found->second, PropertySchema::vertexFileCount).set(files);
    return found->second;
  }
  // The canvas over T: with these limits, its link and the properties pane.
  void open(int depth = 3, int width = 10, int thresholdMB = 0) {
    record_->graph->updateIncidenceLists(true);
    filesy::SubtreeSizeCalculator(record_->graph, record_->rootVertex).run();
    canvas_ = std::make_unique<DiskGraphView>(host_, record_, depth, width, thresholdMB, frame_);
    link_ = std::make_unique<CanvasLink>(*canvas_);
    pane_ = new PropertiesPane(frame_, data_, loadDone_);
    pane_->buildDrivePage();
  }
  // Selects the folders (paths) in the diagram and shows the selection in the pane.
  void select(const std::vector<std::wstring>& paths) {
    qk::GraphView& view = link_->view();
    view.selection().deselectAllVertices();
    view.selection().deselectAllEdges();
    for (const std::wstring& path : paths) view.selection().selectVertex(view.vertexEntry(byPath_.at(path)), true);
    pane_->showSelection(record_->graph, link_.get(), record_->rootVertex);
  }
  wxString row(const char* name) { return pane_->GetPropertyValueAsString(name); }
  // Types a new value into a row, as the user does: the grid's changed event follows.
  void edit(const char* name, const wxVariant& newValue) { pane_->ChangePropertyValue(name, newValue); }
  std::vector<std::wstring> captions() {
    std::vector<std::wstring> list;
    for (const Box& box : boxes_) list.push_back(box.caption);
    return list;
  }

  TempDir dir_;
  std::optional<ScopedEnv> drives_;
  FakeHost host_;
  GlobalData data_;
  DriveRecord* record_ = nullptr;
  std::map<std::wstring, qk::Vertex*> byPath_;
  wxFrame* frame_ = nullptr;
  std::unique_ptr<DiskGraphView> canvas_;
  std::unique_ptr<CanvasLink> link_;
  PropertiesPane* pane_ = nullptr;
  std::atomic<bool> loadDone_{true};
  std::vector<Box> boxes_;
};

}  // namespace panes_test
