/*
 * Grows a spanning tree outward from a root, using a queue in which each neighbour is followed by
 * the edge that led to it. build() refreshes the incidence lists and clears the visited flags,
 * then the root's accept starts the walk. visitVertex takes pairs from the front, and
 * queueNeighbors appends those of each newly marked vertex. The flags live in the graph's vertex
 * properties, so they must be cleared before each walk.
 */
#include "graph/SpanningTreeBuildingVisitor.h"

#include <stdexcept>

#include "graph/Subgraph.h"
#include "graph/VisitedFlags.h"

namespace qk {

SpanningTreeBuildingVisitor::SpanningTreeBuildingVisitor(Graph* graph, std::uint64_t visitedIndex,
                                                         SpanningTree* tree, Vertex* root)
    : graph_(graph), visitedIndex_(visitedIndex), tree_(tree), root_(root) {
  if (graph == nullptr || !namesVisitedFlag(*graph, visitedIndex))
    throw std::runtime_error(
        "qk::SpanningTreeBuildingVisitor error: cannot find qk::Visited vertex property at graph-level");
}

void BreadthFirstSpanningTreeBuildingVisitor::visitGraph(Graph*) {}

void BreadthFirstSpanningTreeBuildingVisitor::visitEdge(Edge*) {}

void BreadthFirstSpanningTreeBuildingVisitor::queueNeighbors(Vertex* vertex) {
  for (Edge* edge : graph_->incidentEdges(vertex)) {
    // Picks the endpoint that is not `vertex`, whatever the edge's direction; a loop has none and
    // is skipped.
    Vertex* other = edge->first()->id() != vertex->id() ? edge->first()
                    : edge->second()->id() != vertex->id() ? edge->second()
                                                            : nullptr;
    if (other == nullptr) continue;
    queue_.push_back(other);
    queue_.push_back(edge);
  }
}

void BreadthFirstSpanningTreeBuildingVisitor::visitVertex(Vertex* root) {
  // The queue holds (vertex, edge) pairs in breadth-first order; it marks no levels, as
  // nothing here depends on them.
  if (markVisited(*graph_, root, visitedIndex_)) {
    queueNeighbors(root);
    while (queue_.size() >= 2) {
      auto* vertex = dynamic_cast<Vertex*>(queue_.front());
      queue_.pop_front();
      auto* edge = dynamic_cast<Edge*>(queue_.front());
      queue_.pop_front();
      if (vertex == nullptr || edge == nullptr) continue;
      // A vertex can be queued several times, for instance through two parallel edges. Only the
      // first pair marks it and adds its edge, which keeps cycles out of the tree.
      if (!markVisited(*graph_, vertex, visitedIndex_)) continue;
      tree_->addEdgeIfAbsent(edge);
      queueNeighbors(vertex);
    }
  }
  if (tree_->order() == 0) tree_->addVertexIfAbsent(root);
}

void BreadthFirstSpanningTreeBuildingVisitor::build() {
  queue_.clear();
  try {
    graph_->updateIncidenceLists(true);
    clearVisitedFlags(*graph_, visitedIndex_);
    if (root_ != nullptr) root_->accept(*this);
  } catch (...) {
    queue_.clear();
    throw;
  }
  queue_.clear();
}

}  // namespace qk
