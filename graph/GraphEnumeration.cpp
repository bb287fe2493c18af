// The enumerations of qk::Graph: each walks one incident-edge list in its current order
// (increasing edge identifier after a rebuild) and compares endpoints by identifier.
#include "graph/Graph.h"
#include "graph/Visitor.h"

namespace qk {
namespace {

bool isVertex(const Vertex* candidate, const Vertex* vertex) { return candidate->id() == vertex->id(); }

}  // namespace

void Graph::visitEnds(Visitor& visitor, Edge* edge) {
  visitor.visitVertex(edge->first());
  visitor.visitVertex(edge->second());
}

void Graph::visitTarget(Visitor& visitor, Edge* edge) { visitor.visitVertex(edge->second()); }

void Graph::visitIncidentEdges(Visitor& visitor, Vertex* vertex) {
  for (Edge* edge : incidentEdges(vertex)) visitor.visitEdge(edge);
}

void Graph::visitOutEdges(Visitor& visitor, Vertex* vertex) {
  // A self-loop passes this test too, since its first end is the vertex.
  for (Edge* edge : incidentEdges(vertex))
    if (isVertex(edge->first(), vertex)) visitor.visitEdge(edge);
}

void Graph::visitNeighbors(Visitor& visitor, Vertex* vertex) {
  for (Edge* edge : incidentEdges(vertex)) {
    // The end that isn't the vertex is visited, so a self-loop yields nothing. Repeats are kept:
    // two edges 5→7 in the list of 5 visit 7 twice.
    if (!isVertex(edge->first(), vertex)) visitor.visitVertex(edge->first());
    else if (!isVertex(edge->second(), vertex)) visitor.visitVertex(edge->second());
  }
}

void Graph::visitSuccessors(Visitor& visitor, Vertex* vertex) {
  // One test drops both in-edges and self-loops: for vertex 5, 5→7 visits 7, while 3→5 and 5→5 are
  // skipped.
  for (Edge* edge : incidentEdges(vertex))
    if (!isVertex(edge->second(), vertex)) visitor.visitVertex(edge->second());
}

void Graph::visitAdjacentEdges(Visitor& visitor, Edge* edge) {
  // An edge listed at both ends is visited once per list, so beside edge 5→7 a parallel 5→7 or a
  // reverse 7→5 comes up twice.
  for (Vertex* end : {edge->first(), edge->second()})
    for (Edge* other : incidentEdges(end))
      if (other->id() != edge->id()) visitor.visitEdge(other);
}

void Graph::visitNextEdges(Visitor& visitor, Edge* edge) {
  // After edge 5→7, 7→9 is visited, but 3→7 and the self-loop 7→7 are not, as they end at 7.
  for (Edge* other : incidentEdges(edge->second()))
    if (other->id() != edge->id() && !isVertex(other->second(), edge->second())) visitor.visitEdge(other);
}

}  // namespace qk
