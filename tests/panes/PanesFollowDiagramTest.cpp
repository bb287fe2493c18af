// The drive page, the Contents pane and the Properties pane together, wired as the program
// wires them: after every rebuild of the diagram (a scan, a limit, Unhide), after Hide, after a
// deletion from the Contents pane and after a folder was marked not up to date, the diagram's
// selection, the Contents pane's listing and the Properties pane's page agree, with the totals
// of the graph; and a scan-finished rebuild paints the selection it restores at once.
#include <fcntl.h>
#include <sys/stat.h>

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include "../diagram/PanelFixture.h"
#include "app/PaneLinks.h"
#include "diagram/DiagramEvents.h"
#include "diagram/FileOrFolderPtr.h"
#include "framework/MainFrame.h"
#include "disk/DiskPaths.h"
#include "framework/GuiHelpers.h"
#include "graphview/wx/WxTestSupport.h"
#include "panes/ContentsPane.h"
#include "panes/ListServices.h"
#include "panes/PropertiesPane.h"
#include "platform/files/FileTime.h"
#include "platform/files/FindFile.h"

namespace qk::test {
wxImage captureScreen(wxPoint at, wxSize size);
}

namespace {

// The page's diagram as the main frame sees it.
class PageDiagram : public DiagramLink {
 public:
  explicit PageDiagram(DiskPanel*& panel) : panel_(panel) {}
  qk::Graph* diskGraph() override { return panel_->driveRecord->graph; }
  DriveRecord* driveRecord() override { return panel_->driveRecord; }
  void refresh(bool erase) override { panel_->diagram->Refresh(erase); }
  qk::GraphView& view() override { return *panel_->diagram->renderer(); }
  wxWindow* canvas() override { return panel_->diagram; }
  void hideSelected() override { panel_->diagram->folderOps().hideSelected(); }
  void removeSelected(bool recycle) override { panel_->diagram->folderOps().removeSelected(recycle); }
  bool hasHiddenFolders() override { return !panel_->diagram->hiddenFolders().empty(); }
  void selectionChanged() override { panel_->diagram->renderer()->selectionChanged(); }
  void unfadePaths(const EntryList& v, const EntryList& e, std::uint64_t vi, std::uint64_t ei) override {
    panel_->diagram->renderer()->unfadePaths(v, e, vi, ei);
  }
  void unfadeSubtrees(const EntryList& v, const EntryList& e, std::uint64_t vi, std::uint64_t ei) override {
    panel_->diagram->renderer()->unfadeSubtrees(v, e, vi, ei);
  }

 private:
  DiskPanel*& panel_;
};

// The application as the program's host and main frame are to the panes: a rebuilt diagram
// goes to the Contents pane, then to the Properties pane; a selection change (queued by the
// renderer) reaches the Properties pane, then the Contents pane; changed values reach the
// Properties pane.
class FollowHost : public PanelHost {
 public:
  MainFrame* mainFrame() override { return window; }
  void queueEvent(wxEvent* event) override {
    if (event->GetEventType() == EVT_SELECTION_CHANGED) wxTheApp->CallAfter([this] { selectionChanged(); });
    delete event;
  }
  void diagramUpdated(DiskGraphView_& renderer) override {
    PanelHost::diagramUpdated(renderer);
    if (contents != nullptr) contents->onDiagramUpdated(&renderer);
    if (properties != nullptr) properties->onDiagramUpdated(&renderer);
  }
  void valuesChanged() override {
    if (properties != nullptr) properties->refreshValues();
  }
  void selectionChanged() {
    if (contents == nullptr || properties == nullptr) return;
    DriveRecord* record = link->driveRecord();
    properties->showSelection(record->graph, link, record->rootVertex);
    contents->showSelection(record->graph, link, record->rootVertex);
  }

  ContentsPane* contents = nullptr;
  PropertiesPane* properties = nullptr;
  DiagramLink* link = nullptr;
  MainFrame* window = nullptr;  // the application has a main window (hidden)
};

class PanesFollow : public PanelTest {
 protected:
  PanesFollow() {
    resetListServices();
    listServices().host = &follow_;
    follow_.settingsRecord = &settings_;
    follow_.data = &data_;
    follow_.link = &link_;
    pageHost_ = &follow_;
  }
  ~PanesFollow() override {
    closePanel();
    if (follow_.window != nullptr) follow_.window->Destroy();
    pumpEvents();
    resetListServices();
  }

