#pragma once
// qk::Subgraph and its kinds: graphs over some of a parent graph's vertices and edges that
// share the parent's property objects (own, graph and graph-level ones) instead of
// building their own, so writing a value through a subgraph writes the parent's. A
// subgraph answers the parent's identifier and values and deletes none of them. Subgraphs
// are never registered in a factory.
//
// - qk::InducedSubgraph: filled by its user with chosen vertices and the edges between
//   them (the diagram shows one per drive); created and deleted by its user.
// - qk::Component: one weakly connected component, built and cached by its parent graph.
// - qk::SpanningTree: a breadth-first spanning tree, built and owned by its parent graph.
//
// Users hold the lock that guards the parent. The batch removal and removeSubtree are
// safe on a subgraph too: they never delete the shared property sets.
#include "graph/Graph.h"

namespace qk {

class Subgraph : public Graph {
 public:
  explicit Subgraph(Graph* parent);
  // Empties both maps and forgets the shared objects without deleting them.
  ~Subgraph() override;

  // Adds the vertex with the parent's graph-level properties; std::runtime_error
  // "Vertex properties not found" (nothing added) when the parent lacks it.
  void addVertex(Vertex* vertex) override;
  // Sets the flag, adds both endpoints, then the edge with the parent's properties;
  // "Edge properties not found" when the parent lacks the edge.
  void addEdge(Edge* edge) override;
  // Erases a member edge and sets the flag; non-members are ignored.
  void removeEdge(Edge* edge) override;
  // Rebuilds the lists, removes the vertex's incident edges, then the vertex.
  void removeVertex(Vertex* vertex) override;
  // Empties both maps.
  void clear() override;

  // False when the vertex is already a member; otherwise adds it as addVertex does.
  virtual bool addVertexIfAbsent(Vertex* vertex);
  // Sets the flag and adds both endpoints; for an edge already present answers whether
  // either endpoint was added, otherwise adds it with the parent's properties and answers
  // true ("Edge properties not found" when the parent lacks it). The lists are not
  // extended: the caller appends the edge or rebuilds.
  virtual bool addEdgeIfAbsent(Edge* edge);
  virtual void detachEdge(Edge* edge);
  virtual void detachVertex(Vertex* vertex);
  virtual void detachAll();

  Graph* parent() const { return parent_; }

 private:
  Graph* parent_;
};

class InducedSubgraph : public Subgraph {
 public:
  using Subgraph::Subgraph;
};

class Component : public InducedSubgraph {
 public:
  using InducedSubgraph::InducedSubgraph;
};

class SpanningTree : public Subgraph {
 public:
  using Subgraph::Subgraph;
};

}  // namespace qk
