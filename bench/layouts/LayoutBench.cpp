// Times the three layouts as the diagram runs them (margins 15, the default settings) over
// a generated folder tree shaped like a diagram: 10,000 folders, 4 levels below the root,
// 10 children per folder. The force-directed layout runs on the first 1,000 folders,
// started from their radial arrangement (untimed). Each layout runs several times; the best
// and the median wall time are printed.
//
//   build/release/bench/layouts/layout_bench [folders] [force-directed folders] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <vector>

#include "graph/FormalProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graph/Subgraph.h"
#include "graphview/ForceDirectedLayout.h"
#include "graphview/GraphView.h"
#include "graphview/RadialLayout.h"
#include "graphview/TreeLayout.h"

namespace {

class BenchView : public qk::GraphView {
 public:
  using GraphView::GraphView;
  void clear(qk::Rectangle) override {}
  void flush(qk::Rectangle) override {}
  qk::DrawingTools* getDrawingTools() override { return nullptr; }
  qk::CursorTools* getCursorTools() override { return nullptr; }
  qk::Bitmap* getBitmap() override { return nullptr; }
};

// Best and median wall time of the rounds and the best processor time, in milliseconds
// (on a busy machine the processor time is the steadier figure); `prepare` runs untimed
// before each round.
template <class Prepare, class Run>
void report(const char* name, int rounds, Prepare prepare, Run run) {
  std::vector<double> wall, cpu;
  for (int round = 0; round < rounds; ++round) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    run();
    cpu.push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("%-44s wall best %8.2f ms, median %8.2f ms; processor best %8.2f ms\n", name, wall.front(),
              wall[wall.size() / 2], cpu.front());
}

}  // namespace

int main(int argc, char** argv) {
  const long folders = argc > 1 ? std::atol(argv[1]) : 10000;
  const long forceFolders = argc > 2 ? std::atol(argv[2]) : 1000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (folders < 1 || forceFolders < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: layout_bench [folders] [force-directed folders] [rounds]\n");
    return 2;
  }

  qk::FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  qk::FormalProperties vertexViewFormal, edgeViewFormal;
  for (const qk::Property* p : {static_cast<const qk::Property*>(&qk::prototypeOf<qk::_I1>()),
                                static_cast<const qk::Property*>(&qk::prototypeOf<qk::_I2>()),
                                static_cast<const qk::Property*>(&qk::prototypeOf<qk::_R1>()),
                                static_cast<const qk::Property*>(&qk::prototypeOf<qk::_R2>()),
                                static_cast<const qk::Property*>(&qk::prototypeOf<qk::_V1>())})
    graphVertexFormal.addProperty(*p);
  vertexViewFormal.addProperty(qk::prototypeOf<qk::X>());
  vertexViewFormal.addProperty(qk::prototypeOf<qk::Y>());
  vertexViewFormal.addProperty(qk::prototypeOf<qk::Selected>());
  qk::Space space(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
  qk::Graph* graph = space.graphFactory().createGraph();

  // Breadth-first: every folder above the fourth level gets 10 children until the count is
  // reached.
  std::vector<qk::Vertex*> made{space.vertexFactory().createVertex()};
  std::vector<qk::Edge*> edges;
  graph->addVertex(made.front());
  std::deque<std::pair<qk::Vertex*, int>> pending{{made.front(), 0}};
  while (static_cast<long>(made.size()) < folders && !pending.empty()) {
    const auto [parent, depth] = pending.front();
    pending.pop_front();
    if (depth >= 4) continue;
    for (int i = 0; i < 10 && static_cast<long>(made.size()) < folders; ++i) {
      made.push_back(space.vertexFactory().createVertex());
      edges.push_back(space.edgeFactory().createEdge(parent, made.back()));
      graph->addEdge(edges.back());
      pending.emplace_back(made.back(), depth + 1);
    }
  }
  qk::InducedSubgraph shown(graph);
  for (long i = 0; i < std::min<long>(forceFolders, static_cast<long>(made.size())); ++i)
    shown.addVertex(made[static_cast<std::size_t>(i)]);
  for (qk::Edge* edge : edges)
    if (shown.containsVertex(edge->first()) && shown.containsVertex(edge->second())) shown.addEdge(edge);

  BenchView view(&vertexViewFormal, &edgeViewFormal);
  std::printf("%zu folders, %zu edges; force-directed on %llu folders, %d rounds\n", made.size(), edges.size(),
              static_cast<unsigned long long>(shown.order()), rounds);

  view.setGraph(graph);
  auto nothing = [] {};
  report("tree layout (90, 90, 90)", rounds, nothing, [&] {
    graph->updateIncidenceLists(true);
    qk::TreeLayout layout(&view, 90, 90, 90);
    layout.marginX = layout.marginY = 15;
    layout.arrange();
  });
  report("radial layout (110, 0.85, root as centre)", rounds, nothing, [&] {
    graph->updateIncidenceLists(true);
    qk::RadialLayout layout(&view, 110, static_cast<double>(0.85f));
    layout.marginX = layout.marginY = 15;
    layout.centres = {made.front()};
    layout.arrange();
  });

  view.setGraph(&shown);
  // Each round starts from the radial arrangement, as the diagram's first force-directed run.
  auto radialStart = [&] {
    shown.updateIncidenceLists(true);
    qk::RadialLayout start(&view, 110, static_cast<double>(0.85f));
    start.marginX = start.marginY = 15;
    start.centres = {made.front()};
    start.arrange();
  };
  report("force-directed layout (80, 500 iterations)", rounds, radialStart, [&] {
    qk::ForceDirectedLayout layout(&view, 80, 500);
    layout.marginX = layout.marginY = 15;
    layout.arrange();
  });
  view.setGraph(nullptr);
  return 0;
}
