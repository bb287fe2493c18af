/*
 * Collects a connected component with an explicit stack: a vertex is taken off, marked, added, and
 * the far ends of its edges are stacked. The graph-level visited flag ends the walk, because a
 * vertex may be stacked once for each edge that leads to it.
 */
#include "graph/ComponentDiscoveringVisitor.h"

#include <stdexcept>

#include "graph/Subgraph.h"
#include "graph/VisitedFlags.h"

namespace qk {

ComponentDiscoveringVisitor::ComponentDiscoveringVisitor(Graph* graph, std::uint64_t visitedIndex,
                                                         Component* component)
    : graph_(graph), visitedIndex_(visitedIndex), component_(component) {
  if (graph == nullptr || !namesVisitedFlag(*graph, visitedIndex))
    throw std::runtime_error(
        "qk::ComponentDiscoveringVisitor error: cannot find qk::Visited vertex property at graph-level");
}

void ComponentDiscoveringVisitor::visitGraph(Graph*) {}

void ComponentDiscoveringVisitor::visitEdge(Edge*) {}

void ComponentDiscoveringVisitor::visitVertex(Vertex* vertex) {
  pending_.assign(1, vertex);
  try {
    while (!pending_.empty()) {
      Vertex* current = pending_.back();
      pending_.pop_back();
      // Tested on removal, so later copies of a vertex are dropped here, before their edges are
      // walked again.
      if (!markVisited(*graph_, current, visitedIndex_)) continue;
      component_->addVertexIfAbsent(current);
      for (Edge* edge : graph_->incidentEdges(current)) {
        // An edge between two vertices is met from both ends, hence the check for presence.
        component_->addEdgeIfAbsent(edge);
        if (edge->first()->id() != current->id()) pending_.push_back(edge->first());
        else if (edge->second()->id() != current->id()) pending_.push_back(edge->second());
      }
    }
  } catch (...) {
    pending_.clear();
    throw;
  }
}

}  // namespace qk
