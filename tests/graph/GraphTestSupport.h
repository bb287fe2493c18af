#pragma once
// A small space for the graph tests: vertices carry Weight and Z, edges Weight, graphs a
// Weight, members an X at graph level, member edges nothing. Helpers build trees and read
// lists as identifier text.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graph/Visitor.h"

namespace qk::test {

struct TestSpace {
  TestSpace() {
    vertexFormal.addProperty(prototypeOf<Weight>());
    vertexFormal.addProperty(prototypeOf<Z>());
    edgeFormal.addProperty(prototypeOf<Weight>());
    graphFormal.addProperty(prototypeOf<Weight>());
    graphVertexFormal.addProperty(prototypeOf<X>());
    space = std::make_unique<Space>(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
  }

  Vertex* vertex() { return space->vertexFactory().createVertex(); }
  Edge* edge(Vertex* first, Vertex* second) { return space->edgeFactory().createEdge(first, second); }
  Graph* graph() { return space->graphFactory().createGraph(); }

  FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  std::unique_ptr<Space> space;
};

// "e<id> e<id> ..." of a list, in list order.
inline std::string idsOf(const EdgeList& list) {
  std::string text;
  for (const Edge* edge : list) text += (text.empty() ? "e" : " e") + std::to_string(edge->id());
  return text;
}

// Records every visit as "v<id>" or "e<id>".
struct RecordingVisitor : Visitor {
  void visitGraph(Graph* graph) override { add("g", graph->id()); }
  void visitEdge(Edge* edge) override { add("e", edge->id()); }
  void visitVertex(Vertex* vertex) override { add("v", vertex->id()); }
  void add(const char* kind, std::uint64_t id) { text += (text.empty() ? "" : " ") + (kind + std::to_string(id)); }
  std::string text;
};

// The lines of a text, sorted (member order is not reproducible between runs).
inline std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The expected incident list of every member: its member edges in increasing identifier,
// a self-loop twice; computed without the graph's lists.
inline std::unordered_map<Vertex*, std::string> expectedLists(const Graph& graph) {
  std::unordered_map<Vertex*, EdgeList> lists;
  for (const auto& member : graph.vertexMap()) lists[member.first];
  for (const auto& member : graph.edgeMap()) {
    lists[member.first->first()].push_back(member.first);
    lists[member.first->second()].push_back(member.first);
  }
  std::unordered_map<Vertex*, std::string> texts;
  for (auto& list : lists) {
    std::stable_sort(list.second.begin(), list.second.end(), edgeIdLess);
    texts[list.first] = idsOf(list.second);
  }
  return texts;
}

// True when every member's list is exactly the expected one.
inline bool listsAreExact(const Graph& graph) {
  auto expected = expectedLists(graph);
  for (const auto& member : graph.vertexMap())
    if (idsOf(member.second.incidentEdges) != expected[member.first]) return false;
  return true;
}

}  // namespace qk::test
