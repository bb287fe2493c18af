#pragma once
// qk::AutomaticFadingVisitor: the breadth-first pass of automatic fading. From each start
// element (a selected vertex or edge, Fading 0) it walks the graph level by level: a
// vertex's incident edges, an edge's two ends. Level n gives fadingMaximum x n x step
// (truncated), fadingMaximum once n x step reaches 1. An element keeps the smallest value
// any pass gives it, and a pass goes no further through an element it could not lower.
// The view's incidence lists must be current. Lives for one pass; not shared.
//
// The Fading values are reached through tables indexed by element identifier, built by
// the caller while it sets the base values, so the walk makes no view look-ups. A level
// holds only vertices or only edges, so the walk keeps the current and the next level in
// typed lists and needs no run-time type test per element.
#include <cstdint>
#include <vector>

#include "graph/NamedProperties.h"
#include "graph/Visitor.h"

namespace qk {

class Edge;
class Element;
class Fading;
class Graph;
class Vertex;

class AutomaticFadingVisitor : public Visitor {
 public:
  // Each member's Fading value by vertex (edge) identifier; a null value, or an identifier
  // beyond the table, lets the pass through that element without a value.
  using FadingTable = std::vector<Placed<Fading>*>;
  AutomaticFadingVisitor(Graph& graph, const std::vector<Element*>& start, const FadingTable& vertexFading,
                         const FadingTable& edgeFading, std::int32_t maximum, float step);
  ~AutomaticFadingVisitor() override;

  void visitGraph(Graph* graph) override;
  // Lower the element's value; when the walk goes on, its neighbours join the next level.
  void visitEdge(Edge* edge) override;
  void visitVertex(Vertex* vertex) override;
  // Walks from every start element, in the start list's order.
  virtual void run();
  // The value of level n: fadingMaximum x n x step (single precision, truncated), the
  // maximum once n x step reaches 1.
  static std::int32_t valueAt(std::int32_t level, std::int32_t maximum, float step);

 private:
  // Lowers the value to the current one; true when the walk goes on through it.
  bool lower(const FadingTable& table, std::uint64_t id);
  // Walks one start element's levels until a level adds nothing.
  void walkFrom(Element* start);

  Graph& graph_;
  const std::vector<Element*>* start_;
  const FadingTable& vertexFading_;
  const FadingTable& edgeFading_;
  std::int32_t level_ = 0;
  std::int32_t maximum_;
  float step_;
  std::int32_t current_ = 0;
  std::vector<Vertex*> vertices_, nextVertices_;
  std::vector<Edge*> edges_, nextEdges_;
};

}  // namespace qk
