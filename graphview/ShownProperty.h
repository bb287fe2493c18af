#pragma once
// How a view finds a property it shows (a vertex's or an edge's Name and Weight): the
// view-level value first, then the graph-level value in the graph the graph view shows,
// then the element's own value. A view keeps the three indices per shown property; they
// belong to the shared view, not to an element, and stay until the view is invalidated.
#include <cstdint>
#include <typeinfo>

#include "graph/ActualProperties.h"
#include "graph/FormalProperties.h"

namespace qk {

class Edge;
class Graph;
class Vertex;

// The number of properties in a formal or an actual set; 0 for none.
template <class Set>
std::uint64_t countOf(const Set* set) {
  return set == nullptr ? 0 : set->count();
}

// The value at `index`; std::logic_error "Property does not exist" beyond the list's end.
PropertyRef propertyAt(const PropertyList& values, std::uint64_t index);
template <class Set>
PropertyRef propertyAt(const Set& values, std::uint64_t index) {
  return propertyAt(values.properties, index);
}

struct ShownIndices {
  std::uint64_t own = noPropertyIndex;
  std::uint64_t graph = noPropertyIndex;
  std::uint64_t view = noPropertyIndex;

  bool allAbsent() const { return own == noPropertyIndex && graph == noPropertyIndex && view == noPropertyIndex; }
  void reset() { *this = ShownIndices(); }
};

// Looks the indices of the sample's class up when all three are absent: in the vertex's
// own values, the graph's graph-level vertex set (graph may be null) and, when given, the
// view-level values.
void bindShownIndices(ShownIndices& indices, const Property& sample, const Vertex& vertex, const Graph* graph,
                      const ActualProperties* values);
void bindShownIndices(ShownIndices& indices, const Property& sample, const Edge& edge, const Graph* graph,
                      const ActualProperties* values);

// The value by the bound indices (view level, graph level, own), or no entry when none is
// there. A graph-level look-up of an element outside the graph throws as the graph does.
PropertyRef findShownProperty(const ShownIndices& indices, Vertex& vertex, const Graph* graph,
                              const ActualProperties* values);
PropertyRef findShownProperty(const ShownIndices& indices, Edge& edge, const Graph* graph,
                              const ActualProperties* values);

// The value when it is of class P (or a subclass), else null (see PropertyRef::as).
template <class P>
Placed<P>* valueAs(PropertyRef value) {
  return value.as<P>();
}

// The value when it is of class P, else null.
template <class P, class Element>
Placed<P>* findShown(ShownIndices& indices, Element& element, const Graph* graph, const ActualProperties* values) {
  if (indices.allAbsent()) bindShownIndices(indices, prototypeOf<P>(), element, graph, values);
  return valueAs<P>(findShownProperty(indices, element, graph, values));
}

}  // namespace qk
