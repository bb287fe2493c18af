#include "graph/FindRoots.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "graph/ActualProperties.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/RecordChunks.h"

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
  // The members without in-edges, in map order: found in shares of the map's slots on the
  // reader's threads (a million folders' lists and edges are read once each), then joined.
  struct Candidate {
    Vertex* vertex;
    const VertexRecord* record;
  };
  const VertexMap& members = graph->vertexMap();
  std::mutex sharesMutex;
  std::vector<std::pair<std::size_t, std::vector<Candidate>>> found;
  runInRanges(members.capacity(), [&](std::size_t slotsBegin, std::size_t slotsEnd) {
    std::vector<Candidate> mine;
    members.forEachInSlots(slotsBegin, slotsEnd, [&](Vertex* vertex, const VertexRecord& record) {
      if (record.incidentEdges.empty() || !hasInEdge(vertex, record.incidentEdges)) mine.push_back({vertex, &record});
    });
    std::lock_guard<std::mutex> lock(sharesMutex);
    found.emplace_back(slotsBegin, std::move(mine));
  });
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Vertex*> isolated;
  PredicateFunc isKnownRoot(&roots);
  for (const auto& share : found) {
    for (const Candidate& candidate : share.second) {
      Vertex* vertex = candidate.vertex;
      if (candidate.record->incidentEdges.empty()) {
        isolated.push_back(vertex);
        continue;
      }
      if (!roots.empty()) {
        // One known root in reach is enough, so the search stops at the first.
        std::uint64_t index = candidate.record->properties->indexOf(prototypeOf<_V1>());
        DepthFirstVertexSearchVisitor search(graph, vertex, index, &isKnownRoot, 1);
        if (search.first() != nullptr) continue;
      }
      roots.push_back(vertex);
    }
  }
  roots.insert(roots.end(), isolated.begin(), isolated.end());
  return true;
}

}  // namespace qk
