/*
 * Resolves a shown property in two steps: binding records where the sample's class sits in the
 * element's own, the graph's and the view's sets, and finding reads a value through those
 * positions. The vertex and edge overloads differ only in the graph-level set and value list they
 * hand to the shared templates.
 */
#include "graphview/ShownProperty.h"

#include <stdexcept>

#include "graph/Edge.h"
#include "graph/Graph.h"
#include "graph/Vertex.h"

namespace qk {

PropertyRef propertyAt(const PropertyList& values, std::uint64_t index) {
  if (index >= values.size()) throw std::logic_error("Property does not exist");
  return values[static_cast<std::size_t>(index)];
}

namespace {

template <class Set>
std::uint64_t shownIndexIn(const Set* set, const Property& sample) {
  return set == nullptr ? noPropertyIndex : set->indexOf(sample);
}

void bind(ShownIndices& indices, const Property& sample, const ActualProperties* own,
          const FormalProperties* graphSet, const ActualProperties* values) {
  indices.own = shownIndexIn(own, sample);
  indices.graph = shownIndexIn(graphSet, sample);
  // Without view-level values the view index keeps what it had, while the other two are always
  // overwritten.
  if (values != nullptr) indices.view = shownIndexIn(values, sample);
}

// The graph-level values are asked for only when the graph-level index is in range.
template <class GraphValues>
PropertyRef find(const ShownIndices& indices, const ActualProperties* own, const FormalProperties* graphSet,
               GraphValues graphValues, const ActualProperties* values) {
  // Each index is checked against the current set, because it may have been bound with another
  // element; one out of range falls through to the next level.
  if (values != nullptr && indices.view < values->count()) return propertyAt(*values, indices.view);
  // A null graph gives a null set and so a count of 0, which keeps graphValues, and its use of the
  // graph, from being called.
  if (indices.graph < countOf(graphSet)) return propertyAt(*graphValues(), indices.graph);
  if (indices.own < countOf(own)) return propertyAt(*own, indices.own);
  return PropertyRef();
}

}  // namespace

void bindShownIndices(ShownIndices& indices, const Property& sample, const Vertex& vertex, const Graph* graph,
                      const ActualProperties* values) {
  bind(indices, sample, vertex.ownProperties(), graph ? graph->graphVertexFormalProperties() : nullptr, values);
}

void bindShownIndices(ShownIndices& indices, const Property& sample, const Edge& edge, const Graph* graph,
                      const ActualProperties* values) {
  bind(indices, sample, edge.ownProperties(), graph ? graph->graphEdgeFormalProperties() : nullptr, values);
}

PropertyRef findShownProperty(const ShownIndices& indices, Vertex& vertex, const Graph* graph,
                            const ActualProperties* values) {
  return find(indices, vertex.ownProperties(), graph ? graph->graphVertexFormalProperties() : nullptr,
              [&] { return graph->vertexProperties(&vertex); }, values);
}

PropertyRef findShownProperty(const ShownIndices& indices, Edge& edge, const Graph* graph,
                            const ActualProperties* values) {
  return find(indices, edge.ownProperties(), graph ? graph->graphEdgeFormalProperties() : nullptr,
              [&] { return graph->edgeProperties(&edge); }, values);
}

}  // namespace qk