  // The page, the Contents pane and the Properties pane side by side in the frame; nothing
  // selected, as at start.
  void openAll(int depth = 3, int width = 5) {
    follow_.window = new MainFrame("main", wxDefaultPosition, wxSize(300, 200));
    open(depth, width);
    contents_ = new ContentsPane(frame_);
    properties_ = new PropertiesPane(frame_, data_, loadDone_);
    properties_->buildDrivePage();
    follow_.contents = contents_;
    follow_.properties = properties_;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(panel_, 3, wxEXPAND);
    row->Add(contents_, 2, wxEXPAND);
    row->Add(properties_, 2, wxEXPAND);
    frame_->SetSizer(row);
    frame_->SetSize(0, 0, 1260, 640);
    frame_->Show();
    frame_->Layout();
    follow_.selectionChanged();
    pumpEvents();
  }

  // Selects the folders in the diagram as a click does: the renderer announces the change.
  void selectFolders(const std::vector<std::wstring>& paths) {
    select(paths);
    panel_->diagram->renderer()->selectionChanged();
    pumpEvents();
  }

  std::wstring pathOf(qk::Vertex* folder) {
    for (const auto& [path, vertex] : verticesByPath(data_, *c_))
      if (vertex == folder) return path;
    return L"?";
  }
  std::vector<std::wstring> selectedPaths() {
    std::vector<std::wstring> paths;
    for (qk::Vertex* folder : selected()) paths.push_back(pathOf(folder));
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  std::uint64_t total(qk::Vertex* folder) {
    return valueOf<filesy::Size>(data_, folder, PropertySchema::vertexSize).get() +
           valueOf<filesy::SubtreeSize>(data_, folder, PropertySchema::vertexSubtreeSize).get();
  }
  // The Contents pane's folder rows: name and size text, in order.
  std::vector<std::pair<std::wstring, std::wstring>> folderRows() {
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    for (long row = 0; row < contents_->GetItemCount(); ++row) {
      FileOrFolderPtr* data = contents_->rowData(row);
      if (data != nullptr && data->isFolder)
        rows.emplace_back(contents_->GetItemText(row, 0).ToStdWstring(), contents_->GetItemText(row, 1).ToStdWstring());
    }
    return rows;
  }
  // What the graph says the listed folder's subfolder rows must be: its children on disk,
  // largest first, each with its total.
  std::vector<std::pair<std::wstring, std::wstring>> expectedRows(qk::Vertex* folder) {
    std::vector<std::pair<std::uint64_t, std::wstring>> children;
    c_->graph->updateIncidenceLists(true);
    for (qk::Edge* edge : c_->graph->incidentEdges(folder))
      if (edge->second() != folder) children.emplace_back(total(edge->second()), folderName(edge->second()));
    std::stable_sort(children.begin(), children.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    for (const auto& [size, name] : children) rows.emplace_back(name, formatSize(size, 2).ToStdWstring());
    return rows;
  }

  // The diagram's selection, the Contents pane and the Properties pane show the same thing:
  // nothing (or the root) selected → the root listed and the drive page; one folder → it is
  // listed and its folder page shows its total; several → the folder list of exactly them.
  void expectAgreement(const std::string& where) {
    SCOPED_TRACE(where);
    const std::vector<qk::Vertex*> chosen = selected();
    qk::Vertex* root = c_->rootVertex;
    if (chosen.size() >= 2) {
      EXPECT_EQ(contents_->mode, ContentsPane::folderListMode);
      std::vector<std::wstring> listed;
      for (long row = 0; row < contents_->GetItemCount(); ++row) {
        qk::Vertex* folder = contents_->rowData(row)->vertex();
        listed.push_back(pathOf(folder));
        EXPECT_EQ(contents_->GetItemText(row, 1), formatSize(total(folder), 2)) << listed.back();
      }
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(listed, selectedPaths());
      return;
    }
    qk::Vertex* folder = chosen.empty() ? root : chosen.front();
    EXPECT_EQ(contents_->mode, ContentsPane::contentsMode);
    EXPECT_EQ(contents_->shownFolder, folder);
    EXPECT_EQ(folderRows(), expectedRows(folder));
    if (folder == root) {
      EXPECT_EQ(properties_->pageKind(), PropertiesPane::drivePage);
    } else {
      EXPECT_EQ(properties_->pageKind(), PropertiesPane::folderPage);
      EXPECT_EQ(properties_->folder(), folder);
      EXPECT_EQ(properties_->GetPropertyValueAsString("Total"), formatSize(total(folder), 2));
    }
  }

  void spin(int id, int value) {
    wxSpinEvent event(wxEVT_SPINCTRL, id);
    event.SetPosition(value);
    panel_->ProcessWindowEvent(event);
    pumpEvents();
  }
  void screenshot(const std::string& name) {
    for (int i = 0; i < 5; ++i) pumpEvents();
    frame_->Update();
    qk::test::saveScreenshot(qk::test::captureScreen(frame_->ClientToScreen(wxPoint(0, 0)), frame_->GetClientSize()),
                             name);
  }

  FollowHost follow_;
  PageDiagram link_{panel_};
  ContentsPane* contents_ = nullptr;
  PropertiesPane* properties_ = nullptr;
  std::atomic<bool> loadDone_{true};
};

std::string bytes(std::size_t count) { return std::string(count, 'x'); }

// The root listed with nothing selected follows every "Rescan Disk": new sizes, the new order
// and a new top-level folder.
TEST_F(PanesFollow, RootListingFollowsEveryRescan) {
  drives_.file("small/s1", bytes(3000));
  drives_.file("large/l1", bytes(9000));
  drives_.file("rootfile", bytes(100));
  openAll();
  expectAgreement("at start");
  EXPECT_EQ(folderRows().front().first, L"large");

  drives_.file("small/s2", bytes(20000));   // now the largest
  drives_.file("fresh/f1", bytes(12000));   // a new top-level folder
  command(8508);
  finishScan();
  expectAgreement("after Rescan Disk");
  const std::vector<std::pair<std::wstring, std::wstring>> rows = folderRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].first, L"small");
  EXPECT_EQ(rows[1].first, L"fresh");
  EXPECT_EQ(rows[2].first, L"large");
  screenshot("panes-root-after-rescan.png");
}

// After each rebuild by a limit, Hide and Unhide the three agree: a folder the diagram no
// longer shows is neither listed nor on the Properties pane, and one it shows again stays
// selected, listed and on the Properties pane.
TEST_F(PanesFollow, PanesFollowLimitsHideAndUnhide) {
  drives_.file("a/a1", bytes(1000));
  drives_.file("b/b1", bytes(50000));
  drives_.file("b/deep/d1", bytes(40000));
  drives_.file("c/c1", bytes(3 * 1048576));
  drives_.file("e/e1", bytes(20000));
  openAll(3, 5);

  struct Case {
    const char* what;
    std::vector<std::wstring> selection;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"depth 1 drops b\\deep", {L"b\\deep"}, [this] { spin(8000, 1); }},
      {"depth 3 keeps b", {L"b"}, [this] { spin(8000, 3); }},
      {"width 1 keeps c only", {L"a", L"c"}, [this] { spin(8001, 1); }},
      {"width 5 keeps c", {L"c"}, [this] { spin(8001, 5); }},
      {"threshold 1 MB drops a and e", {L"a", L"e"}, [this] { spin(8002, 1); }},
      {"threshold 0 keeps c", {L"c"}, [this] { spin(8002, 0); }},
      {"hide b", {L"b"}, [this] { command(8003); }},
      {"hide both of two", {L"a", L"e"}, [this] { command(8003); }},
      {"unhide b from the menu keeps c", {L"c"}, [this] { command(DiskPanel::firstHiddenId); }},
      {"depth 2 keeps both of two", {L"b", L"c"}, [this] { spin(8000, 2); }},
  };
  for (const Case& c : cases) {
    selectFolders(c.selection);
    expectAgreement(std::string("before ") + c.what);
    c.act();
    pumpEvents();
    expectAgreement(std::string("after ") + c.what);
  }
  screenshot("panes-after-unhide.png");
}

