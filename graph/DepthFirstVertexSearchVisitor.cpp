#include "graph/DepthFirstVertexSearchVisitor.h"

#include "graph/Graph.h"

namespace qk {

void DepthFirstVertexSearchVisitor::visitGraph(Graph*) {}

void DepthFirstVertexSearchVisitor::visitEdge(Edge* edge) { graph_->visitEnds(*this, edge); }

void DirectedDepthFirstVertexSearchVisitor::visitEdge(Edge* edge) { graph_->visitTarget(*this, edge); }

Vertex* DepthFirstVertexSearchVisitor::nextThrough(Edge* edge, Vertex* vertex) const {
  if (edge->first() != vertex && edge->first()->id() != vertex->id()) return edge->first();
  if (edge->second() != vertex && edge->second()->id() != vertex->id()) return edge->second();
  return nullptr;
}

Vertex* DirectedDepthFirstVertexSearchVisitor::nextThrough(Edge* edge, Vertex* vertex) const {
  // The list holds the vertex's in-edges too: their second endpoint is the vertex itself.
  if (edge->second() != vertex && edge->second()->id() != vertex->id()) return edge->second();
  return nullptr;
}

void DepthFirstVertexSearchVisitor::visitVertex(Vertex* vertex) {
  // The vertices the walk goes on to are stacked in reverse list order, and a vertex is
  // tested when it is taken from the stack, not when it is stacked: the order is exactly
  // that of a recursive walk.
  pending_.assign(1, vertex);
  try {
    while (!pending_.empty() && !stopped_) {
      Vertex* current = pending_.back();
      pending_.pop_back();
      const VertexRecord& member = memberRecord(current);
      if (!markVisited(member)) continue;
      if (matches(current) && appendMatch(current)) break;
      const EdgeList& incident = member.incidentEdges;
      for (auto edge = incident.rbegin(); edge != incident.rend(); ++edge) {
        Vertex* next = nextThrough(*edge, current);
        if (next != nullptr) pending_.push_back(next);
      }
    }
  } catch (...) {
    pending_.clear();
    throw;
  }
  pending_.clear();
}

void DepthFirstVertexSearchVisitor::run() {
  stopped_ = false;
  graph_->updateIncidenceLists(true);
  if (start_ != nullptr) start_->accept(*this);
  stopped_ = true;
}

}  // namespace qk
