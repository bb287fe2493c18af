// Times the three layouts as the diagram runs them (margins 15, the default settings) over
// generated folder trees shaped like a diagram:
// - a regular tree of 10,000 folders, 4 levels below the root, 10 children per folder:
//   tree and radial layouts;
// - an uneven tree of 100,000 folders: below the root one folder with 50,000 children, a
//   chain 1,000 folders deep, and the remaining folders each below a randomly chosen earlier
//   folder (a fixed generator): tree and radial layouts;
// - force-directed layouts of the regular tree's first 1,000 folders and of the first
//   10,000 folders of a regular tree with 10 children per folder, each started from its
//   radial arrangement (untimed).
// Each layout runs several times (the 10,000-folder force-directed layout once); the best
// and the median wall time are printed, and for the force-directed layouts a digest of the
// positions, so that builds can be compared for equal results.
//
//   build/release/bench/layouts/layout_bench [folders] [force-directed folders] [rounds]
//       [uneven folders] [large force-directed folders] [force-directed threads, 0 = as chosen]
#include <algorithm>
#include <chrono>
#include <cstdint>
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

struct Tree {
  qk::Graph* graph = nullptr;
  std::vector<qk::Vertex*> made;
  std::vector<qk::Edge*> edges;
};

class TreeBuilder {
 public:
  explicit TreeBuilder(qk::Space& space) : space_(space) {}
  Tree start() {
    Tree tree;
    tree.graph = space_.graphFactory().createGraph();
    tree.made.push_back(space_.vertexFactory().createVertex());
    tree.graph->addVertex(tree.made.front());
    return tree;
  }
  qk::Vertex* child(Tree& tree, qk::Vertex* parent) {
    tree.made.push_back(space_.vertexFactory().createVertex());
    tree.edges.push_back(space_.edgeFactory().createEdge(parent, tree.made.back()));
    tree.graph->addEdge(tree.edges.back());
    return tree.made.back();
  }
  // Breadth-first: every folder above the fourth level gets 10 children until the count is
  // reached.
  Tree regular(long folders) {
    Tree tree = start();
    std::deque<std::pair<qk::Vertex*, int>> pending{{tree.made.front(), 0}};
    while (static_cast<long>(tree.made.size()) < folders && !pending.empty()) {
      const auto [parent, depth] = pending.front();
      pending.pop_front();
      if (depth >= 4) continue;
      for (int i = 0; i < 10 && static_cast<long>(tree.made.size()) < folders; ++i)
        pending.emplace_back(child(tree, parent), depth + 1);
    }
    return tree;
  }
  // One folder with half the count as children, a chain 1,000 deep, the rest below randomly
  // chosen earlier folders.
  Tree uneven(long folders) {
    Tree tree = start();
    qk::Vertex* wide = child(tree, tree.made.front());
    for (long i = 0; i < folders / 2 && static_cast<long>(tree.made.size()) < folders; ++i) child(tree, wide);
    qk::Vertex* chain = tree.made.front();
    for (int i = 0; i < 1000 && static_cast<long>(tree.made.size()) < folders; ++i) chain = child(tree, chain);
    std::uint32_t state = 12345;
    while (static_cast<long>(tree.made.size()) < folders) {
      state = state * 1103515245u + 12345u;
      child(tree, tree.made[(state >> 8) % tree.made.size()]);
    }
    return tree;
  }

 private:
  qk::Space& space_;
};

void timeTreeAndRadial(const char* shape, BenchView& view, Tree& tree, int rounds) {
  std::printf("%s: %zu folders\n", shape, tree.made.size());
  view.setGraph(tree.graph);
  auto nothing = [] {};
  report("  tree layout (90, 90, 90)", rounds, nothing, [&] {
    tree.graph->updateIncidenceLists(true);
    qk::TreeLayout layout(&view, 90, 90, 90);
    layout.marginX = layout.marginY = 15;
    layout.arrange();
  });
  report("  radial layout (110, 0.85, root as centre)", rounds, nothing, [&] {
    tree.graph->updateIncidenceLists(true);
    qk::RadialLayout layout(&view, 110, static_cast<double>(0.85f));
    layout.marginX = layout.marginY = 15;
    layout.centres = {tree.made.front()};
    layout.arrange();
  });
  view.setGraph(nullptr);
}

