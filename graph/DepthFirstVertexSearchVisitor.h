#pragma once
// The depth-first vertex searches: from the start vertex, each newly reached vertex is
// tested, then the walk goes on from it before its later neighbours, so the matches come
// in depth-first pre-order.
// - qk::DepthFirstVertexSearchVisitor ignores edge direction: it goes on to the vertices
//   qk::Graph::visitNeighbors enumerates (the other endpoint of each incident edge, in
//   list order, no self-loops).
// - qk::DirectedDepthFirstVertexSearchVisitor follows edges from their first vertex to
//   their second, as qk::Graph::visitSuccessors: from a folder, only the folders below it.
// The walk reads each member's record once (flag and list), and keeps its path on the
// heap, not on the call stack, so any depth is safe.
#include <vector>

#include "graph/VertexSearchVisitor.h"

namespace qk {

class DepthFirstVertexSearchVisitor : public VertexSearchVisitor {
 public:
  using VertexSearchVisitor::VertexSearchVisitor;

  void visitGraph(Graph* graph) override;
  // Lets the graph visit both endpoints.
  void visitEdge(Edge* edge) override;
  // Walks from the vertex: a vertex whose flag is set is passed by; otherwise it is marked
  // and tested, and the walk goes on from it unless the limit was just reached. Uses the
  // lists in their current state.
  void visitVertex(Vertex* vertex) override;
  // Rebuilds the graph's lists and lets the start vertex accept the search.
  void run() override;

 protected:
  // The vertex the walk goes on to from `vertex` through `edge` (an edge of its list), or
  // null when the edge leads nowhere new in this search's sense.
  virtual Vertex* nextThrough(Edge* edge, Vertex* vertex) const;

 private:
  // Vertices still to arrive at, the next one last.
  std::vector<Vertex*> pending_;
};

class DirectedDepthFirstVertexSearchVisitor : public DepthFirstVertexSearchVisitor {
 public:
  using DepthFirstVertexSearchVisitor::DepthFirstVertexSearchVisitor;

  // Lets the graph visit the second endpoint.
  void visitEdge(Edge* edge) override;

 protected:
  Vertex* nextThrough(Edge* edge, Vertex* vertex) const override;
};

}  // namespace qk
