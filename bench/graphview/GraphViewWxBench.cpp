// Times painting through the toolkit back end: a full repaint of a 1280 x 1024 window showing
// 2,000 labelled dot vertices and 2,000 edges (paint event, clear, draw into the back buffer,
// copy to the window), with short edges and with edges across the window; the same repaint
// of 1,000 folder icon views with two label lines each, plain and faded (the first faded
// repaint builds the icons' faded variants); and a draw of 800 x 600 of the graph view
// benchmark's 50,000-vertex tree into a memory bitmap.
// Each figure is the median of the rounds. Run it on an X server with a screen of at least
// 1280 x 1024, e.g.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/graphview/graphview_wx_bench [rounds]
#include <algorithm>
#include <initializer_list>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/scrolwin.h>

#include "graph/ActualProperties.h"
#include "graph/FormalProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graph/FileSystemProperties.h"
#include "graphview/FileSyVertexViewFactory.h"
#include "graphview/VertexViewFactory.h"
#include "graphview/wx/WxView.h"

namespace {

using namespace qk;

struct Scene {
  // Folders carry the values their labels show.
  explicit Scene(bool folders = false) {
    vertexFormal.addProperty(prototypeOf<Name>());
    if (folders) {
      for (const Property* p : std::initializer_list<const Property*>{
               &prototypeOf<filesy::Size>(), &prototypeOf<filesy::SubtreeSize>(), &prototypeOf<filesy::FileCount>(),
               &prototypeOf<filesy::UpToDate>(), &prototypeOf<filesy::UpToDate>()})
        vertexFormal.addProperty(*p);
    }
    for (const Property* p : std::initializer_list<const Property*>{&prototypeOf<X>(), &prototypeOf<Y>(),
                                                                    &prototypeOf<Selected>(), &prototypeOf<Fading>()})
      vertexViewFormal.addProperty(*p);
    for (const Property* p : std::initializer_list<const Property*>{&prototypeOf<Selected>(), &prototypeOf<Fading>()})
      edgeViewFormal.addProperty(*p);
    space = std::make_unique<Space>(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
    graph = space->graphFactory().createGraph();
  }

  // A tree of `count` named vertices on a grid (`spacing` apart, `columns` wide) and one
  // more edge. A random tree (each vertex below any earlier one) has long edges across the
  // picture; a near tree hangs each vertex below its left or upper neighbour.
  void build(long count, int columns, int spacing, bool randomTree, WxView& view) {
    std::mt19937 random(42);
    std::vector<Vertex*>& vertices = built;
    for (long i = 0; i < count; ++i) {
      vertices.push_back(space->vertexFactory().createVertex());
      vertices.back()->ownProperties()->find(prototypeOf<Name>()).as<Name>()
          ->set(L"folder " + std::to_wstring(i));
      graph->addVertex(vertices.back());
      if (i == 0) continue;
      const long parent = randomTree ? static_cast<long>(random() % i) : i % columns != 0 ? i - 1 : i - columns;
      graph->addEdge(space->edgeFactory().createEdge(vertices[parent], vertices.back()));
    }
    if (count > 2) graph->addEdge(space->edgeFactory().createEdge(vertices[1], vertices[2]));
    graph->updateIncidenceLists(true);
    view.setGraph(graph);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const auto x = static_cast<std::int32_t>(spacing / 2 + (i % columns) * spacing);
      const auto y = static_cast<std::int32_t>(spacing / 2 + (i / columns) * spacing);
      view.setX(vertices[i], view.vertexProperties(vertices[i]), x);
      view.setY(vertices[i], view.vertexProperties(vertices[i]), y);
    }
  }

  FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  FormalProperties vertexViewFormal, edgeViewFormal;
  std::unique_ptr<Space> space;
  Graph* graph = nullptr;
  std::vector<Vertex*> built;  // in creation order
};

template <class Work>
double milliseconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

// A 1280 x 1024 window that paints the view: paint event, clear and draw of the exposed
// area, copy to the window.
struct PaintWindow {
  explicit PaintWindow(WxView& shown) : view(shown) {
    frame = new wxFrame(nullptr, wxID_ANY, "graph view bench");
    canvas = new wxScrolledWindow(frame, wxID_ANY);
    canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(canvas);
      view.setWindow(canvas);
      view.getDrawingTools()->init(&dc, {0, 0});
      const wxRect box = canvas->GetUpdateRegion().GetBox();
      Rectangle area{box.x, box.y, box.GetRight() + 1, box.GetBottom() + 1};
      view.clear(area);
      view.draw(area);
    });
    frame->SetClientSize(1280, 1024);
    frame->Show();
    pump();
  }
  ~PaintWindow() {
    view.setWindow(nullptr);
    frame->Destroy();
    pump();
  }
  // One full repaint, waiting for the server.
  double repaint() {
    return milliseconds([&] {
      canvas->Refresh(false);
      canvas->Update();
      wxClientDC(canvas).GetPixel(0, 0, nullptr);
    });
  }

  WxView& view;
  wxFrame* frame = nullptr;
  wxScrolledWindow* canvas = nullptr;
};