// The force-directed layout of the tree's first `count` folders, each round started from
// their radial arrangement, as the diagram's first force-directed run.
void timeForces(BenchView& view, Tree& tree, long count, int rounds, std::size_t threads) {
  qk::InducedSubgraph shown(tree.graph);
  for (long i = 0; i < std::min<long>(count, static_cast<long>(tree.made.size())); ++i)
    shown.addVertex(tree.made[static_cast<std::size_t>(i)]);
  for (qk::Edge* edge : tree.edges)
    if (shown.containsVertex(edge->first()) && shown.containsVertex(edge->second())) shown.addEdge(edge);
  std::printf("force-directed layout on %llu folders of the regular tree\n",
              static_cast<unsigned long long>(shown.order()));
  view.setGraph(&shown);
  auto radialStart = [&] {
    shown.updateIncidenceLists(true);
    qk::RadialLayout start(&view, 110, static_cast<double>(0.85f));
    start.marginX = start.marginY = 15;
    start.centres = {tree.made.front()};
    start.arrange();
  };
  report("  force-directed layout (80, 500 iterations)", rounds, radialStart, [&] {
    qk::ForceDirectedLayout layout(&view, 80, 500);
    layout.threads = threads;
    layout.marginX = layout.marginY = 15;
    layout.arrange();
  });
  // FNV-1a over every vertex's position in creation order.
  std::uint64_t digest = 14695981039346656037ull;
  for (long i = 0; i < static_cast<long>(shown.order()); ++i) {
    qk::Vertex* member = tree.made[static_cast<std::size_t>(i)];
    qk::ActualProperties* values = view.vertexProperties(member);
    for (const std::int32_t value : {view.getX(member, values), view.getY(member, values)})
      digest = (digest ^ static_cast<std::uint32_t>(value)) * 1099511628211ull;
  }
  std::printf("  positions digest %016llx\n", static_cast<unsigned long long>(digest));
  view.setGraph(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const long folders = argc > 1 ? std::atol(argv[1]) : 10000;
  const long forceFolders = argc > 2 ? std::atol(argv[2]) : 1000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const long unevenFolders = argc > 4 ? std::atol(argv[4]) : 100000;
  const long largeForceFolders = argc > 5 ? std::atol(argv[5]) : 10000;
  const long threads = argc > 6 ? std::atol(argv[6]) : 0;
  if (folders < 1 || forceFolders < 1 || rounds < 1 || unevenFolders < 1 || largeForceFolders < 0 || threads < 0) {
    std::fprintf(stderr,
                 "usage: layout_bench [folders] [force-directed folders] [rounds] [uneven folders] "
                 "[large force-directed folders, 0 for none] [force-directed threads, 0 = as chosen]\n");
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
  TreeBuilder builder(space);
  BenchView view(&vertexViewFormal, &edgeViewFormal);
  std::printf("%d rounds\n", rounds);

  Tree regular = builder.regular(std::max(folders, largeForceFolders));
  Tree uneven = builder.uneven(unevenFolders);
  timeTreeAndRadial("regular tree, 10 children per folder, 4 levels", view, regular, rounds);
  timeTreeAndRadial("uneven tree: 1 folder with half the folders as children, a chain 1,000 deep, random elsewhere",
                    view, uneven, rounds);
  timeForces(view, regular, forceFolders, rounds, static_cast<std::size_t>(threads));
  if (largeForceFolders > 0) timeForces(view, regular, largeForceFolders, 1, static_cast<std::size_t>(threads));
  return 0;
}
