// The structural questions of qk::Graph: its traversal flag, its weakly connected
// components, whether it is a forest, the path from an ancestor and its spanning trees.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "graph/ComponentDiscoveringVisitor.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/SpanningTreeBuildingVisitor.h"
#include "graph/Subgraph.h"
#include "graph/VisitedFlags.h"

namespace qk {
namespace {

constexpr std::uint32_t noMember = 0xFFFFFFFFu;

// Positions of the member vertices indexed by identifier, when the identifiers are distinct
// and span little more than the members (as after a load or a compaction); else empty.
// `offset` is the smallest identifier.
std::vector<std::uint32_t> positionsById(const std::vector<Vertex*>& members, std::uint64_t& offset) {
  if (members.size() >= noMember) return {};
  std::uint64_t low = ~std::uint64_t{0}, high = 0;
  for (Vertex* vertex : members) {
    low = std::min(low, vertex->id());
    high = std::max(high, vertex->id());
  }
  if (high - low > 4 * static_cast<std::uint64_t>(members.size()) + 1024) return {};
  std::vector<std::uint32_t> positions(static_cast<std::size_t>(high - low + 1), noMember);
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::uint32_t& position = positions[static_cast<std::size_t>(members[i]->id() - low)];
    if (position != noMember) return {};
    position = static_cast<std::uint32_t>(i);
  }
  offset = low;
  return positions;
}

// Whether the members form a forest, found through the edges' ends by identifier without a
// look-up in the member map: every vertex has at most one in-edge (a self-loop counts), and
// following in-edges upward from any vertex ends at a vertex without one. -1 when the
// identifiers do not allow it (see positionsById).
int forestByIdentifiers(const VertexMap& vertexMap, const EdgeMap& edgeMap) {
  std::vector<Vertex*> members;
  members.reserve(vertexMap.size());
  for (const auto& member : vertexMap) members.push_back(member.first);
  std::uint64_t offset = 0;
  std::vector<std::uint32_t> positions = positionsById(members, offset);
  if (positions.empty()) return -1;
  auto positionOf = [&](Vertex* vertex) {
    std::uint64_t index = vertex->id() - offset;
    return index < positions.size() ? positions[static_cast<std::size_t>(index)] : noMember;
  };
  std::vector<std::uint32_t> parent(members.size(), Graph::noParent);
  for (const auto& member : edgeMap) {
    std::uint32_t child = positionOf(member.first->second());
    std::uint32_t from = positionOf(member.first->first());
    if (child == noMember || from == noMember) return -1;
    if (parent[child] != Graph::noParent) return 0;
    parent[child] = from;
  }
  return Graph::climbsEndAtRoots(parent) ? 1 : 0;
}

}  // namespace

bool Graph::climbsEndAtRoots(const std::vector<std::uint32_t>& parent) {
  // 1: on the climb under way; 2: the climb from there ends at a vertex without an in-edge.
  std::vector<std::uint8_t> state(parent.size(), 0);
  for (std::size_t start = 0; start < parent.size(); ++start) {
    std::size_t at = start;
    while (state[at] == 0) {
      state[at] = 1;
      if (parent[at] == noParent) {
        state[at] = 2;
        break;
      }
      at = parent[at];
    }
    if (state[at] == 1) return false;  // the climb came back to itself
    for (at = start; state[at] == 1; at = parent[at]) state[at] = 2;
  }
  return true;
}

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
  if (knownForest_ != KnownForest::Unknown) return knownForest_ == KnownForest::Yes;
  updateIncidenceLists(true);
  int byIdentifiers = forestByIdentifiers(vertices_, edges_);
  if (byIdentifiers >= 0) return byIdentifiers == 1;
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
