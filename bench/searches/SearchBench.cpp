// Times the walks over a whole disk graph: the subtree-size pass, an accept-all directed
// depth-first search and root finding, over a random tree of one million folders (each
// new folder below one made before, with a random own size).
//
//   build/default/bench/searches/searches_bench [folders]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/FileSystemProperties.h"
#include "graph/FindRoots.h"
#include "graph/FormalProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graph/SubtreeSizeCalculator.h"

namespace {

// Both values are in seconds. The cpu figure covers the whole process, so two threads busy for one
// second give wall 1 and cpu 2.
struct Timing {
  double wall;
  double cpu;
};

template <class Work>
Timing timed(Work work) {
  auto start = std::chrono::steady_clock::now();
  std::clock_t cpuStart = std::clock();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

// A time takes eight characters plus " s", which matches the ten-wide columns of the heading
// printed in main.
void print(const char* what, Timing timing, const char* note) {
  std::printf("  %-38s %8.3f s  %8.3f s  %s\n", what, timing.wall, timing.cpu, note);
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
  qk::FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  // The order of these calls fixes the indexes used below: Size is read at 0 and SubtreeSize at 1,
  // so a new property belongs after them.
  vertexFormal.addProperty(qk::prototypeOf<filesy::Size>());
  vertexFormal.addProperty(qk::prototypeOf<filesy::SubtreeSize>());
  vertexFormal.addProperty(qk::prototypeOf<filesy::UpToDate>());
  vertexFormal.addProperty(qk::prototypeOf<filesy::UpToDate>());
  graphVertexFormal.addProperty(qk::prototypeOf<qk::X>());
  graphVertexFormal.addProperty(qk::prototypeOf<qk::_V1>());
  qk::Space space(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);

  std::vector<qk::Vertex*> folders;
  folders.reserve(static_cast<std::size_t>(count));
  qk::Graph* graph = space.graphFactory().createGraph();
  // The fixed seed gives the same tree for the same folder count, so times from different runs can
  // be compared.
  std::mt19937_64 random(42);
  std::uint64_t total = 0;
  for (long i = 0; i < count; ++i) {
    folders.push_back(space.vertexFactory().createVertex());
    std::uint64_t size = random() % 1000000;
    folders.back()->ownProperties()->at<filesy::Size>(0).value = size;
    // The root gets no parent edge, and its own size stays out of the total. With sizes 5 for the
    // root and 7 and 9 below it, the expected sum is 16.
    if (i == 0) continue;
    total += size;
    // The remainder lies between 0 and i - 1, so the parent already exists, no cycle can form and
    // each folder but the first has exactly one parent.
    graph->addEdge(space.edgeFactory().createEdge(folders[random() % i], folders.back()));
  }
  // Timed on its own so that the cost of the rebuild doesn't count towards the first walk.
  Timing rebuild = timed([&] { graph->updateIncidenceLists(true); });

  bool whole = false;
  Timing sizes = timed([&] { whole = filesy::SubtreeSizeCalculator(graph, folders[0]).run(); });
  // The root's sum is compared only if the run returned true.
  bool sizesRight = whole && folders[0]->ownProperties()->at<filesy::SubtreeSize>(1).value == total;

  _Predicate all;
  std::uint64_t found = 0;
  Timing search = timed([&] {
    qk::DirectedDepthFirstVertexSearchVisitor walk(graph, folders[0], graph->visitedIndex(), &all, 0);
    walk.first();
    // The visitor ends with the lambda, so its count is copied out for the check below.
    found = walk.count();
  });

  std::vector<qk::Vertex*> roots;
  Timing rootFinding = timed([&] { qk::findRoots(graph, roots); });

  std::printf("random tree of %ld folders and %llu edges\n", count, static_cast<unsigned long long>(graph->edgeCount()));
  std::printf("  %-38s %10s  %10s\n", "", "wall time", "processor time (all threads)");
  print("incidence rebuild (before the walks)", rebuild, "");
  print("SubtreeSizeCalculator::run", sizes, sizesRight ? "(root's sum checked)" : "(WRONG SUM)");
  print("directed depth-first search, accept all", search,
        found == static_cast<std::uint64_t>(count) ? "(every folder found)" : "(MISSED FOLDERS)");
  // The size is tested first, so an empty result is never indexed. A failed check changes only the
  // printed note, and the exit status stays 0.
  print("findRoots", rootFinding, roots.size() == 1 && roots[0] == folders[0] ? "(one root)" : "(WRONG ROOTS)");
  return 0;
}
