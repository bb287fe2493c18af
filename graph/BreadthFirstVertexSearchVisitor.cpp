/*
 * Walks the graph outwards from a start vertex one level at a time and collects the vertices that
 * match. The run call refreshes the incidence lists, then the start vertex accepts the visitor,
 * and visitVertex does the whole walk in one loop over the shared queue, where a separator element
 * marks where each level ends.
 */
#include "graph/BreadthFirstVertexSearchVisitor.h"

#include "graph/Graph.h"

namespace qk {

Element* BreadthFirstQueue::separator() {
  // Recognised by its address alone, so one static object serves all searches.
  struct Separator : Element {};
  static Separator marker;
  return &marker;
}

void BreadthFirstVertexSearchVisitor::visitGraph(Graph*) {}

void BreadthFirstVertexSearchVisitor::visitEdge(Edge*) {}

void BreadthFirstVertexSearchVisitor::queueNeighbors(Vertex* vertex, const EdgeList& incident) {
  for (Edge* edge : incident) {
    if (edge->first()->id() != vertex->id()) queue_.push_back(edge->first());
    else if (edge->second()->id() != vertex->id()) queue_.push_back(edge->second());
  }
}

void BreadthFirstVertexSearchVisitor::visitVertex(Vertex* start) {
  firstMatchLevel = -1;
  count_.store(0);
  std::int32_t level = 0;
  Element* current = start;
  for (;;) {
    // A separator ends a level: the next level's separator goes behind its entries.
    if (current == separator()) {
      if (queue_.empty()) return;
      current = queue_.front();
      queue_.pop_front();
      if (current == nullptr || current == separator()) return;
      // With neighbours a and b of the start, the queue is a, b, separator at level 1; once that
      // separator is taken, the queue holds just level 2 entries.
      ++level;
      queue_.push_back(separator());
    }
    auto* vertex = static_cast<Vertex*>(current);
    const VertexRecord& member = memberRecord(vertex);
    if (markVisited(member)) {
      if (matches(vertex)) {
        // Must precede appendMatch, since an empty result list is what identifies the first match.
        if (results_.empty()) firstMatchLevel = level;
        if (appendMatch(vertex)) return;
      }
      queueNeighbors(vertex, member.incidentEdges);
      if (vertex == start) {
        ++level;
        queue_.push_back(separator());
      }
    }
    if (queue_.empty()) return;
    current = queue_.front();
    queue_.pop_front();
    if (current == nullptr) return;
  }
}

void BreadthFirstVertexSearchVisitor::run() {
  stopped_ = false;
  queue_.clear();
  try {
    graph_->updateIncidenceLists(true);
    if (start_ != nullptr) start_->accept(*this);
  } catch (...) {
    queue_.clear();
    throw;
  }
  queue_.clear();
  stopped_ = true;
}

}  // namespace qk
