#pragma once
// qk::AutomaticFadingVisitor: the breadth-first pass of automatic fading. From each start
// element (a selected vertex or edge, Fading 0) it walks the graph level by level: a
// vertex's incident edges, an edge's two ends. Level n gives fadingMaximum x n x step
// (truncated), fadingMaximum once n x step reaches 1. An element keeps the smallest value
// any pass gives it, and a pass goes no further through an element it could not lower.
// The view's incidence lists must be current. Lives for one pass; not shared.
#include <cstdint>
#include <vector>

#include "graph/BreadthFirstQueue.h"
#include "graph/Visitor.h"

namespace qk {

class Element;
class Graph;
class GraphView;

class AutomaticFadingVisitor : public Visitor, public BreadthFirstQueue {
 public:
  // The indices of Fading in the vertex-view and edge-view values; an absent index
  // (noPropertyIndex) lets the pass through that kind of element without a value.
  AutomaticFadingVisitor(Graph& graph, GraphView& view, const std::vector<Element*>& start,
                         std::uint64_t vertexFadingIndex, std::uint64_t edgeFadingIndex, std::int32_t maximum,
                         float step);
  ~AutomaticFadingVisitor() override;

  void visitGraph(Graph* graph) override;
  void visitEdge(Edge* edge) override;
  void visitVertex(Vertex* vertex) override;
  // Walks from every start element, in the start list's order.
  virtual void run();

 private:
  // Lowers the value to the current one; true when the walk goes on through it.
  bool lower(class ActualProperties* values, std::uint64_t index);
  void accept(Element* element);

  Graph& graph_;
  GraphView& view_;
  const std::vector<Element*>* start_;
  std::uint64_t vertexFadingIndex_;
  std::uint64_t edgeFadingIndex_;
  std::int32_t level_ = 0;
  std::int32_t maximum_;
  float step_;
  std::int32_t current_ = 0;
};

}  // namespace qk
