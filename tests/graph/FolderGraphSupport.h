#pragma once
// A space of folders for the search, structure and subtree-size tests: vertices carry
// Size, SubtreeSize and UpToDate twice; members carry X and the traversal flag (_V1, or
// Visited, or none) at graph level. Graphs are built from edge lists over numbered
// vertices.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/FileSystemFormalProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"

namespace qk::test {

enum class Flag { V1, Visited, None };

struct FolderGraph {
  explicit FolderGraph(Flag flag = Flag::V1) {
    vertexFormal.addProperty(prototypeOf<filesy::Size>());
    vertexFormal.addProperty(prototypeOf<filesy::SubtreeSize>());
    vertexFormal.addProperty(prototypeOf<filesy::UpToDate>());
    vertexFormal.addProperty(prototypeOf<filesy::UpToDate>());
    graphVertexFormal.addProperty(prototypeOf<X>());
    if (flag == Flag::V1) graphVertexFormal.addProperty(prototypeOf<_V1>());
    if (flag == Flag::Visited) graphVertexFormal.addProperty(prototypeOf<Visited>());
    space = std::make_unique<Space>(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
    graph = space->graphFactory().createGraph();
  }

  // Creates vertices v[0] ... v[count - 1] (not yet members).
  void vertices(int count) {
    for (int i = 0; i < count; ++i) v.push_back(space->vertexFactory().createVertex());
  }
  // Creates the edge from v[from] to v[to] and adds it to the graph.
  Edge* link(int from, int to) {
    Edge* edge = space->edgeFactory().createEdge(v[from], v[to]);
    graph->addEdge(edge);
    return edge;
  }
  // `count` vertices and the edges, each a pair (from, to), in order.
  void build(int count, const std::vector<std::pair<int, int>>& edges) {
    vertices(count);
    for (const auto& edge : edges) link(edge.first, edge.second);
  }

  // "v<index> v<index> ..." of the given vertices.
  std::string names(const std::vector<Vertex*>& list) const {
    std::string text;
    for (const Vertex* vertex : list) text += (text.empty() ? "v" : " v") + std::to_string(indexOf(vertex));
    return text;
  }
  int indexOf(const Vertex* vertex) const {
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i] == vertex) return static_cast<int>(i);
    return -1;
  }

  // The vertex's own values.
  std::uint64_t& size(int i) { return v[i]->ownProperties()->at<filesy::Size>(0).value; }
  std::uint64_t& subtreeSize(int i) { return v[i]->ownProperties()->at<filesy::SubtreeSize>(1).value; }
  bool listingCurrent(int i) { return v[i]->ownProperties()->at<filesy::UpToDate>(2).get(); }
  bool sizesCurrent(int i) { return v[i]->ownProperties()->at<filesy::UpToDate>(3).get(); }

  // File-system sets, so that the space's text reads back.
  filesy::FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  std::unique_ptr<Space> space;
  Graph* graph;
  std::vector<Vertex*> v;
};

}  // namespace qk::test