// The window repaint of 2,000 dots and edges.
double windowRepaint(int rounds, bool randomTree) {
  Scene scene;
  WxView view(&scene.vertexViewFormal, &scene.edgeViewFormal);
  view.getDrawingTools()->enableMemoryBuffer();
  view.getDrawingTools()->setFadeColor({255, 255, 255});
  // 50 x 40 places 25 px apart fill the window.
  scene.build(2000, 50, 25, randomTree, view);
  PaintWindow window(view);
  std::vector<double> times;
  for (int round = 0; round < rounds + 1; ++round) {
    const double time = window.repaint();
    if (round > 0) times.push_back(time);  // the first paint builds the fonts
  }
  return median(times);
}

struct FolderTimes {
  double plain, firstFaded, faded;
};

// The window repaint of 1,000 folder views (40 x 25 places 32 px apart, blue, green and
// red, 18 to 40 px) with their name and total: plain, then with every folder faded by 40.
FolderTimes folderRepaint(int rounds) {
  Scene scene(true);
  WxView view(&scene.vertexViewFormal, &scene.edgeViewFormal);
  view.getDrawingTools()->enableMemoryBuffer();
  view.getDrawingTools()->setFadeColor({255, 255, 255});
  scene.build(1000, 40, 32, false, view);
  const wchar_t* const colours[] = {L"fs_Folder_Blue", L"fs_Folder_Green", L"fs_Folder_Red"};
  auto& factory = *filesy::FileSyVertexViewFactory::instance();
  std::size_t i = 0;
  for (Vertex* folder : scene.built) {
    ActualProperties& own = *folder->ownProperties();
    own.at<filesy::Size>(1).set(1000 * i);
    own.at<filesy::SubtreeSize>(2).set(5000 * i);
    own.at<filesy::UpToDate>(4).set(true);
    own.at<filesy::UpToDate>(5).set(i % 2 == 0);
    const std::wstring colour = colours[i % 3];
    view.setVertexView(folder, factory.acquireFolderIconView(colour, 18 + 2 * (i % 12), colour + L"_Prn"));
    ++i;
  }
  PaintWindow window(view);
  std::vector<double> plain, faded;
  for (int round = 0; round < rounds + 1; ++round) {
    const double time = window.repaint();
    if (round > 0) plain.push_back(time);
  }
  for (Vertex* folder : scene.built)
    view.vertexProperties(folder)->find(prototypeOf<Fading>()).as<Fading>()->set(40);
  const double first = window.repaint();
  for (int round = 0; round < rounds; ++round) faded.push_back(window.repaint());
  return {median(plain), first, median(faded)};
}

// A draw of 800 x 600 of a large tree into a memory bitmap.
double bitmapDraw(int rounds) {
  Scene scene;
  WxView view(&scene.vertexViewFormal, &scene.edgeViewFormal);
  view.getDrawingTools()->enableMemoryBuffer();
  view.getDrawingTools()->setFadeColor({255, 255, 255});
  // As the graph view benchmark: 50,000 vertices 40 px apart, 250 columns, a random tree.
  scene.build(50000, 250, 40, true, view);
  wxBitmap target(800, 600);
  wxMemoryDC dc(target);
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    times.push_back(milliseconds([&] {
      view.getDrawingTools()->init(&dc, {800, 600});
      Rectangle area{3000, 3000, 3800, 3600};
      view.getDrawingTools()->setViewportOrigin(3000, 3000);
      view.clear(area);
      view.draw(area);
    }));
  }
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  wxApp::SetInstance(new wxApp);
  int toolkitArgc = 1;  // the rounds are ours, not the toolkit's
  if (!wxEntryStart(toolkitArgc, argv)) return 2;
  wxTheApp->CallOnInit();
  std::printf("toolkit back end, median of %d rounds (ms)\n", rounds);
  std::printf("  full repaint 1280 x 1024, 2,000 dots and edges, near tree     %8.2f  (goal 150)\n",
              windowRepaint(rounds, false));
  std::printf("  the same, random tree (edges across the window)               %8.2f\n", windowRepaint(rounds, true));
  const FolderTimes folders = folderRepaint(rounds);
  std::printf("  full repaint 1280 x 1024, 1,000 folder views, two label lines  %8.2f  (goal 150)\n",
              folders.plain);
  std::printf("  the same faded by 40, first repaint (builds the variants)     %8.2f  (goal 300)\n", folders.firstFaded);
  std::printf("  the same faded by 40, later repaints                          %8.2f\n", folders.faded);
  std::printf("  draw 800 x 600 of a 50,000-vertex random tree into a bitmap   %8.2f\n", bitmapDraw(rounds));
  VertexViewFactory::reset();
  wxEntryCleanup();
  return 0;
}
