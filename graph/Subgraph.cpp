/*
 * A vertex or edge joins this graph with the properties looked up in the parent, so the maps here
 * record membership and borrow the values. The void adders forward to the IfAbsent variants, which
 * do the work. The detach calls name Subgraph's own removal explicitly, so an override of it in a
 * derived class is not run for the call itself. Each change of membership also drops the cached
 * components.
 */
#include "graph/Subgraph.h"

namespace qk {

Subgraph::Subgraph(Graph* parent)
    : Graph(parent->id(), parent->ownProperties(), parent->graphProperties(),
            parent->graphVertexFormalProperties(), parent->graphEdgeFormalProperties(), true),
      parent_(parent) {}

Subgraph::~Subgraph() {
  edges_.clear();
  vertices_.clear();
  // ~Vertex runs after this body and releases ownProperties_, so the pointer must no longer lead
  // to the parent's object by then.
  ownProperties_ = nullptr;
  graphProperties_ = nullptr;
}

void Subgraph::addVertex(Vertex* vertex) { addVertexIfAbsent(vertex); }

bool Subgraph::addVertexIfAbsent(Vertex* vertex) {
  if (vertices_.count(vertex) != 0) return false;
  vertices_.emplace(vertex, VertexRecord{parent_->vertexProperties(vertex), {}});
  noteVertexAdded(vertex);
  clearComponents();
  return true;
}

void Subgraph::addEdge(Edge* edge) { addEdgeIfAbsent(edge); }

bool Subgraph::addEdgeIfAbsent(Edge* edge) {
  // Callers may append the edge to the lists themselves, so the next rebuild is a full one.
  markIncidenceDirty();
  bool firstAdded = addVertexIfAbsent(edge->first());
  bool secondAdded = addVertexIfAbsent(edge->second());
  if (edges_.count(edge) != 0) return firstAdded || secondAdded;
  edges_.insert(edge, parent_->edgeProperties(edge));
  noteEdgeAdded(edge);
  clearComponents();
  return true;
}

void Subgraph::removeEdge(Edge* edge) {
  if (edges_.count(edge) == 0) return;
  noteEdgeRemoved(edge);
  edges_.erase(edge);
  markIncidenceDirty();
  clearComponents();
}

void Subgraph::detachEdge(Edge* edge) { Subgraph::removeEdge(edge); }

void Subgraph::removeVertex(Vertex* vertex) {
  if (vertices_.count(vertex) == 0) return;
  updateIncidenceLists(true);
  // Copied because each removeEdge call marks the incidence lists stale while the loop is still
  // running.
  EdgeList incident = vertices_.find(vertex)->second.incidentEdges;
  for (Edge* edge : incident) removeEdge(edge);
  noteVertexRemoved(vertex);
  vertices_.erase(vertex);
  clearComponents();
}

void Subgraph::detachVertex(Vertex* vertex) { Subgraph::removeVertex(vertex); }

void Subgraph::clear() {
  edges_.clear();
  vertices_.clear();
  changeLog_.forget();
  incidenceKnown_ = false;
  clearComponents();
}

void Subgraph::detachAll() { Subgraph::clear(); }

}  // namespace qk
