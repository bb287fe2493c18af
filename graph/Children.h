#pragma once
// The children of a folder vertex in a graph shaped as a tree: the far ends of the edges that
// leave it. A loop on the vertex is not a child. Throws what incidentEdges throws for a vertex
// that is not a member.
#include "graph/Edge.h"

namespace qk {

template <class GraphType, class Visit>
void forEachChild(GraphType& graph, Vertex* parent, Visit&& visit) {
  for (Edge* edge : graph.incidentEdges(parent))
    if (edge->first() == parent && edge->second() != parent) visit(edge->second());
}

}  // namespace qk
