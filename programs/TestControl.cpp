#include "programs/TestControl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "app/PaneLinks.h"
#include "disk/DiskPanelLink.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/TextConversion.h"
#include "framework/ThreadPool.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/RecordChunks.h"
#include "graph/Space.h"
#include "graphview/FolderIconView.h"
#include "graphview/ForceDirectedLayout.h"
#include "graphview/GraphView.h"
#include "graphview/ViewEntry.h"
#include "graphview/wx/PaintBands.h"
#include "panes/ContentsPane.h"
#include "panes/PropertiesPane.h"
#include "search/DupFileSearch.h"

namespace {

class TestControl : public wxEvtHandler {
 public:
  explicit TestControl(std::string folder) : folder_(std::move(folder)) {
    timer_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { poll(); });
    timer_.Start(100);
  }

 private:
  void poll() {
    const std::string commandFile = folder_ + "/command";
    std::ifstream in(commandFile);
    if (!in) return;
    std::string line;
    std::getline(in, line);
    in.close();
    std::remove(commandFile.c_str());
    const std::string reply = answer(line);
    const std::string aside = folder_ + "/reply.tmp";
    {
      std::ofstream out(aside);
      out << reply;
    }
    std::rename(aside.c_str(), (folder_ + "/reply").c_str());
  }

  KestrixMainFrame* frame() {
    Kestrix* app = Kestrix::get();
    return app != nullptr ? dynamic_cast<KestrixMainFrame*>(app->mainFrame.load()) : nullptr;
  }
  DiagramLink* diagram() {
    KestrixMainFrame* main = frame();
    if (main == nullptr || main->diskPane == nullptr) return nullptr;
    DiskPageLink* page = main->diskPane->page(main->diskPane->selection());
    return page != nullptr ? page->diagram() : nullptr;
  }

