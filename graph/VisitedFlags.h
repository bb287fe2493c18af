#pragma once
// The graph-level traversal flag (qk::Visited, or its subclass qk::_V1) that searches,
// component discovery and spanning-tree builds share: the index check their constructors
// make, and reading, setting and clearing the flag of member vertices.
#include <cstdint>

#include "graph/ActualProperties.h"
#include "graph/NamedProperties.h"

namespace qk {

class Graph;
class Vertex;

// True when `index` lies inside the graph's graph-vertex formal set and names a
// qk::Visited (a qk::_V1 qualifies).
bool namesVisitedFlag(const Graph& graph, std::uint64_t index);

// The flag of a member's graph-level values at an index that namesVisitedFlag accepted.
inline Placed<Visited>& visitedFlag(ActualProperties* properties, std::uint64_t index) {
  return properties->at<Visited>(index);
}

// Sets the member's flag; false when it was set already. A non-member throws
// std::runtime_error "Vertex properties not found".
bool markVisited(const Graph& graph, Vertex* vertex, std::uint64_t index);

// Clears the flag of every member vertex.
void clearVisitedFlags(const Graph& graph, std::uint64_t index);

}  // namespace qk
