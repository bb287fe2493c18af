#pragma once
// qk::Layout: the base of the automatic layouts. A layout arranges the vertices of one
// graph view's graph by writing their X and Y. Positions live at view level (the view's
// values of its vertices) or at graph level (the graph's values of its members); the base
// chooses once, at construction, which level every read and write uses: the view level
// when the view's vertex set has both X and Y, otherwise the graph level when the graph's
// member set has both, otherwise none (reads give 0, writes do nothing).
//
// A layout object serves one arrangement: build it, set the margins, call arrange() with
// the graph's incidence lists current, destroy it. It takes no lock; the caller holds the
// one that guards the graph and the view.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/PropertyTemplate.h"

namespace qk {

class GraphView;

class Layout {
 public:
  // Binds the view and the view's current graph (either may be missing: the level is then
  // unbound); margins 50.
  explicit Layout(GraphView* view);
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  virtual ~Layout();

  // Computes and stores every position. Errors are standard exceptions.
  virtual void arrange() = 0;
  // True when positions are bound at view or graph level; subclasses add their scratch
  // values.
  virtual bool hasRequiredProperties();

  // The vertex's X at the chosen level, 0 when none is bound. A vertex the view or graph
  // does not hold: their std::runtime_error; a bound index beyond the vertex's values:
  // std::logic_error "Property does not exist".
  std::int32_t getX(Vertex* vertex);
  // Writes X then Y at the chosen level (nothing when none is bound); errors as getX (X may
  // already be written when Y fails).
  void setPosition(Vertex* vertex, std::int32_t x, std::int32_t y);
  // Add a delta and answer the new value; 0 and no change when no level is bound.
  std::int32_t addX(Vertex* vertex, std::int32_t delta);
  std::int32_t addY(Vertex* vertex, std::int32_t delta);

  // Left and top margin in pixels, honoured by every layout after it has computed its own
  // coordinates.
  std::int32_t marginX = 50;
  std::int32_t marginY = 50;

 protected:
  // The value classes of the scratch and position values, and the values themselves.
  using IntClass = PropertyTemplate::Primitive<int>;
  using BoolClass = PropertyTemplate::Primitive<bool>;
  using RealClass = PropertyTemplate::Primitive<double>;
  using IntValue = Placed<IntClass>;

  // The vertex's Y at the chosen level, 0 when none is bound; errors as getX.
  std::int32_t getY(Vertex* vertex);
  // The vertex's X value at the chosen level, or null when none is bound; errors as getX.
  IntValue* xValue(Vertex* vertex) { return position(vertex, viewX_, graphX_); }
  // The index of the sample's class in the graph's member set; noPropertyIndex when absent.
  std::uint64_t graphIndexOf(const Property& sample) const;
  // The value at `index` of a set, as value class V; std::logic_error "Property does not
  // exist" when the set is shorter. The index was looked up in the formal set the values
  // were cloned from, so the class there is the one looked up.
  template <class V>
  static Placed<V>& valueAt(ActualProperties& values, std::uint64_t index);
  // The member's graph-level value at `index`; the graph's error for a non-member.
  template <class V>
  Placed<V>& graphValue(Vertex* vertex, std::uint64_t index);
  // A graph's members in identifier order, so that every walk repeats from run to run.
  static std::vector<Vertex*> membersInIdOrder(const Graph& graph);

  Graph* graph_;
  GraphView* view_;

 private:
  bool viewLevelBound() const;
  bool graphLevelBound() const;
  // The X or Y value at the chosen level, or null when none is bound.
  IntValue* position(Vertex* vertex, std::uint64_t viewIndex, std::uint64_t graphIndex);

  std::uint64_t viewX_;
  std::uint64_t viewY_;
  std::uint64_t graphX_;
  std::uint64_t graphY_;
};

template <class V>
Placed<V>& Layout::valueAt(ActualProperties& values, std::uint64_t index) {
  if (index >= values.properties.size()) throw std::logic_error("Property does not exist");
  return values.at<V>(index);
}

template <class V>
Placed<V>& Layout::graphValue(Vertex* vertex, std::uint64_t index) {
  return valueAt<V>(*graph_->vertexProperties(vertex), index);
}

}  // namespace qk
