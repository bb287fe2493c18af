#pragma once
// qk::RadialLayout: places each connected part of a graph on rings around a centre vertex.
// A vertex's ring is its breadth-first distance from the centre; each vertex owns an
// angular sector proportional to the number of leaves below it, its children filling the
// sector in incidence order. Ring widths shrink outwards: the first is the separation,
// each further one the previous times the damping, truncated. Parts stand side by side,
// twice the left margin apart, every part's top at the top margin.
//
// Scratch values at graph level: _V1 the walk mark, _I1 the part number and then the
// leaf count, _I2 the depth, _R1 the sector width and _R2 the sector's middle (radians).
#include <cstdint>
#include <vector>

#include "graph/VertexSearchVisitor.h"
#include "graph/Visitor.h"
#include "graphview/Layout.h"

namespace qk {

class RadialLayout : public Layout {
 public:
  RadialLayout(GraphView* view, std::int32_t separation, double damping);

  // Nothing for a graph without vertices. The requirement text (std::runtime_error) unless
  // hasRequiredProperties, before anything changes. Completes the centres, builds one
  // spanning tree per centre and places each tree. Errors of a later tree leave the
  // trees placed before it where they are.
  void arrange() override;
  // Positions bound, and _V1, _I1, _I2, _R1 and _R2 at graph level.
  bool hasRequiredProperties() override;
  // Labels the part of every given centre and appends a centre for every part without one.
  void completeCentres();
  // Labels v's part with n + 1 and answers its centre: the vertex farthest from its nearest
  // leaf, the first in identifier order among equals; v itself when the part has no leaf.
  Vertex* componentCentre(Vertex* vertex, std::size_t n);
  // The radius of a depth's ring; 0 below depth 1.
  std::int32_t radius(std::int32_t depth) const;

  std::int32_t separation;
  double damping;
  // One centre per connected part; the caller may give some, arrange() completes them.
  std::vector<Vertex*> centres;

 private:
  friend class RadialLayoutVisitor;

  // Places one spanning tree from (0, 0) at its centre, then moves it right of runningX.
  void placeTree(Graph& tree, Vertex* centre, std::int32_t& runningX);
  bool& mark(Vertex* vertex) { return graphValue<BoolClass>(vertex, visitedIndex_).value; }
  int& partOrLeaves(Vertex* vertex) { return graphValue<IntClass>(vertex, countIndex_).value; }
  int& depth(Vertex* vertex) { return graphValue<IntClass>(vertex, depthIndex_).value; }
  double& sectorWidth(Vertex* vertex) { return graphValue<RealClass>(vertex, widthIndex_).value; }
  double& sectorMiddle(Vertex* vertex) { return graphValue<RealClass>(vertex, angleIndex_).value; }

  std::uint64_t countIndex_;
  std::uint64_t depthIndex_;
  std::uint64_t widthIndex_;
  std::uint64_t angleIndex_;
  std::uint64_t visitedIndex_;
};

// The three walks over one spanning tree from its centre: 1 counts leaves and depths,
// 2 gives sector widths, 3 sector angles. Each walk marks every vertex once and goes to the
// unmarked other end of each incident edge in incidence order, skipping self-loops.
class RadialLayoutVisitor : public Visitor {
 public:
  RadialLayoutVisitor(Graph* tree, RadialLayout* layout);

  void visitGraph(Graph* graph) override;
  void visitEdge(Edge* edge) override;
  // The walk of the current phase from the vertex as the centre.
  void visitVertex(Vertex* vertex) override;
  // Sets the phase, depth 0, clears every tree member's mark; std::runtime_error "Radial
  // layout visitor error" for a member without graph-level values.
  void startPhase(std::int32_t phase);

  std::int32_t countLeaves(Vertex* vertex);
  void assignWidths(Vertex* vertex, double parentWidth, std::int32_t parentLeaves);
  void assignAngles(Vertex* vertex, bool isCentre);

 private:
  // The unmarked other ends of the vertex's incident edges, in incidence order.
  std::vector<Vertex*> unmarkedNeighbours(Vertex* vertex);

  Graph* tree_;
  std::int32_t depth_ = 0;
  std::int32_t phase_ = 1;
  RadialLayout* layout_;
};

// A search predicate that labels: writes its number into the tested vertex's _I1 and
// matches nothing, so a search with it labels the whole connected part.
class SetI1 : public VertexSearchVisitor::VertexPredicate {
 public:
  explicit SetI1(std::int32_t number) : number_(number) {}
  bool test(Vertex* vertex, Graph* graph) override;

 private:
  std::int32_t number_;
};

// A search predicate: true when the vertex has at most one distinct neighbour other than
// itself in the graph asked (parallel edges count once, self-loops not at all).
class IsLeaf : public VertexSearchVisitor::VertexPredicate {
 public:
  bool test(Vertex* vertex, Graph* graph) override;
};

}  // namespace qk
