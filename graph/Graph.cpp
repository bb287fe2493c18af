/*
 * Adds and removes a graph's members, which are held in two maps from element to graph-level
 * values. Additions funnel into insertMemberVertex and insertMemberEdge, which keep an existing
 * member as it is or else store a value set, log the change and drop the cached components. Edge
 * changes do not edit the incident-edge lists but set incidenceDirty_, so the removals that walk
 * those lists first call updateIncidenceLists(true). removeSubtree instead repairs one list by
 * hand when the removed part is a tree, which spares the next caller a rebuild.
 */
#include "graph/Graph.h"

#include <stdexcept>
#include <string>
#include <unordered_set>

#include "graph/ActualProperties.h"
#include "graph/Subgraph.h"
#include "graph/Visitor.h"

namespace qk {

// The formal lists are kept as plain pointers and read again whenever a member arrives without
// values, so they must outlive the graph's last insertion; the destructor does not delete them.
Graph::Graph(std::uint64_t id, ActualProperties* ownProperties, ActualProperties* graphProperties,
             FormalProperties* graphVertexFormal, FormalProperties* graphEdgeFormal,
             bool sharesParentProperties)
    : Vertex(id, ownProperties),
      graphProperties_(graphProperties),
      sharesParentProperties_(sharesParentProperties),
      graphVertexFormal_(graphVertexFormal),
      graphEdgeFormal_(graphEdgeFormal) {}

Graph::~Graph() {
  clearComponents();
  for (SpanningTree* tree : spanningTrees_) delete tree;
  if (!sharesParentProperties_) {
    edges_.forEachKeptValues(ActualProperties::release);
    for (auto& member : vertices_) ActualProperties::release(member.second.properties);
    ActualProperties::release(graphProperties_);
  }
}

void Graph::accept(Visitor& visitor) { visitor.visitGraph(this); }

bool Graph::isGraph() const { return true; }

void Graph::releaseMemberProperties(ActualProperties* properties) {
  if (!sharesParentProperties_) ActualProperties::release(properties);
}

void Graph::addVertex(Vertex* vertex) { insertMemberVertex(vertex); }

VertexRecord& Graph::insertMemberVertex(Vertex* vertex) {
  ActualProperties::Owned fresh;
  return insertMemberVertex(vertex, fresh);
}

// `values` is emptied only when the vertex is new, so a caller can tell from it whether its set
// was taken. The incidence flag needs no change here, because a new vertex starts with an empty
// list, which is already right.
VertexRecord& Graph::insertMemberVertex(Vertex* vertex, ActualProperties::Owned& values) {
  auto [member, inserted] = vertices_.try_emplace(vertex);
  if (!inserted) return member->second;
  try {
    member->second.properties = values ? values.release() : ActualProperties::create(*graphVertexFormal_).release();
  } catch (...) {
    // Creating the set can throw after the slot exists; without this erase a member with null
    // properties would stay in the map.
    vertices_.erase(member);
    throw;
  }
  noteVertexAdded(vertex);
  clearComponents();
  return member->second;
}

void Graph::addEdge(Edge* edge) { insertMemberEdge(edge); }

ActualProperties* Graph::insertMemberEdge(Edge* edge) {
  ActualProperties::Owned fresh;
  return insertMemberEdge(edge, fresh);
}

ActualProperties* Graph::insertMemberEdge(Edge* edge, ActualProperties::Owned& values) {
  // Set before anything else, so it is also set when the edge proves to be a member already.
  incidenceDirty_ = true;
  VertexRecord* first = &insertMemberVertex(edge->first());
  const std::size_t order = vertices_.size();
  VertexRecord* second = &insertMemberVertex(edge->second());
  // Inserting into an open-addressing table may move the records already there.
  if (vertices_.size() != order) first = findRecord(edge->first());
  if (ActualProperties* known = edges_.find(edge)) return known;
  ActualProperties::Owned fresh;
  if (!values) fresh = ActualProperties::create(*graphEdgeFormal_);
  ActualProperties* const added = values ? values.get() : fresh.get();
  // The set stays with its owner until the map holds it: if insert throws, `values` or `fresh`
  // still owns it and nothing leaks. Only then does release() give it up.
  edges_.insert(edge, added);
  (values ? values : fresh).release();
  noteEdgeAdded(edge);
  clearComponents();
  // Only a new edge gets here, so an edge read twice is counted once. A self-loop counts two on
  // the same record, matching its two list entries. The record pointers kept here hold only until
  // the vertex map moves its records.
  if (appendingIncidence_) {
    first->incidentEdges.countOne();
    second->incidentEdges.countOne();
    countedEnds_.push_back({edge, first, second});
  }
  return added;
}

void Graph::removeEdge(Edge* edge) {
  if (edges_.count(edge) == 0) return;
  noteEdgeRemoved(edge);
  releaseMemberProperties(edges_.erase(edge));
  incidenceDirty_ = true;
  clearComponents();
}

void Graph::removeVertex(Vertex* vertex) {
  if (vertices_.count(vertex) == 0) return;
  updateIncidenceLists(true);
  // A copy: removeEdge may be overridden to touch the lists.
  EdgeList incident = vertices_.find(vertex)->second.incidentEdges;
  // A self-loop stands twice in the copy; its second removeEdge finds no member and returns. A
  // vertex without edges leaves the incidence flag as it was.
  for (Edge* edge : incident) removeEdge(edge);
  auto member = vertices_.find(vertex);
  noteVertexRemoved(vertex);
  releaseMemberProperties(member->second.properties);
  vertices_.erase(member);
  clearComponents();
}

// With no vertices given, the lists are not needed and no rebuild is done.
void Graph::remove(const std::vector<Vertex*>& vertices, const std::vector<Edge*>& edges) {
  if (vertices.empty()) {
    for (Edge* edge : edges) removeEdge(edge);
    return;
  }
  updateIncidenceLists(true);
  std::unordered_set<Edge*, PointerHash> incident;
  std::vector<Vertex*> members;
  for (Vertex* vertex : vertices) {
    auto member = vertices_.find(vertex);
    if (member == vertices_.end()) continue;
    members.push_back(vertex);
    // The set merges edges met from both ends: removing A and B with an edge A to B finds it in
    // both lists but removes it once. Its order is unspecified, so the edges are then not removed
    // in the caller's order.
    incident.insert(member->second.incidentEdges.begin(), member->second.incidentEdges.end());
  }
  if (incident.empty()) {
    for (Edge* edge : edges) removeEdge(edge);
  } else {
    incident.insert(edges.begin(), edges.end());
    for (Edge* edge : incident) removeEdge(edge);
  }
  // Looked up again, not remembered: a vertex listed twice is erased (and freed) once.
  for (Vertex* vertex : members) {
    auto member = vertices_.find(vertex);
    if (member == vertices_.end()) continue;
    noteVertexRemoved(vertex);
    releaseMemberProperties(member->second.properties);
    vertices_.erase(member);
    incidenceDirty_ = true;
  }
  clearComponents();
}

// Reads the lists as they stand, so the caller must have rebuilt them.
bool Graph::collectSubtree(Vertex* vertex, std::vector<Vertex*>& vertices,
                           std::vector<ActualProperties*>& vertexProperties, std::vector<Edge*>& edges,
                           std::vector<ActualProperties*>& edgeProperties) {
  // Iterative, so deep chains cannot exhaust the stack. The in-degree test stops the walk
  // before any vertex could be collected twice.
  std::vector<Vertex*> pending{vertex};
  while (!pending.empty()) {
    Vertex* current = pending.back();
    pending.pop_back();
    auto member = vertices_.find(current);
    if (member == vertices_.end()) continue;
    std::size_t inEdges = 0;
    for (Edge* edge : member->second.incidentEdges)
      if (edge->second()->id() == current->id()) ++inEdges;
    // In a diamond A to B, A to C, B to D, C to D, the walk from A meets D with two in-edges and
    // gives up. A self-loop also fails here, since its two list entries count as two in-edges.
    if (inEdges > 1 || (current != vertex && inEdges != 1)) return false;
    vertices.push_back(current);
    vertexProperties.push_back(member->second.properties);
    for (Edge* edge : member->second.incidentEdges) {
      if (edge->first()->id() != current->id()) continue;
      // Catches a cycle through the start, whose single in-edge the test above allows.
      if (edge->second()->id() == vertex->id()) return false;
      edges.push_back(edge);
      edgeProperties.push_back(edges_.find(edge));
      pending.push_back(edge->second());
    }
  }
  return true;
}

void Graph::removeSubtree(Vertex* vertex) {
  if (vertices_.count(vertex) == 0) throw std::runtime_error("Vertex not found");
  updateIncidenceLists(true);
  Edge* inEdge = nullptr;
  for (Edge* edge : vertices_.find(vertex)->second.incidentEdges) {
    if (edge->second()->id() == vertex->id()) {
      inEdge = edge;
      break;
    }
  }
  std::vector<Vertex*> vertices;
  std::vector<ActualProperties*> vertexProperties;
  std::vector<Edge*> edges;
  std::vector<ActualProperties*> edgeProperties;
  vertices.reserve(100);
  vertexProperties.reserve(100);
  edges.reserve(100);
  edgeProperties.reserve(100);
  if (!collectSubtree(vertex, vertices, vertexProperties, edges, edgeProperties)) {
    // Not a tree: other lists may refer into the part, so remove it the general way.
    std::vector<Vertex*> reachable;
    // Marking a vertex when it is queued ends the walk on cycles: from A with A to B and B to A,
    // the edge back finds A in `seen` and queues nothing.
    std::unordered_set<Vertex*, PointerHash> seen{vertex};
    for (std::vector<Vertex*> pending{vertex}; !pending.empty();) {
      Vertex* current = pending.back();
      pending.pop_back();
      reachable.push_back(current);
      for (Edge* edge : memberRecord(current).incidentEdges)
        if (edge->first()->id() == current->id() && seen.insert(edge->second()).second)
          pending.push_back(edge->second());
    }
    remove(reachable, {});
    return;
  }
  if (inEdge != nullptr) {
    // The parent stays a member, so its list must lose the edge here; with the flag cleared below,
    // no rebuild would take it out.
    EdgeList& parentList = memberRecord(inEdge->first()).incidentEdges;
    for (auto it = parentList.begin(); it != parentList.end(); ++it) {
      if (*it == inEdge) {
        parentList.erase(it);
        break;
      }
    }
    removeEdge(inEdge);
    // The lists are right again: the log's readers see the removal, the lists need nothing.
    incidenceDirty_ = false;
    incidenceSerial_ = changeLog_.end();
  }
  eraseCollected(vertices, edges);
}

// Erases directly instead of through removeEdge, so the incidence flag stays clear. That is right
// because both ends of each collected edge are in the removed tree, and no remaining list names
// one.
void Graph::eraseCollected(const std::vector<Vertex*>& vertices, const std::vector<Edge*>& edges) {
  for (Edge* edge : edges) {
    if (edges_.count(edge) == 0) continue;
    noteEdgeRemoved(edge);
    releaseMemberProperties(edges_.erase(edge));
  }
  for (Vertex* vertex : vertices) {
    auto member = vertices_.find(vertex);
    if (member == vertices_.end()) continue;
    noteVertexRemoved(vertex);
    releaseMemberProperties(member->second.properties);
    vertices_.erase(member);
  }
  clearComponents();
}

// The graph properties stay. The members are not logged one by one; the log is forgotten instead,
// and incidenceKnown_ is cleared because the lists can no longer be brought up to date from it.
void Graph::clear() {
  if (!sharesParentProperties_) {
    edges_.forEachKeptValues(ActualProperties::release);
    for (auto& member : vertices_) ActualProperties::release(member.second.properties);
  }
  edges_.clear();
  vertices_.clear();
  changeLog_.forget();
  incidenceKnown_ = false;
  clearComponents();
}

void Graph::clearComponents() {
  for (Component* component : components_) delete component;
  components_.clear();
}

ActualProperties* Graph::vertexProperties(Vertex* vertex) const {
  auto member = vertices_.find(vertex);
  if (member == vertices_.end()) throw std::runtime_error("Vertex properties not found");
  return member->second.properties;
}

ActualProperties* Graph::edgeProperties(Edge* edge) const {
  ActualProperties* values = edges_.find(edge);
  if (values == nullptr) throw std::runtime_error("Edge properties not found");
  return values;
}

VertexRecord& Graph::memberRecord(Vertex* vertex) {
  auto member = vertices_.find(vertex);
  if (member == vertices_.end()) throw std::runtime_error("Vertex not found");
  return member->second;
}

EdgeList& Graph::incidentEdges(Vertex* vertex) { return memberRecord(vertex).incidentEdges; }

void Graph::setVertexProperty(Vertex* vertex, const Property& value) {
  auto member = vertices_.find(vertex);
  if (member == vertices_.end())
    throw std::runtime_error("Vertex " + std::to_string(vertex->id()) + " does not belong to graph  " +
                             std::to_string(id()) + "\n");
  // `value` serves twice: its class selects the property in the member's set, then its content is
  // assigned there.
  member->second.properties->find(value)->assign(value);
}

}  // namespace qk
