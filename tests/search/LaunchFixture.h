#pragma once
// The search launcher's fixture: drive C on a fixture tree, scanned whole, its real drive page
// (DiskPanel) inside a real main window with its results notebook, the launchers installed on
// the page's host, the log's lines and the message boxes recorded, and the find dialogs played
// through the modal-dialog hook. For the test's length the drive record is lent to the
// application's disk store, so the main window's close reaches its searches as in the program.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "SearchFixture.h"
#include "SearchWindowSupport.h"
#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "app/PaneBuilders.h"
#include "diagram/DiagramEvents.h"
#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPanel.h"
#include "disk/FolderScan.h"
#include "disk/ProductProperties.h"
#include "graph/SubtreeSizeCalculator.h"
#include "panes/ContentListCtrl.h"
#include "search/FindAndSelectDialog.h"
#include "search/FindDupFilesDialog.h"
#include "search/ResultsPane.h"
#include "search/ResultsPanel.h"
#include "search/SearchFactory.h"
#include "search/SearchLauncher.h"

inline std::vector<std::wstring> sorted(std::vector<std::wstring> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The page's application: the store's settings and disk store, the test's main window; the
// selection-changed notices the renderer queues are counted.
class LaunchHost : public DiagramHost {
 public:
  Settings& settings() override { return *settingsRecord; }
  GlobalData& globalData() override { return *data; }
  MainFrame* mainFrame() override { return frame.get(); }
  void queueEvent(wxEvent* event) override {
    if (event->GetEventType() == EVT_SELECTION_CHANGED) ++selectionNotices;
    delete event;
  }
  void autoFadingNow(wxCommandEvent&) override {}
  void logVerbose(const wxString&) override {}

  Settings* settingsRecord = nullptr;
  GlobalData* data = nullptr;
  wxWeakRef<KestrixMainFrame> frame;
  int selectionNotices = 0;
};

class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest() { installDriveSearches(); }
  ~LaunchTest() override {
    setSearchWaitObserverForTests(nullptr);
    FolderScan::setReadFaultHookForTests(nullptr);
    if (frame) frame->Destroy();  // the page goes with it
    pumpEvents();
    if (store) {
      giveBackRecord();
      while (!store->record->updateScan.isIdle()) wxMilliSleep(1);
      store->record->updateScan.closeEvent();
    }
    store.reset();
    installDriveSearchFactory(nullptr);
    paneBuilders() = PaneBuilders();
  }

  // Maps C: to the tree, scans it and opens its page in the main window (threshold 0).
  void open(int depth = 3, int width = 5) {
    drives.mapDrives({{'C', ""}});
    store = std::make_unique<SearchStore>();
    DriveRecord* c = store->record;
    c->graph->updateIncidenceLists(true);
    filesy::SubtreeSizeCalculator(c->graph, c->rootVertex).run();
    graphValue<ThresholdMB>(PropertySchema::graphThresholdMB, 0);
    graphValue<SubgraphDepth>(PropertySchema::graphSubgraphDepth, depth);
    graphValue<NumberOfSiblings>(PropertySchema::graphNumberOfSiblings, width);
    paneBuilders().results = [](wxWindow* parent) -> wxAuiNotebook* { return new ResultsPane(parent); };
    frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(0, 0), wxSize(1000, 700), false, true);
    Application::get()->mainFrame = frame.get();
    frame->Show();
    for (const auto& type : {EVT_LOG_LINE, EVT_LOG_BROWN_LINE})
      frame->outputWindow->Bind(type, [this](wxCommandEvent& event) {
        const bool brown = event.GetEventType() == EVT_LOG_BROWN_LINE;
        lines.push_back((brown ? L"brown " : L"") + event.GetString().ToStdWstring());
        event.Skip();
      });
    // The folder search looks at the whole disk unless a test says otherwise (the record's
    // own default is the diagram's folders).
    store->settings.find.LookIn = 0;
    host.settingsRecord = &store->settings;
    host.data = &store->data;
    host.frame = frame.get();
    installSearchLaunchers(host);
    panel = new DiskPanel(host, c, frame.get());
    panel->SetSize(0, 0, 900, 500);
    lendRecord();
    pumpEvents();
  }

  template <class P>
  void graphValue(PropertySchema::PropertyIndexEntry entry, int value) {
    store->record->graph->graphProperties()->at<P>(store->data.schema().propertyIndex[entry]).set(value);
  }

  // Plays every dialog of type D until it goes: `set` fills its controls, then the dialog
  // ends with `end` (5100 or 5101) as its buttons end it.
  template <class D>
  std::unique_ptr<ModalPlayer<D>> answer(std::function<void(D&)> set, int end = wxID_OK) {
    return std::make_unique<ModalPlayer<D>>([this, set, end](D& dialog) {
      if (!dialog.IsModal()) return;  // already answered
      ++dialogsShown;
      if (set) set(dialog);
      dialog.EndModal(end);
    });
  }
  // The find dialog with the text, the rest as preloaded.
  std::unique_ptr<ModalPlayer<FindAndSelectDialog>> find(const wxString& text) {
    return answer<FindAndSelectDialog>([text](FindAndSelectDialog& dialog) { dialog.findWhat->SetValue(text); });
  }

  // The page's command, as the main window forwards it (the client data the folder, if any).
  void launch(int id, qk::Vertex* folder = nullptr) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetClientData(folder);
    event.SetEventObject(panel);
    panel->ProcessWindowEvent(event);
    pumpEvents();
  }
  // The page's tool.
  void launchFromToolBar(int id) {
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(panel->mainToolBar);
    panel->mainToolBar->ProcessWindowEvent(event);
    pumpEvents();
  }

  wxAuiNotebook& results() { return *frame->resultsPane; }
  // The results notebook's page i as a folder result tab (null when it is another kind).
  ResultsPanel* folderTab(std::size_t i) { return dynamic_cast<ResultsPanel*>(results().GetPage(i)); }
  // A list's column, top to bottom.
  static std::vector<std::wstring> column(ContentListCtrl& list, int col) {
    std::vector<std::wstring> texts;
    for (long row = 0; row < list.GetItemCount(); ++row) texts.push_back(list.GetItemText(row, col).ToStdWstring());
    return texts;
  }
  // The diagram's selection as paths below the root, in selection order.
  std::vector<std::wstring> selectedPaths() {
    std::vector<std::wstring> paths;
    for (const qk::ViewEntry* entry : panel->diagram->renderer()->selection().selectedVertices())
      for (const auto& [path, vertex] : store->byPath)
        if (vertex == entry->vertex()) paths.push_back(path);
    return paths;
  }
  bool shown(const std::wstring& path) {
    return panel->diagram->renderer()->vertexMap().count(store->folder(path)) != 0;
  }
  void deselectAll() {
    panel->diagram->renderer()->selection().deselectAllVertices();
    panel->diagram->renderer()->update();
  }
  std::size_t linesStartingWith(const std::wstring& prefix) const {
    std::size_t n = 0;
    for (const std::wstring& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::size_t boxesStartingWith(const std::wstring& prefix) const {
    std::size_t n = 0;
    for (const std::wstring& box : boxes.boxes) n += box.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  DriveFixture drives;
  std::unique_ptr<SearchStore> store;
  BoxCapture boxes;
  LaunchHost host;
  wxWeakRef<KestrixMainFrame> frame;
  wxWeakRef<DiskPanel> panel;
  std::vector<std::wstring> lines;
  int dialogsShown = 0;

 private:
  void lendRecord() {
    auto& own = store->data.drives().driveMap;
    for (auto it = own.begin(); it != own.end(); ++it)
      if (it->second.get() == store->record) {
        lentKey_ = it->first;
        Kestrix::get()->globalData.drives().driveMap.insert(own.extract(it));
        return;
      }
  }
  void giveBackRecord() {
    auto node = Kestrix::get()->globalData.drives().driveMap.extract(lentKey_);
    if (node) store->data.drives().driveMap.insert(std::move(node));
  }
  std::string lentKey_;
};
