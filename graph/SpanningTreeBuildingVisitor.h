#pragma once
// The spanning-tree builders: a qk::SpanningTree holding a root, every vertex reachable
// from it when edge direction is ignored, and for each of them but the root the edge
// through which the walk first reached it (edges keep their own direction).
// qk::SpanningTreeBuildingVisitor is the abstract base; qk::BreadthFirstSpanningTreeBuildingVisitor
// builds breadth-first.
#include <cstdint>

#include "graph/BreadthFirstQueue.h"
#include "graph/Visitor.h"

namespace qk {

class SpanningTree;

class SpanningTreeBuildingVisitor : public Visitor {
 public:
  // The index must name a qk::Visited of the graph's graph-vertex formal set; otherwise
  // std::runtime_error "qk::SpanningTreeBuildingVisitor error: cannot find qk::Visited
  // vertex property at graph-level". Nothing is owned.
  SpanningTreeBuildingVisitor(Graph* graph, std::uint64_t visitedIndex, SpanningTree* tree, Vertex* root);

 protected:
  Graph* graph_;
  std::uint64_t visitedIndex_;
  SpanningTree* tree_;
  Vertex* root_;
};

class BreadthFirstSpanningTreeBuildingVisitor : public SpanningTreeBuildingVisitor, public BreadthFirstQueue {
 public:
  using SpanningTreeBuildingVisitor::SpanningTreeBuildingVisitor;

  void visitGraph(Graph* graph) override;
  void visitEdge(Edge* edge) override;
  // The breadth-first build from the vertex. A root without edges makes a tree of itself.
  void visitVertex(Vertex* vertex) override;
  // Rebuilds the graph's lists, clears the traversal flag of every member vertex and lets
  // the root accept the builder. A root that is not a member throws "Vertex properties
  // not found".
  virtual void build();

 private:
  // Queues each neighbour (the other endpoint of an incident edge) followed by the edge.
  void queueNeighbors(Vertex* vertex);
};

}  // namespace qk
