// The diagram on a generated disk graph: the build of the shown subgraph (with its views and
// first layout), a radial layout of the result, marking the whole drive for rescanning, and on
// a drive page showing about 200 folders (depth 2, width 14): hiding 200 selected folders and
// deleting 200 (the shell's delete answered 0 at once, so only the program's work is timed).
// With --notebook P: the disk notebook over P drives of N folders each instead. With --paint R:
// the canvas's paints over N named folders, all shown, B children per folder (default 3, a
// deep diagram larger than the window), R rounds of repaints and as many wheel notches, or
// --notches K of them (benchPaint); with --dump DIR the window's
// pixels after the first paint, each repaint and each notch are written there as PNG files,
// so that two builds' pictures can be compared.
// Runs under an X display (the canvas is a window):
//   diagram_bench --folders N --depth D --width W [--notebook P]
//                 [--paint R [--notches K] [--branching B] [--dump DIR]]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include "bench/support/BenchHost.h"
#include "bench/support/ProcessFigures.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPane.h"
#include "diagram/DiskPanel.h"
#include "framework/MessageBox.h"
#include "graph/StringProperties.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/ProductProperties.h"
#include "disk/Settings.h"
#include "framework/ThreadPool.h"
#include "graph/ActualProperties.h"
#include "graph/EdgeFactory.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/Subgraph.h"
#include "graph/SubtreeSizeCalculator.h"
#include "graph/VertexFactory.h"

namespace qk::test {
wxImage captureScreen(wxPoint at, wxSize size);
}

