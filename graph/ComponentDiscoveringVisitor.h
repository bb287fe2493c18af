#pragma once
// qk::ComponentDiscoveringVisitor: fills a qk::Component with the weakly connected
// component of the vertex it visits (edge direction ignored): every vertex reached and
// every edge incident to one. It marks what it reaches with the graph-level traversal
// flag and passes vertices already marked, so the caller clears the flags first.
#include <cstdint>
#include <vector>

#include "graph/Visitor.h"

namespace qk {

class Component;

class ComponentDiscoveringVisitor : public Visitor {
 public:
  // The index must name a qk::Visited of the graph's graph-vertex formal set; otherwise
  // std::runtime_error "qk::ComponentDiscoveringVisitor error: cannot find qk::Visited
  // vertex property at graph-level". Neither the graph nor the component is owned.
  ComponentDiscoveringVisitor(Graph* graph, std::uint64_t visitedIndex, Component* component);

  void visitGraph(Graph* graph) override;
  void visitEdge(Edge* edge) override;
  // Floods the vertex's component into the component (on the heap, not the call stack).
  // Uses the graph's lists in their current state.
  void visitVertex(Vertex* vertex) override;

 private:
  Graph* graph_;
  std::uint64_t visitedIndex_;
  Component* component_;
  std::vector<Vertex*> pending_;
};

}  // namespace qk