// A deletion of subfolders from the Contents pane shows the folder's new total on the
// Properties pane; a listing that marks the folder not up to date shows "Up-to-date" false.
TEST_F(PanesFollow, PropertiesFollowDeletionsAndMarks) {
  drives_.file("b/b1", bytes(1000));
  drives_.file("b/x/x1", bytes(30000));
  drives_.file("b/y/y1", bytes(20000));
  openAll();
  selectFolders({L"b"});
  expectAgreement("b selected");
  EXPECT_EQ(properties_->GetPropertyValueAsString("UpToDate"), "true");
  for (long row = 0; row < contents_->GetItemCount(); ++row)
    contents_->SetItemState(row, contents_->GetItemText(row, 0) == "x" ? wxLIST_STATE_SELECTED : 0,
                            wxLIST_STATE_SELECTED);
  contents_->deleteSelected(false);
  pumpEvents();
  EXPECT_FALSE(inGraph(L"b\\x"));
  EXPECT_EQ(total(vertex(L"b")), 21000u);
  expectAgreement("after deleting b\\x");

  drives_.file("b/new/n1", bytes(10));  // on disk only
  selectFolders({});
  selectFolders({L"b"});
  EXPECT_FALSE(valueOf<filesy::UpToDate>(data_, vertex(L"b"), PropertySchema::vertexUpToDate).get());
  EXPECT_EQ(properties_->GetPropertyValueAsString("UpToDate"), "false");
}

