// Times the graph operations that scale with a disk: the parallel incidence rebuild, the
// removal of a small subtree and the graph's text block, over a generated tree of one
// million folders, and prints the resident memory per vertex.
//
//   build/default/bench/graph/graph_bench [vertices]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/FormalProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"

namespace {

// Resident bytes of the whole process now, not its peak, so differences between two calls show
// what the steps between them kept. The second field of statm counts pages, hence the page size
// factor.
double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  double size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Wall time of the work; its processor time (all threads) is added to `cpu`.
double cpuTotal = 0;
template <class Work>
double seconds(Work work) {
  auto start = std::chrono::steady_clock::now();
  std::clock_t cpuStart = std::clock();
  work();
  // Each call overwrites cpuTotal, so a caller copies it before the next measurement. std::clock
  // counts the processor time of all threads, so this can exceed the wall time when work runs in
  // parallel.
  cpuTotal = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
  qk::FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  vertexFormal.addProperty(qk::prototypeOf<qk::Weight>());
  graphFormal.addProperty(qk::prototypeOf<qk::Weight>());
  graphVertexFormal.addProperty(qk::prototypeOf<qk::_V1>());
  qk::Space space(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);

  // Taken before the two pointer vectors grow, so their storage counts towards the factories'
  // figure too.
  double base = residentBytes();
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  vertices.reserve(static_cast<std::size_t>(count));
  // The fixed seed gives the same tree for the same count on every run.
  std::mt19937 random(42);
  // A random recursive tree: each new folder hangs below one of the folders made before.
  for (long i = 0; i < count; ++i) {
    vertices.push_back(space.vertexFactory().createVertex());
    // The parent's index is below i, so it exists already and no cycle can arise: for i = 3 it is
    // 0, 1 or 2. Vertex 0 stays the root, and count vertices get count - 1 edges.
    if (i > 0) edges.push_back(space.edgeFactory().createEdge(vertices[random() % i], vertices.back()));
  }
  double elements = residentBytes();
  qk::Graph* graph = space.graphFactory().createGraph();
  double build = seconds([&] {
    for (qk::Edge* edge : edges) graph->addEdge(edge);
  });
  double buildCpu = cpuTotal;
  double membership = residentBytes();
  double firstRebuild = seconds([&] { graph->updateIncidenceLists(true); });
  double firstRebuildCpu = cpuTotal;
  double lists = residentBytes();
  // Taking one edge out and putting it back leaves the same tree but gives the next update a small
  // change to work on, which is timed as the repair.
  graph->removeEdge(edges.back());
  graph->addEdge(edges.back());
  double repair = seconds([&] { graph->updateIncidenceLists(true); });
  // Marks the lists dirty so that the next update is timed as a full rebuild. Unlike the first
  // one, it does not include starting the pool.
  graph->markIncidenceDirty();
  double rebuild = seconds([&] { graph->updateIncidenceLists(true); });
  double rebuildCpu = cpuTotal;

  // Ten new folders below the root: one folder with nine subfolders.
  qk::Vertex* top = space.vertexFactory().createVertex();
  graph->addEdge(space.edgeFactory().createEdge(vertices[0], top));
  for (int i = 0; i < 9; ++i) graph->addEdge(space.edgeFactory().createEdge(top, space.vertexFactory().createVertex()));
  // Brings the lists up to date outside the timing, so that the removal is not charged for the ten
  // edges just added.
  graph->updateIncidenceLists(true);
  double removal = seconds([&] { graph->removeSubtree(top); });

  std::ostringstream out;
  // Writes to memory, so no disk time is included; both reads below use the same text.
  double write = seconds([&] { graph->writeGraphText(out); });
  double writeCpu = cpuTotal;
  std::string block = out.str();
  qk::Graph* copy = space.graphFactory().createGraph();
  double read = seconds([&] {
    std::istringstream in(block);
    std::string id;
    // Takes the text up to the first comma off the stream, because readGraphText starts behind it.
    // Copying the block into the stream is part of this time, but not of the three steps timed
    // below.
    std::getline(in, id, ',');
    copy->readGraphText(in, space);
  });
  double readCpu = cpuTotal;
  // The same read in its three steps, into another graph.
  qk::Graph* parts = space.graphFactory().createGraph();
  std::istringstream in(block);
  std::string field;
  std::getline(in, field, ',');
  // The second field replaces the first and is the number handed to readValues. Each later step
  // goes on where the previous one left the stream, so their order must follow the text.
  std::getline(in, field, ',');
  parts->graphProperties()->readValues(in, std::stoull(field));
  double readVertices = seconds([&] { parts->readVerticesText(in, space); });
  double readEdges = seconds([&] { parts->readEdgesText(in, space); });
  double readRebuild = seconds([&] { parts->updateIncidenceLists(true); });

  const double n = static_cast<double>(count);
  std::printf("graph of %ld vertices and %zu edges (random recursive tree)\n", count, graph->edgeCount());
  std::printf("                                  wall time  processor time (all threads)\n");
  std::printf("  addEdge for every edge          %8.3f s  %8.3f s\n", build, buildCpu);
  std::printf("  first incidence rebuild         %8.3f s  %8.3f s (starts the pool)\n", firstRebuild,
              firstRebuildCpu);
  std::printf("  incidence rebuild               %8.3f s  %8.3f s\n", rebuild, rebuildCpu);
  std::printf("  lists repaired after one edge   %8.6f s\n", repair);
  std::printf("  removeSubtree of 10 vertices    %8.6f s\n", removal);
  std::printf("  write block (%5.1f MB)          %8.3f s  %8.3f s\n", static_cast<double>(block.size()) / 1e6,
              write, writeCpu);
  std::printf("  read block into a new graph     %8.3f s  %8.3f s (members %llu)\n", read, readCpu,
              static_cast<unsigned long long>(copy->order()));
  std::printf("    of which member vertices %.3f s, member edges %.3f s, first rebuild %.3f s\n", readVertices,
              readEdges, readRebuild);
  std::printf("  write + read                    %8.3f s  %8.3f s\n", write + read, writeCpu + readCpu);
  std::printf("resident memory per vertex (bytes)\n");
  // Each figure is the growth between two neighbouring snapshots divided by the vertex count, so
  // the three add up to the total, apart from rounding.
  std::printf("  vertex and its edge in the factories  %6.1f\n", (elements - base) / n);
  std::printf("  graph membership (maps, values)       %6.1f\n", (membership - elements) / n);
  std::printf("  incident-edge lists                   %6.1f\n", (lists - membership) / n);
  std::printf("  total                                 %6.1f\n", (lists - base) / n);
  return 0;
}