  std::string answer(const std::string& line) {
    wxTheApp->ProcessPendingEvents();  // a scan's last events, queued before the command came
    const std::size_t blank = line.find(' ');
    const std::string verb = line.substr(0, blank);
    const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (verb == "focus") {
      const wxWindow* focused = wxWindow::FindFocus();
      return (focused != nullptr ? std::string(wxString(focused->GetClassInfo()->GetClassName()).utf8_str()) : "none") + "\n";
    }
    if (verb == "drawn" || verb == "painted") {
      // Replies once the input already delivered has been handled and the main window has
      // painted what it had to paint: "drawn" has the whole window painted again, "painted"
      // only what the program itself left invalid, so the screen shows what the input made.
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      if (frame() == nullptr) return "no window\n";
      if (verb == "drawn") frame()->Refresh();
      frame()->Update();
      return "ok\n";
    }
    if (verb == "windows") {
      // The titles of the shown top-level windows, one a line.
      std::string titles;
      for (const wxWindow* window : wxTopLevelWindows)
        if (window->IsShown()) titles += std::string(window->GetLabel().utf8_str()) + "\n";
      return titles;
    }
    if (verb == "command") {
      // Queued, so a command that opens a modal dialog does not hold the reply back.
      if (frame() == nullptr) return "no window\n";
      frame()->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, std::atoi(argument.c_str())));
      return "ok\n";
    }
    if (verb == "threads") return threads();
    DiagramLink* shown = diagram();
    if (shown == nullptr || shown->driveRecord() == nullptr) return "no diagram\n";
    DriveRecord& record = *shown->driveRecord();
    if (verb == "status") {
      // Idle once the scan's finished event is queued, and then handled before the reply.
      const bool idle = record.updateScan.isIdle() && record.updateScan.endPosted();
      if (idle) wxTheApp->ProcessPendingEvents();
      return "scan " + std::to_string(idle ? 1 : 0) + " " + std::to_string(record.updateScan.neverRun.load() ? 1 : 0) +
             "\n";
    }
    if (verb == "searches") {
      // "idle" once the page's folder and duplicate searches have ended (or never ran).
      return record.search->isIdle() && record.dupSearch->isIdle() ? "idle\n" : "busy\n";
    }
    if (verb == "totals") return totals(*shown, record);
    if (verb == "select") return select(*shown, record, utf8ToWide(argument));
    if (verb == "rescan") {
      wxCommandEvent event(wxEVT_MENU, 6053);
      frame()->ProcessWindowEvent(event);
      return "ok\n";
    }
    if (verb == "delete") return removeRow(utf8ToWide(argument));
    if (verb == "layout") return layout(*shown);
    if (verb == "controls") return controls(*shown);
    if (verb == "selection") {
      // "<selected folders> <shown folders>" of the page's diagram.
      std::unique_lock<std::recursive_mutex> lock;
      if (DiskPanelLink* panel = record.diskPanel.load()) lock = std::unique_lock<std::recursive_mutex>(panel->diagramMutex());
      const qk::GraphView& view = shown->view();
      return std::to_string(view.selection().selectedVertices().size()) + " " + std::to_string(view.vertexMap().size()) + "\n";
    }
    return "unknown\n";
  }

  // The threads each parallel part would run on: the scans read with one worker per processor
  // the application's pool was made for (NUMBER_OF_PROCESSORS).
  static std::string threads() {
    const Kestrix* app = Kestrix::get();
    if (app == nullptr || app->threadPool == nullptr) return "no pool\n";
    return "scan " + std::to_string(app->threadPool->growthStep()) + "\nchecksum " +
           std::to_string(DupFileSearch::checksumThreads(app->threadPool)) + "\nlayout " +
           std::to_string(qk::ForceDirectedLayout::processorThreads()) + "\nwriter " +
           std::to_string(qk::spaceTextWriterThreads()) + "\nreader " + std::to_string(qk::recordChunkThreads()) +
           "\npaint " + std::to_string(qk::PaintBands::shared().workers() + 1) + "\n";
  }

  // For each tool bar of the page, "toolbar <width its tools need> <its width>"; for each
  // column of the Contents pane, "column <width its widest text needs> <width of it in view>".
  std::string layout(DiagramLink& shown) {
    std::ostringstream out;
    const wxWindow* page = shown.canvas()->GetParent();
    for (const wxWindow* child : page->GetChildren()) {
      auto* bar = const_cast<wxToolBar*>(dynamic_cast<const wxToolBar*>(child));
      if (bar == nullptr) continue;
      bar->InvalidateBestSize();
      out << "toolbar " << bar->GetBestSize().x << " " << bar->GetClientSize().x << "\n";
    }
    if (auto* contents = dynamic_cast<ContentsPane*>(frame()->contentsPane)) {
      // The list draws a cell's text 8 pixels narrower than its column.
      constexpr int inset = 8;
      const int client = contents->GetClientSize().x;
      int start = 0;
      for (int column = 0; column < contents->GetColumnCount(); ++column) {
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        contents->GetColumn(column, header);
        int widest = contents->GetTextExtent(header.GetText()).x;
        for (long row = 0; row < contents->GetItemCount(); ++row)
          widest = std::max(widest, contents->GetTextExtent(contents->GetItemText(row, column)).x);
        const int width = contents->GetColumnWidth(column);
        out << "column " << widest + inset << " " << std::max(0, std::min(width, client - start)) << "\n";
        start += width;
      }
    }
    return out.str();
  }

  // The screen boxes of the controls around the diagram, "<x> <y> <width> <height> <name>" a
  // line: each shown window on the page's tool bars, the drive tabs and the shown panes' captions.
  std::string controls(DiagramLink& shown) {
    std::ostringstream out;
    const auto box = [&out](const wxRect& rect, const std::string& name) {
      out << rect.x << " " << rect.y << " " << rect.width << " " << rect.height << " " << name << "\n";
    };
    const wxWindow* page = shown.canvas()->GetParent();
    for (const wxWindow* child : page->GetChildren()) {
      if (dynamic_cast<const wxToolBar*>(child) == nullptr) continue;
      for (const wxWindow* tool : child->GetChildren()) {
        std::string name = "tool bar's " + std::string(wxString(tool->GetClassInfo()->GetClassName()).utf8_str());
        if (dynamic_cast<const wxStaticText*>(tool) != nullptr) {
          // A text without letters (a spacer, a status not set) shows nothing but its background.
          const wxString label = tool->GetLabel().Strip(wxString::both);
          if (label.empty()) continue;
          name += " \"" + std::string(label.utf8_str()) + "\"";
        }
        if (tool->IsShown()) box(tool->GetScreenRect(), name);
      }
    }
    KestrixMainFrame& main = *frame();
    for (const wxWindow* child : main.diskWindow->GetChildren())
      if (dynamic_cast<const wxAuiTabCtrl*>(child) != nullptr && child->IsShown())
        box(child->GetScreenRect(), "drive tabs");
    const int caption = main.auiManager.GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
    const wxAuiPaneInfoArray& panes = main.auiManager.GetAllPanes();
    // A caption lies right above its pane's window.
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
      const wxWindow* pane = panes[i].window;
      if (pane != nullptr && panes[i].IsShown() && panes[i].HasCaption()) {
        const wxRect window = pane->GetScreenRect();
        box(wxRect(window.x, window.y - caption, window.width, caption),
            "caption of " + std::string(panes[i].name.utf8_str()));
      }
    }
    return out.str();
  }

  std::wstring pathOf(qk::Vertex* folder, DriveRecord& record) {
    std::wstring name, path;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    return getFullPath(folder, record.rootVertex, record.graph, name, path, vertices, edges) ? path : L"?";
  }

  // The text of a row of the pane's page; empty when the page has no such row (the drive page).
  static std::wstring propertyText(PropertiesPane& pane, const char* name) {
    wxPGProperty* row = pane.GetPropertyByName(name);
    return row != nullptr ? row->GetValueAsString().ToStdWstring() : std::wstring();
  }

  std::string totals(DiagramLink& shown, DriveRecord& record) {
    GlobalData& store = Kestrix::get()->globalData;
    KestrixMainFrame* main = frame();
    auto* properties = dynamic_cast<PropertiesPane*>(main->propertiesPane);
    auto* contents = dynamic_cast<ContentsPane*>(main->contentsPane);
    std::wostringstream out;
    std::unique_lock<std::recursive_mutex> lock;
    if (DiskPanelLink* panel = record.diskPanel.load()) lock = std::unique_lock<std::recursive_mutex>(panel->diagramMutex());
    record.graph->updateIncidenceLists(true);
    if (properties != nullptr)
      out << L"shown\t" << propertyText(*properties, "Path") << L"\t" << propertyText(*properties, "Total") << L"\n";
    if (contents != nullptr) {
      out << L"contents\t" << contents->folderScan.path << L"\n";
      for (long row = 0; row < contents->GetItemCount(); ++row)
        out << L"row\t" << contents->GetItemText(row, 0).ToStdWstring() << L"\t"
            << contents->GetItemText(row, 1).ToStdWstring() << L"\n";
    }
    const auto& index = store.schema().propertyIndex;
    qk::GraphView& view = shown.view();
    for (const auto& [vertex, entry] : view.vertexMap()) {
      qk::ActualProperties& own = *vertex->ownProperties();
      const std::uint64_t bytes = own.at<filesy::Size>(index[PropertySchema::vertexSize]).get() +
                                  own.at<filesy::SubtreeSize>(index[PropertySchema::vertexSubtreeSize]).get();
      const bool current = own.at<filesy::UpToDate>(index[PropertySchema::vertexSubtreeUpToDate]).get();
      std::wstring label;
      if (auto* icon = dynamic_cast<filesy::FolderIconView*>(entry.vertexView())) {
        icon->updateLabels(own);
        const auto lines = icon->lines();
        for (std::size_t i = 1; i < lines.size(); ++i) label += (i > 1 ? L"|" : L"") + lines[i].text;
      }
      std::wstring total;
      if (properties != nullptr && vertex != record.rootVertex) {
        properties->DisplayFolderProps(vertex, record.graph, &shown, record.rootVertex);
        total = propertyText(*properties, "Total");
      }
      out << L"folder\t" << pathOf(vertex, record) << L"\t" << bytes << L"\t" << (current ? 1 : 0) << L"\t" << label
          << L"\t" << total << L"\n";
    }
    lock = std::unique_lock<std::recursive_mutex>();
    if (properties != nullptr) properties->showSelection(record.graph, &shown, record.rootVertex);
    return wideToUtf8(out.str());
  }

  // Selects the shown folders of the paths, separated by "|"; "not shown" selects nothing
  // when one of them is not in the diagram.
  std::string select(DiagramLink& shown, DriveRecord& record, const std::wstring& paths) {
    qk::GraphView& view = shown.view();
    std::vector<qk::Vertex*> found;
    for (std::size_t from = 0; from <= paths.size();) {
      const std::size_t bar = std::min(paths.find(L'|', from), paths.size());
      const std::wstring path = paths.substr(from, bar - from);
      from = bar + 1;
      qk::Vertex* folder = nullptr;
      for (const auto& [vertex, entry] : view.vertexMap())
        if (pathOf(vertex, record) == path) folder = vertex;
      if (folder == nullptr) return "not shown\n";
      found.push_back(folder);
    }
    view.selection().deselectAllEdges();
    view.selection().deselectAllVertices();
    for (qk::Vertex* folder : found) view.selection().selectVertex(view.vertexEntry(folder), folder != found.front());
    shown.selectionChanged();
    shown.refresh(false);
    wxTheApp->ProcessPendingEvents();  // the panes follow the selection before the reply
    return "ok\n";
  }

  std::string removeRow(const std::wstring& name) {
    auto* contents = dynamic_cast<ContentsPane*>(frame()->contentsPane);
    if (contents == nullptr) return "no contents pane\n";
    long found = -1;
    for (long row = 0; row < contents->GetItemCount(); ++row) {
      const bool match = contents->GetItemText(row, 0).ToStdWstring() == name;
      contents->SetItemState(row, match ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
      if (match) found = row;
    }
    if (found < 0) return "no row\n";
    wxKeyEvent key(wxEVT_KEY_UP);
    key.m_keyCode = WXK_DELETE;
    key.SetShiftDown(true);
    contents->onKeyUp(key);
    return "ok\n";
  }

  std::string folder_;
  wxTimer timer_;
};

}  // namespace

std::unique_ptr<wxEvtHandler> startTestControl() {
  const char* folder = std::getenv("KESTRIX_TEST_CONTROL");
  if (folder == nullptr || *folder == '\0') return nullptr;
  return std::make_unique<TestControl>(folder);
}
