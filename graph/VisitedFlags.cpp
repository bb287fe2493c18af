#include "graph/VisitedFlags.h"

#include "graph/Graph.h"

namespace qk {

bool namesVisitedFlag(const Graph& graph, std::uint64_t index) {
  const FormalProperties* formal = graph.graphVertexFormalProperties();
  if (formal == nullptr || index >= formal->properties.size()) return false;
  return dynamic_cast<const Visited*>(formal->properties[static_cast<std::size_t>(index)]) != nullptr;
}

bool markVisited(const Graph& graph, Vertex* vertex, std::uint64_t index) {
  Visited& flag = visitedFlag(graph.vertexProperties(vertex), index);
  if (flag.value) return false;
  flag.value = true;
  return true;
}

void clearVisitedFlags(const Graph& graph, std::uint64_t index) {
  for (const auto& member : graph.vertexMap()) visitedFlag(member.second.properties, index).value = false;
}

}  // namespace qk
