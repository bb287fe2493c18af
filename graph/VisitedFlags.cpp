/*
 * Checks, sets and clears one graph-level flag, addressed by its index in the graph-vertex formal
 * set.
 */
#include "graph/VisitedFlags.h"

#include "graph/Graph.h"

namespace qk {

bool namesVisitedFlag(const Graph& graph, std::uint64_t index) {
  const FormalProperties* formal = graph.graphVertexFormalProperties();
  // The index is compared at its full 64 bits before the cast below, so a narrower size_t cannot
  // wrap it into range.
  if (formal == nullptr || index >= formal->properties.size()) return false;
  return formal->properties[static_cast<std::size_t>(index)].as<Visited>() != nullptr;
}

bool markVisited(const Graph& graph, Vertex* vertex, std::uint64_t index) {
  auto& flag = visitedFlag(graph.vertexProperties(vertex), index);
  if (flag.value) return false;
  flag.value = true;
  return true;
}

void clearVisitedFlags(const Graph& graph, std::uint64_t index) {
  for (const auto& member : graph.vertexMap()) visitedFlag(member.second.properties, index).value = false;
}

}  // namespace qk