namespace {

// A tree of `folders` folders below the root, each folder getting up to `branching` children
// in breadth-first order, each with a random own size up to 1 GB.
void generate(GlobalData& data, DriveRecord& record, int folders, bool named = false, int branching = 30) {
  std::mt19937_64 random(7);
  const auto sizeIndex = data.schema().propertyIndex[PropertySchema::vertexSize];
  const auto nameIndex = data.schema().propertyIndex[PropertySchema::vertexName];
  std::vector<qk::Vertex*> parents{record.rootVertex};
  std::size_t next = 0;
  int children = 0;
  for (int i = 0; i < folders; ++i) {
    qk::Vertex* child = data.spaceStore().space->vertexFactory().createVertex();
    record.graph->addVertex(child);
    record.graph->addEdge(data.spaceStore().space->edgeFactory().createEdge(parents[next], child));
    child->ownProperties()->at<filesy::Size>(sizeIndex).set(random() % (1ull << 30));
    if (named) child->ownProperties()->at<qk::Name>(nameIndex).set(L"folder " + std::to_wstring(i));
    parents.push_back(child);
    if (++children == branching) {
      children = 0;
      ++next;
    }
  }
  record.graph->updateIncidenceLists(true);
  filesy::SubtreeSizeCalculator(record.graph, record.rootVertex).run();
}

// The first 200 folders the page shows (never the root), selected.
void selectShown(DiskPanel& panel, DriveRecord& record) {
  DiskGraphView_& view = *panel.diagram->renderer();
  qk::GraphView::EntryList entries;
  for (qk::ViewEntry* entry : view.drawSequence())
    if (entry->vertex() != record.rootVertex && entries.size() < 200) entries.push_back(entry);
  view.selection().deselectAllVertices();
  view.selection().selectVertices(entries, false);
}

void folderOperations(BenchHost& host, DriveRecord& record, wxFrame* frame) {
  setMessageBoxHook([](const wxString&, const wxString&, long, wxWindow*) { return wxYES; });
  record.graph->graphProperties()->at<SubgraphDepth>(host.data->schema().propertyIndex[PropertySchema::graphSubgraphDepth]).set(2);
  record.graph->graphProperties()->at<NumberOfSiblings>(host.data->schema().propertyIndex[PropertySchema::graphNumberOfSiblings])
      .set(14);
  record.graph->graphProperties()->at<ThresholdMB>(host.data->schema().propertyIndex[PropertySchema::graphThresholdMB]).set(0);
  auto* panel = new DiskPanel(host, &record, frame);
  panel->diagram->folderOps().setShellOperation([](SHFILEOPSTRUCTW*) { return 0; });
  selectShown(*panel, record);
  const std::size_t count = panel->diagram->renderer()->selection().selectedVertices().size();
  std::printf("hide %zu selected: %.3f s\n", count, secondsOf([&] { panel->diagram->folderOps().hideSelected(); }));
  for (qk::Vertex* folder : panel->diagram->hiddenFolders()) panel->diagram->folderOps().setHidden(folder, false);
  panel->diagram->buildSubgraph(-1, -1, -1);
  selectShown(*panel, record);
  const std::size_t selected = panel->diagram->renderer()->selection().selectedVertices().size();
  const double seconds = secondsOf([&] { panel->diagram->folderOps().removeSelected(false); });
  std::printf("delete %zu selected: %.3f s\n", selected, seconds);
  panel->Destroy();
  setMessageBoxHook(nullptr);
}

// The disk notebook over `pages` generated drives: the time to build it with its pages.
// The selected page's update scan runs on a pool over empty fixture drives, never the host's.
void benchNotebook(BenchHost& host, GlobalData& data, int pages, int folders) {
  char pattern[] = "/tmp/kestrix-notebook-XXXXXX";
  const std::string empty = mkdtemp(pattern);
  std::string drives;
  for (int i = 0; i < pages; ++i) drives += std::string(i == 0 ? "" : ";") + char('C' + i) + "=" + empty;
  setenv("KESTRIX_DRIVES", drives.c_str(), 1);
  ThreadPool pool(2);
  data.scans().threadPool = &pool;
  for (int i = 0; i < pages; ++i) {
    auto record = std::make_unique<DriveRecord>();
    record->root = std::wstring(1, static_cast<wchar_t>(L'C' + i)) + L":\\";
    record->driveType = 3;
    record->store = &data;
    data.scans().createDiskGraph(*record);
    generate(data, *record, folders);
    data.drives().driveMap[std::string(1, static_cast<char>('C' + i)) + ":\\"] = std::move(record);
  }
  auto* frame = new wxFrame(nullptr, wxID_ANY, "notebook bench");
  DiskPane* pane = nullptr;
  const double seconds = secondsOf([&] { pane = new DiskPane(host, frame, 0, 0); });
  std::printf("notebook: %zu pages of %d folders, %.3f s\n", pane->GetPageCount(), folders, seconds);
  for (DriveRecord* record : data.drives().driveRecords()) record->updateScan.wait(60000);
  delete frame;
  data.drives().driveMap.clear();
  data.scans().threadPool = nullptr;
  rmdir(empty.c_str());
}

template <class Work>
double milliseconds(Work work) {
  return 1000.0 * secondsOf(work);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

bool meets(const qk::Rectangle& a, const qk::Rectangle& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The canvas in a 1280 x 1024 window over a drive of `folders` named folders, all shown
// (`branching` children per folder, depth and width large enough), laid out radially with the
// view centred on the root. Times the full repaint after a change of selection and fading (the
// picture drawn anew from the folders, icons and label extents kept), and one wheel notch
// (12 px) from the event's dispatch to its painted end, the server synced after each.
void benchPaint(BenchHost& host, GlobalData& data, int folders, int branching, int rounds, int notchRounds,
                const std::string& dump) {
  DriveRecord record;
  record.root = L"C:\\";
  data.scans().createDiskGraph(record);
  generate(data, record, folders, true, branching);
  host.settings_.fading.AutoFadingEnabled = true;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "diagram paint bench");
  frame->SetClientSize(1280, 1024);
  {
    auto* view = new DiskGraphView(host, &record, 40, std::max(branching, 1), 0, frame);
    view->SetSize(frame->GetClientSize());
    frame->Show();
    pump();
    const double layout = secondsOf([&] { view->placement().arrange(false); });
    const wxSize client = view->GetClientSize();
    DiskGraphView_& renderer = *view->renderer();
    const qk::Point root = renderer.vertexPosition(record.rootVertex);
    int unitX = 0, unitY = 0;
    view->GetScrollPixelsPerUnit(&unitX, &unitY);
    view->Scroll((root.x - client.x / 2) / unitX, (root.y - client.y / 2) / unitY);
    auto sync = [view] {
      view->Update();
      wxClientDC(view).GetPixel(0, 0, nullptr);
    };
    int dumped = 0;
    auto save = [&](const char* what) {
      if (dump.empty()) return;
      const wxImage pixels = qk::test::captureScreen(view->ClientToScreen(wxPoint(0, 0)), view->GetClientSize());
      char name[64];
      std::snprintf(name, sizeof name, "/%02d-%s.png", dumped++, what);
      pixels.SaveFile(dump + name, wxBITMAP_TYPE_PNG);
    };
    view->Refresh();
    const double first = milliseconds(sync);
    save("first");
    // What meets the window at the view start.
    const wxPoint start = view->CalcUnscrolledPosition(wxPoint(0, 0));
    const qk::Rectangle window{start.x, start.y, start.x + client.x, start.y + client.y};
    std::vector<qk::ViewEntry*> meeting;
    std::size_t edges = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(view->mutex());
      for (qk::ViewEntry* entry : renderer.drawSequence())
        if (meets(entry->vertexView()->getRectangle(*entry->vertex(), renderer, entry->properties), window))
          meeting.push_back(entry);
      for (qk::ViewEntry* entry : renderer.edgeSequence()) {
        const qk::Point a = renderer.vertexPosition(entry->edge()->first());
        const qk::Point b = renderer.vertexPosition(entry->edge()->second());
        if (meets({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, window)) ++edges;
      }
    }
    std::printf("paint: %llu folders shown, radial layout %.3f s, window 1280 x 1024 at the root: %zu folders and "
                "%zu edges meet it; first paint %.1f ms\n",
                static_cast<unsigned long long>(view->subgraph()->order()), layout, meeting.size(), edges, first);
    std::vector<double> repaints, fadings, notches;
    for (int round = 0; round < rounds; ++round) {
      // Another folder in the window selected, the fading computed from it, then the repaint.
      qk::ViewEntry* chosen = meeting[(static_cast<std::size_t>(round) * 7919) % meeting.size()];
      fadings.push_back(milliseconds([&] {
        std::lock_guard<std::recursive_mutex> lock(view->mutex());
        renderer.selection().selectVertex(*chosen, false);
        renderer.fading().fadingLevels = static_cast<std::uint64_t>(host.settings_.fading.AutoFading_DOF);
        renderer.fading().applyFading();
      }));
      repaints.push_back(milliseconds([&] {
        view->Refresh(false);
        sync();
      }));
      save("repaint");
    }
    for (int round = 0; round < notchRounds; ++round) {
      notches.push_back(milliseconds([&] {
        // A notch as the toolkit delivers it: the scroll bar moved by three lines of 4 px.
        const int line = view->GetViewStart().y + (round % 2 == 0 ? 3 : -3);
        wxScrollWinEvent wheel(wxEVT_SCROLLWIN_THUMBTRACK, line, wxVERTICAL);
        wheel.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(wheel);
        sync();
      }));
      save("notch");
    }
    const wxPoint moved = view->CalcUnscrolledPosition(wxPoint(0, 0));
    std::printf("  selection and fading %.2f ms, full repaint %.2f ms (goal %s), wheel notch %.2f ms (goal 8; "
                "now %d px from the start), medians of %d and %d (best: repaint %.2f ms, notch %.2f ms); load %s\n",
                median(fadings), median(repaints), folders <= 5000 ? "16" : folders <= 50000 ? "33" : "-",
                median(notches), std::abs(moved.y - start.y), rounds, notchRounds,
                *std::min_element(repaints.begin(), repaints.end()), *std::min_element(notches.begin(), notches.end()),
                loadAverage().c_str());
    view->Destroy();
  }
  frame->Destroy();
  pump();
}

}  // namespace

int main(int argc, char** argv) {
  int folders = 1000000, depth = 3, width = 20, notebook = 0, paint = 0, branching = 3, notches = 0;
  std::string dump;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--folders") == 0) folders = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--depth") == 0) depth = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--width") == 0) width = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--notebook") == 0) notebook = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--paint") == 0) paint = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--notches") == 0) notches = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--branching") == 0) branching = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--dump") == 0) dump = argv[i + 1];
  }
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  // The generated folders have no names: the hidden-folder menu's empty labels must not stop
  // the run with an assertion dialog.
  wxSetAssertHandler(nullptr);
  {
    BenchHost host;
    GlobalData data;
    host.attach(data);
    if (paint > 0) {
      wxInitAllImageHandlers();
      benchPaint(host, data, folders, branching, paint, notches > 0 ? notches : paint, dump);
    } else if (notebook > 0) {
      benchNotebook(host, data, notebook, folders);
    } else {
      DriveRecord record;
      record.root = L"C:\\";
      data.scans().createDiskGraph(record);
      generate(data, record, folders);
      auto* frame = new wxFrame(nullptr, wxID_ANY, "diagram bench");
      {
        DiskGraphView view(host, &record, depth, width, 0, frame);
        const double build = secondsOf([&] { view.buildSubgraph(-1, -1, -1); });
        std::printf("build: %llu shown, %.3f s\n", static_cast<unsigned long long>(view.subgraph()->order()), build);
        std::printf("arrange radial: %.3f s\n", secondsOf([&] { view.placement().radialLayout(); }));
        std::printf("mark root: %.3f s\n", secondsOf([&] { view.markNotUpToDate(record.rootVertex, false); }));
      }
      folderOperations(host, record, frame);
      frame->Destroy();
    }
  }
  wxEntryCleanup();
  return 0;
}
