#pragma once
// A drive page over a fixture drive: drive C: on a temporary tree read whole by the initial
// scan, a fake application host, the page in a frame, message boxes and the shell's questions
// captured.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/toolbar.h>

#include "../disk/StoreFixture.h"
#include "PanelTestSupport.h"
#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPanel.h"
#include "disk/ProductProperties.h"
#include "framework/MessageBox.h"
#include "graph/Subgraph.h"
#include "graph/SubtreeSizeCalculator.h"
#include "platform/shell/ShellFileOperations.h"

class PanelHost : public DiagramHost {
 public:
  Settings& settings() override { return *settingsRecord; }
  GlobalData& globalData() override { return *data; }
  MainFrame* mainFrame() override { return nullptr; }
  void queueEvent(wxEvent* event) override { delete event; }
  void autoFadingNow(wxCommandEvent&) override {}
  void logVerbose(const wxString& text) override { verbose.push_back(text.ToStdWstring()); }
  void logNormal(const wxString& text) override { lines.push_back(text.ToStdWstring()); }
  void runUnhide() override { ++unhides; }
  void diagramUpdated(DiskGraphView_&) override { ++diagramUpdates; }
  void refreshDrivePage() override { ++drivePageRefreshes; }
  void pageClosing(DiskPanel& page) override {
    if (closing) closing(page);
  }

  Settings* settingsRecord = nullptr;
  GlobalData* data = nullptr;
  std::vector<std::wstring> verbose;
  std::vector<std::wstring> lines;
  int unhides = 0;
  int diagramUpdates = 0;
  int drivePageRefreshes = 0;
  std::function<void(DiskPanel&)> closing;
};

// A message box as it was shown.
struct Box {
  std::wstring caption;
  std::wstring text;
  long style;
};

class PanelTest : public ::testing::Test {
 protected:
  PanelTest() {
    settings_.scan.StartUpScanDepth = 10;
    settings_.scan.UpdateScanProgressTimeout = 0;
    settings_.scan.IgnoreList = L"";
    host_.settingsRecord = &settings_;
    host_.data = &data_;
    setMessageBoxHook([this](const wxString& text, const wxString& caption, long style, wxWindow*) {
      boxes_.push_back({caption.ToStdWstring(), text.ToStdWstring(), style});
      return (style & wxYES_NO) != 0 ? boxAnswer_ : wxOK;
    });
    setShellConfirmHook([this](const std::wstring&, const std::wstring&, bool) {
      ++shellQuestions_;
      return true;
    });
  }
  ~PanelTest() override {
    closePanel();
    setMessageBoxHook(nullptr);
    setShellConfirmHook(nullptr);
  }

  // Maps C: to the tree, reads it and opens its page (threshold 0, the graph's other limits).
  DiskPanel& open(int depth = 3, int width = 5) {
    drives_.mapDrives({{'C', ""}});
    prepareStore(data_, settings_, pool_);
    data_.scans().initialScan(nullptr);
    c_ = &driveOf(data_, L'C');
    c_->graph->updateIncidenceLists(true);
    filesy::SubtreeSizeCalculator(c_->graph, c_->rootVertex).run();
    setGraphValue<ThresholdMB>(PropertySchema::graphThresholdMB, 0);
    setGraphValue<SubgraphDepth>(PropertySchema::graphSubgraphDepth, depth);
    setGraphValue<NumberOfSiblings>(PropertySchema::graphNumberOfSiblings, width);
    frame_ = new wxFrame(nullptr, wxID_ANY, "page", wxDefaultPosition, wxSize(900, 600));
    panel_ = makePanel();
    return *panel_;
  }
  // The page open() makes, in frame_ for c_.
  virtual DiskPanel* makePanel() { return new DiskPanel(pageHost_ != nullptr ? *pageHost_ : host_, c_, frame_); }
  void closePanel() {
    if (frame_ == nullptr) return;
    delete frame_;
    frame_ = nullptr;
    panel_ = nullptr;
    pumpEvents();
    releaseScan();
  }
  // The scan's completion event is closed only after its worker signalled it: the done flag
  // is set just before (a wait that times out means the event was taken already).
  void releaseScan() {
    waitIdle();
    c_->updateScan.wait(200);
    c_->updateScan.closeEvent();
    c_->folderScan.closeEvent();
  }
  template <class P>
  void setGraphValue(PropertySchema::PropertyIndexEntry entry, int value) {
    c_->graph->graphProperties()->at<P>(data_.schema().propertyIndex[entry]).set(value);
  }
  // Waits for the end of the update scan just started, then handles its events.
  void finishScan() {
    EXPECT_EQ(c_->updateScan.wait(20000), 0);
    for (int i = 0; i < 4; ++i) pumpEvents();
  }
  void waitIdle() {
    while (c_ != nullptr && !c_->updateScan.isIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Runs the page's command through its event table.
  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(panel_);
    panel_->ProcessWindowEvent(event);
  }
  // The page's update-UI answer for the id: -1 when the handler left the state alone.
  int enabled(int id) {
    wxUpdateUIEvent event(id);
    panel_->ProcessWindowEvent(event);
    return event.GetSetEnabled() ? event.GetEnabled() : -1;
  }
  qk::Vertex* vertex(const std::wstring& path) { return verticesByPath(data_, *c_).at(path); }
  bool inGraph(const std::wstring& path) { return verticesByPath(data_, *c_).count(path) != 0; }
  bool shown(const std::wstring& path) {
    const auto all = verticesByPath(data_, *c_);
    auto found = all.find(path);
    return found != all.end() && panel_->diagram->subgraph()->containsVertex(found->second);
  }
  // Selects the shown folders at the paths, replacing the selection.
  void select(const std::vector<std::wstring>& paths) {
    DiskGraphView_& view = *panel_->diagram->renderer();
    qk::GraphView::EntryList entries;
    for (const std::wstring& path : paths) entries.push_back(&view.vertexEntry(vertex(path)));
    view.selection().deselectAllVertices();
    view.selection().selectVertices(entries, false);
  }
  std::vector<qk::Vertex*> selected() {
    std::vector<qk::Vertex*> out;
    for (const qk::ViewEntry* entry : panel_->diagram->renderer()->selection().selectedVertices()) out.push_back(entry->vertex());
    return out;
  }
  std::uint64_t subtreeSize(const std::wstring& path) {
    return valueOf<filesy::SubtreeSize>(data_, vertex(path), PropertySchema::vertexSubtreeSize).get();
  }

  LogCapture log_;
  DriveFixture drives_;
  ThreadPool pool_{4};
  Settings settings_;
  GlobalData data_;
  PanelHost host_;
  DiagramHost* pageHost_ = nullptr;  // the page's host when not host_
  DriveRecord* c_ = nullptr;
  wxFrame* frame_ = nullptr;
  DiskPanel* panel_ = nullptr;
  std::vector<Box> boxes_;
  int boxAnswer_ = wxYES;
  int shellQuestions_ = 0;
};
