// The structural questions of qk::Graph: its traversal flag, its weakly connected
// components, whether it is a forest, the path from an ancestor and its spanning trees.
#include <memory>
#include <stdexcept>

#include "graph/ComponentDiscoveringVisitor.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/SpanningTreeBuildingVisitor.h"
#include "graph/Subgraph.h"
#include "graph/VisitedFlags.h"

namespace qk {

std::uint64_t Graph::visitedIndex() const {
  std::uint64_t index = graphVertexFormal_->indexOf(prototypeOf<_V1>());
  if (index == noPropertyIndex) index = graphVertexFormal_->indexOf(prototypeOf<Visited>());
  if (index == noPropertyIndex) throw std::runtime_error("Visited vertex property not found at graph level");
  return index;
}

std::vector<Component*>& Graph::components() {
  updateIncidenceLists(true);
  if (!components_.empty()) return components_;
  try {
    std::uint64_t index = visitedIndex();
    clearVisitedFlags(*this, index);
    std::uint64_t found = 0;
    // Flags are only ever set, so one pass over the map finds each next unflagged vertex.
    for (auto member = vertices_.begin(); member != vertices_.end() && found < vertices_.size(); ++member) {
      if (visitedFlag(member->second.properties, index).value) continue;
      auto component = std::make_unique<Component>(this);
      components_.push_back(component.get());
      Component* filled = component.release();
      ComponentDiscoveringVisitor discovery(this, index, filled);
      discovery.visitVertex(member->first);
      found += filled->order();
    }
  } catch (const std::runtime_error&) {
    // The cache is answered as far as it got.
  }
  return components_;
}

bool Graph::isForest() {
  if (vertices_.empty()) return false;
  // Without a traversal flag at graph level the components cannot be found: no forest.
  try {
    visitedIndex();
  } catch (const std::runtime_error&) {
    return false;
  }
  updateIncidenceLists(true);
  // Every vertex needs at most one in-edge; those without one are the roots.
  std::vector<Vertex*> pending;
  for (const auto& member : vertices_) {
    Vertex* vertex = member.first;
    int inEdges = 0;
    for (Edge* edge : member.second.incidentEdges)
      if (edge->second()->id() == vertex->id() && ++inEdges > 1) return false;
    if (inEdges == 0) pending.push_back(vertex);
  }
  // With at most one in-edge each, a walk down the out-edges from the roots meets every
  // vertex at most once, and misses exactly the vertices on or below a cycle; so every
  // component is one tree exactly when the walk meets every member. (A component with
  // two roots would need a vertex with two in-edges.)
  std::uint64_t reached = 0;
  while (!pending.empty()) {
    Vertex* current = pending.back();
    pending.pop_back();
    ++reached;
    for (Edge* edge : memberRecord(current).incidentEdges)
      if (edge->first()->id() == current->id()) pending.push_back(edge->second());
  }
  return reached == vertices_.size();
}

bool Graph::ancestorPath(Vertex* ancestor, Vertex* vertex, std::vector<Vertex*>& vertices,
                         std::vector<Edge*>& edges) {
  if (ancestor == nullptr || vertex == nullptr) return false;
  try {
    std::vector<Vertex*> climbed;
    std::vector<Edge*> climbedEdges;
    Vertex* current = vertex;
    // A climb in a tree passes each member at most once; more climbs mean a cycle.
    for (std::uint64_t climbs = 0; climbs < vertices_.size(); ++climbs) {
      auto member = vertices_.find(current);
      if (member == vertices_.end()) return false;
      Edge* inEdge = nullptr;
      for (Edge* edge : member->second.incidentEdges) {
        if (edge->second()->id() == current->id()) {
          inEdge = edge;
          break;
        }
      }
      if (inEdge == nullptr) return false;
      Vertex* parent = inEdge->first();
      if (parent->id() != ancestor->id()) {
        climbed.push_back(parent);
        climbedEdges.push_back(inEdge);
        current = parent;
        continue;
      }
      std::vector<Vertex*> pathVertices{ancestor};
      pathVertices.insert(pathVertices.end(), climbed.rbegin(), climbed.rend());
      pathVertices.push_back(vertex);
      std::vector<Edge*> pathEdges{inEdge};
      pathEdges.insert(pathEdges.end(), climbedEdges.rbegin(), climbedEdges.rend());
      vertices.swap(pathVertices);
      edges.swap(pathEdges);
      return true;
    }
    return false;
  } catch (...) {
    return false;
  }
}

void Graph::buildSpanningTrees(const std::vector<Vertex*>& roots) {
  for (SpanningTree* tree : spanningTrees_) delete tree;
  spanningTrees_.clear();
  try {
    std::uint64_t index = visitedIndex();
    for (Vertex* root : roots) {
      auto tree = std::make_unique<SpanningTree>(this);
      spanningTrees_.push_back(tree.get());
      SpanningTree* built = tree.release();
      BreadthFirstSpanningTreeBuildingVisitor builder(this, index, built, root);
      builder.build();
    }
  } catch (const std::runtime_error&) {
    // The trees built so far stay.
  }
}

}  // namespace qk
