#include "graph/FindRoots.h"

#include "graph/ActualProperties.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"

namespace qk {
namespace {

// Accepts the vertices whose identifier is that of one of the given vertices.
class PredicateFunc : public VertexSearchVisitor::VertexPredicate {
 public:
  explicit PredicateFunc(const std::vector<Vertex*>* vertices) : vertices_(vertices) {}
  bool test(Vertex* vertex, Graph*) override {
    for (const Vertex* known : *vertices_)
      if (known->id() == vertex->id()) return true;
    return false;
  }

 private:
  const std::vector<Vertex*>* vertices_;
};

bool hasInEdge(Vertex* vertex, const EdgeList& incident) {
  for (const Edge* edge : incident)
    if (edge->second()->id() == vertex->id()) return true;
  return false;
}

}  // namespace

bool findRoots(Graph* graph, std::vector<Vertex*>& roots) {
  if (!roots.empty()) return true;
  graph->updateIncidenceLists(true);
  std::vector<Vertex*> isolated;
  PredicateFunc isKnownRoot(&roots);
  for (const auto& member : graph->vertexMap()) {
    Vertex* vertex = member.first;
    const EdgeList& incident = member.second.incidentEdges;
    if (incident.empty()) {
      isolated.push_back(vertex);
      continue;
    }
    if (hasInEdge(vertex, incident)) continue;
    if (!roots.empty()) {
      // One known root in reach is enough, so the search stops at the first.
      std::uint64_t index = member.second.properties->indexOf(prototypeOf<_V1>());
      DepthFirstVertexSearchVisitor search(graph, vertex, index, &isKnownRoot, 1);
      if (search.first() != nullptr) continue;
    }
    roots.push_back(vertex);
  }
  roots.insert(roots.end(), isolated.begin(), isolated.end());
  return true;
}

}  // namespace qk
