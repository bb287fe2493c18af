#pragma once
// qk::BreadthFirstVertexSearchVisitor: the breadth-first vertex search, ignoring edge
// direction. Matches come level by level (the start is level 0, its neighbours level 1
// ...), each level in queue order; firstMatchLevel tells the level of the first match.
#include <cstdint>

#include "graph/BreadthFirstQueue.h"
#include "graph/Graph.h"
#include "graph/VertexSearchVisitor.h"

namespace qk {

class BreadthFirstVertexSearchVisitor : public VertexSearchVisitor, public BreadthFirstQueue {
 public:
  using VertexSearchVisitor::VertexSearchVisitor;

  void visitGraph(Graph* graph) override;
  void visitEdge(Edge* edge) override;
  // The whole breadth-first search from the vertex. A vertex may be queued several times;
  // only its first arrival is tested and expanded; a self-loop queues nothing.
  void visitVertex(Vertex* vertex) override;
  // Rebuilds the graph's lists and lets the start vertex accept the search; the queue is
  // empty before and after.
  void run() override;

  // The level of the current search's first match; -1 when none.
  std::int32_t firstMatchLevel = -1;

 private:
  // Queues the other endpoint of each edge of the vertex's list, in list order.
  void queueNeighbors(Vertex* vertex, const EdgeList& incident);
};

}  // namespace qk
