// Times painting through the toolkit back end: a full repaint of a 1280 x 1024 window showing
// 2,000 labelled dot vertices and 2,000 edges (paint event, clear, draw into the back buffer,
// copy to the window), with short edges and with edges across the window, and a draw of
// 800 x 600 of the graph view benchmark's 50,000-vertex tree into a memory bitmap.
// Each figure is the median of the rounds. Run it on an X server with a screen of at least
// 1280 x 1024, e.g.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/graphview/graphview_wx_bench [rounds]
#include <algorithm>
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
#include "graphview/VertexViewFactory.h"
#include "graphview/wx/WxView.h"

namespace {

using namespace qk;

struct Scene {
  Scene() {
    vertexFormal.addProperty(prototypeOf<Name>());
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
    std::vector<Vertex*> vertices;
    for (long i = 0; i < count; ++i) {
      vertices.push_back(space->vertexFactory().createVertex());
      static_cast<Name*>(vertices.back()->ownProperties()->find(prototypeOf<Name>()))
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

// The window repaint: paint event, clear and draw of the exposed area, copy to the window.
double windowRepaint(int rounds, bool randomTree) {
  Scene scene;
  WxView view(&scene.vertexViewFormal, &scene.edgeViewFormal);
  view.getDrawingTools()->enableMemoryBuffer();
  view.getDrawingTools()->setFadeColor({255, 255, 255});
  // 50 x 40 places 25 px apart fill the window.
  scene.build(2000, 50, 25, randomTree, view);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "graph view bench");
  auto* canvas = new wxScrolledWindow(frame, wxID_ANY);
  canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  canvas->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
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
  std::vector<double> times;
  for (int round = 0; round < rounds + 1; ++round) {
    const double time = milliseconds([&] {
      canvas->Refresh(false);
      canvas->Update();
      wxClientDC(canvas).GetPixel(0, 0, nullptr);  // waits for the server
    });
    if (round > 0) times.push_back(time);  // the first paint builds the fonts
  }
  view.setWindow(nullptr);
  frame->Destroy();
  pump();
  return median(times);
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
  std::printf("  draw 800 x 600 of a 50,000-vertex random tree into a bitmap   %8.2f\n", bitmapDraw(rounds));
  VertexViewFactory::reset();
  wxEntryCleanup();
  return 0;
}