// Deleting a folder's only file from the Contents pane: the Properties pane shows the files
// and the modification time the folder's rescan read, not the values from before.
TEST_F(PanesFollow, PropertiesShowTheRescannedFolderAfterAFileDeletion) {
  drives_.file("b/b1", bytes(1000));
  drives_.file("b/x/x1", bytes(30000));
  const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};  // replaced by the deletion
  ASSERT_EQ(::utimensat(AT_FDCWD, drives_.host("b").c_str(), longAgo, 0), 0);
  openAll();
  selectFolders({L"b"});
  EXPECT_EQ(properties_->GetPropertyValueAsString("Files"), formatSize(1000, 2) + " in 1 file");
  const wxString modifiedBefore = properties_->GetPropertyValueAsString("Modified");
  for (long row = 0; row < contents_->GetItemCount(); ++row)
    contents_->SetItemState(row, contents_->GetItemText(row, 0) == "b1" ? wxLIST_STATE_SELECTED : 0,
                            wxLIST_STATE_SELECTED);
  contents_->deleteSelected(false);
  pumpEvents();
  EXPECT_EQ(properties_->GetPropertyValueAsString("Files"), formatSize(0, 2));
  WIN32_FIND_DATAW onDisk{};
  const HANDLE found = FindFirstFileW(L"C:\\b", &onDisk);
  ASSERT_NE(found, INVALID_HANDLE_VALUE);
  FindClose(found);
  const FILETIME stored =
      valueOf<filesy::ModificationTime>(data_, vertex(L"b"), PropertySchema::vertexModificationTime).value;
  EXPECT_EQ(CompareFileTime(&stored, &onDisk.ftLastWriteTime), 0);
  EXPECT_NE(properties_->GetPropertyValueAsString("Modified"), modifiedBefore);
  expectAgreement("after deleting b\\b1");
}

// A scan-finished rebuild with two folders selected keeps them selected and listed with
// their new totals, and paints their selection at once: the canvas on screen is what a fresh
// paint of it gives.
TEST_F(PanesFollow, ScanFinishedRebuildPaintsTheSelectionAtOnce) {
  for (const char* file : {"a/a1", "b/b1", "c/c1", "d/d1"}) drives_.file(file, bytes(5000));
  openAll();
  selectFolders({L"a", L"c"});
  DiskGraphView& canvas = *panel_->diagram;
  auto shot = [&canvas] {
    canvas.GetParent()->Update();
    return qk::test::captureScreen(canvas.ClientToScreen(wxPoint(0, 0)), canvas.GetClientSize());
  };
  drives_.file("c/c2", bytes(7000));  // the list shows c's new total
  command(8508);
  finishScan();
  EXPECT_EQ(selectedPaths(), (std::vector<std::wstring>{L"a", L"c"}));
  expectAgreement("after the scan");
  const wxImage afterScan = shot();
  canvas.Refresh();
  for (int i = 0; i < 3; ++i) pumpEvents();
  const wxImage repainted = shot();
  ASSERT_EQ(afterScan.GetSize(), repainted.GetSize());
  EXPECT_TRUE(std::equal(afterScan.GetData(), afterScan.GetData() + afterScan.GetWidth() * afterScan.GetHeight() * 3,
                         repainted.GetData()));
  qk::test::saveScreenshot(afterScan, "panes-selection-after-scan.png");
}

}  // namespace
