#pragma once
// qk::Graph: which vertices and edges of a space belong to the graph, the values each has
// as a member (its graph-level properties), one incident-edge list per member vertex, and
// the enumerations through which visitors, layouts, views and scans walk it. A graph is a
// vertex too: it has an identifier and own values.
//
// Ownership: member vertices and edges belong to the space's factories; the graph owns
// only the graph-level property sets it builds for its members, its graph properties, its
// own properties (as a vertex), its spanning trees and its cached components. A subgraph
// shares all property objects with its parent and deletes none.
//
// No locks: callers serialise every use of a graph (for a disk graph, the diagram's mutex
// and the scans' order of work). The only threads a graph uses are those of the parallel
// incidence rebuild, which returns when they are done.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/AddressMap.h"
#include "graph/Edge.h"
#include "graph/EdgeList.h"
#include "graph/LargeBlockAllocator.h"
#include "graph/MemberChangeLog.h"
#include "graph/MemberEdgeMap.h"
#include "graph/PointerHash.h"
#include "graph/SmallObjectPool.h"
#include "graph/Subject.h"
#include "graph/Vertex.h"

class TiXmlElement;

namespace qk {

class Component;
class FormalProperties;
class Property;
class Space;
class SpanningTree;

// What a graph keeps per member vertex (24 bytes with its key in a member map's slot). The
// incident edges are sorted by edge identifier after a rebuild, a self-loop twice.
struct VertexRecord {
  ActualProperties* properties = nullptr;  // graph-level values
  EdgeList incidentEdges;
};

// The member maps, keyed by the element's address: a vertex's record, an edge's graph-level
// values.
using VertexMap = AddressMap<Vertex, VertexRecord>;
using EdgeMap = MemberEdgeMap;

class Graph : public Vertex, public Subject {
 public:
  // Calls visitor.visitGraph(this).
  void accept(Visitor& visitor) override;
  // Deletes the cached components, the spanning trees and, unless shared with a parent,
  // the members' graph-level properties, the graph properties and the own properties.
  ~Graph() override;
  bool isGraph() const override;

  // Membership. A vertex or edge added twice stays one member with its first values.
  // addEdge sets the incidence-dirty flag and makes both endpoints members (as this class's
  // addVertex does); addVertex leaves the flag alone. Every change of the member set drops the cached components.
  virtual void addEdge(Edge* edge);
  virtual void addVertex(Vertex* vertex);
  // Batch removal: the given vertices with all their incident edges, and the given edges,
  // each once (a vertex or edge listed twice is removed once). Non-members are skipped.
  virtual void remove(const std::vector<Vertex*>& vertices, const std::vector<Edge*>& edges);
  // Removes a member edge and sets the flag; a non-member is ignored (flag unchanged).
  virtual void removeEdge(Edge* edge);
  // Rebuilds the lists, then removes the vertex's incident edges and the vertex. A
  // non-member is ignored without a rebuild.
  virtual void removeVertex(Vertex* vertex);
  // Removes the vertex, everything reachable from it along out-edges and the edge leading
  // into it. When that part is a tree (as folder trees are) only the parent's list is
  // repaired and the lists need no rebuild afterwards; otherwise it falls back to the
  // batch removal. Throws std::runtime_error "Vertex not found" for a non-member.
  virtual void removeSubtree(Vertex* vertex);
  // Removes every member.
  virtual void clear();

  // Enumerations over the lists in their current state (callers rebuild first). All but
  // visitEnds and visitTarget throw "Vertex not found" for a vertex that is not a member.
  // Endpoints are compared by identifier.
  virtual void visitEnds(Visitor& visitor, Edge* edge);           // first, then second
  virtual void visitIncidentEdges(Visitor& visitor, Vertex* vertex);  // self-loop twice
  virtual void visitNeighbors(Visitor& visitor, Vertex* vertex);  // once per edge, no self
  virtual void visitAdjacentEdges(Visitor& visitor, Edge* edge);
  virtual void visitTarget(Visitor& visitor, Edge* edge);          // second endpoint
  virtual void visitOutEdges(Visitor& visitor, Vertex* vertex);    // self-loop twice
  virtual void visitSuccessors(Visitor& visitor, Vertex* vertex);  // out-edge targets, no self
  virtual void visitNextEdges(Visitor& visitor, Edge* edge);       // edges leaving the target

  // The graph's text block: "<id>,<graph values>", the member vertex count, one line per
  // member "<id>,<graph-level values>", the member edge count, one line per member edge;
  // lines joined by "\n", no line end after the last.
  virtual void writeGraphText(std::ostream& out) const;
  // Graph::writeGraphText's block cut into pieces of at most `records` member lines, each
  // written into a stream of its own (on any thread, while the graph is unchanged): the
  // pieces' texts joined in order are the block. Appended to `pieces`.
  void graphTextPieces(std::vector<std::function<void(std::ostream&)>>& pieces, std::size_t records) const;
  // Appends a "Graph" element (Id, IsGraph, graph values, "Vertices", "Edges").
  virtual void writeGraphXml(TiXmlNode& parent) const;
  // Read a text block after its "<id>," (which the space's reader consumed) and add the
  // members found in the space's registries; rebuild the lists at the end. Malformed
  // fields and identifiers outside the registries throw std::runtime_error with the
  // field's text ("Failed to read graph vertex Id" ...); members read before stay.
  virtual void readGraphText(std::istream& in, Space& space);
  virtual void readVerticesText(std::istream& in, Space& space);
  virtual void readEdgesText(std::istream& in, Space& space);
  // The same for a "Graph" element ("Error reading vertices", "Error reading edges" ...).
  virtual void readGraphXml(const TiXmlElement& element, Space& space);
  virtual void readVerticesXml(const TiXmlElement& element, Space& space);
  virtual void readEdgesXml(const TiXmlElement& element, Space& space);

  bool containsVertex(Vertex* vertex) const { return vertices_.count(vertex) != 0; }
  bool containsEdge(Edge* edge) const { return edges_.count(edge) != 0; }
  // Number of member vertices; edgeCount() the number of member edges.
  std::uint64_t order() const { return vertices_.size(); }
  std::uint64_t edgeCount() const { return edges_.size(); }
  // Graph-level values of a member; std::runtime_error "Vertex properties not found" /
  // "Edge properties not found" for a non-member.
  ActualProperties* vertexProperties(Vertex* vertex) const;
  ActualProperties* edgeProperties(Edge* edge) const;
  // The member's list in its current state (no rebuild); "Vertex not found" otherwise.
  EdgeList& incidentEdges(Vertex* vertex);
  // Assigns the value to the member's graph-level value of the same class (std::logic_error
  // "Property does not exist" when undeclared). A non-member throws std::runtime_error
  // "Vertex <id> does not belong to graph  <graph id>\n".
  void setVertexProperty(Vertex* vertex, const Property& value);

  // With true: when the incidence-dirty flag is set, brings every list in line with the
  // member edges, drops the cached components and clears the flag. When the lists were
  // exact at the last rebuild and the few edges added and removed since are all in the
  // change log, only the lists of their ends change; otherwise every list is rebuilt (in
  // parallel from 32 vertices on). Either way the lists are what a full rebuild gives. With
  // false: only clears the flag (the next rebuild with true then rebuilds every list).
  void updateIncidenceLists(bool rebuild);
  bool incidenceDirty() const { return incidenceDirty_; }
  // Sets the flag, so the next rebuild with true rebuilds every list (after identifiers
  // changed, as compaction does).
  void markIncidenceDirty() {
    incidenceDirty_ = true;
    incidenceKnown_ = false;
  }

  // The member changes since serial `from` (a value of changeSerial() read earlier), as
  // [first, last), valid until the next change; false when the log no longer holds them
  // all (the reader then walks the members). Removing members by clear() forgets the log.
  std::uint64_t changeSerial() const { return changeLog_.end(); }
  bool changesSince(std::uint64_t from, const MemberChange*& first, const MemberChange*& last) const {
    return changeLog_.since(from, first, last);
  }
  // Deletes the cached components.
  void clearComponents();

  // Collects `vertex` and everything below it along out-edges, with their graph-level
  // properties, into the four vectors (appended). True when that part is a tree: every
  // vertex in it but the start has exactly one in-edge, the start at most one, and no
  // out-edge leads back to the start. On false the vectors are incomplete.
  bool collectSubtree(Vertex* vertex, std::vector<Vertex*>& vertices,
                      std::vector<ActualProperties*>& vertexProperties, std::vector<Edge*>& edges,
                      std::vector<ActualProperties*>& edgeProperties);

  // Structural questions (GraphStructure.cpp).
  // The index of qk::_V1 in the graph-vertex formal set when it is declared there, else of
  // qk::Visited; std::runtime_error "Visited vertex property not found at graph level"
  // when neither is.
  std::uint64_t visitedIndex() const;
  // Rebuilds the lists and answers the cached weakly connected components, finding them
  // first when the cache is empty (each member vertex in exactly one component). Without a
  // traversal flag at graph level the cache stays empty. The graph owns the components.
  std::vector<Component*>& components();
  // True when every weakly connected component has exactly one vertex without an in-edge
  // and every other vertex exactly one in-edge. False for an empty graph, and when the
  // components do not cover every member (no traversal flag at graph level).
  bool isForest();
  // Whether following `parent` (a vertex's index to its parent's, noParent for none) from
  // every index ends at one without a parent: no climb comes back to itself.
  static constexpr std::uint32_t noParent = 0xFFFFFFFFu;
  static bool climbsEndAtRoots(const std::vector<std::uint32_t>& parent);
  // Climbs in-edges from `vertex` (the first in-edge of each list in its current state)
  // until it meets `ancestor`. On success: `vertices` becomes the ancestor, the vertices
  // below it down to `vertex` included; `edges` the edges between them, top down; true.
  // False when the climb ends at a vertex without an in-edge, leaves the graph or climbs
  // more often than the graph has members (a cycle); the vectors are then unchanged. A
  // vertex is not its own ancestor. Never throws.
  bool ancestorPath(Vertex* ancestor, Vertex* vertex, std::vector<Vertex*>& vertices, std::vector<Edge*>& edges);
  // Replaces the graph's spanning trees by one breadth-first tree per root, in order; each
  // spans its root's weakly connected component. Without a traversal flag at graph level
  // no tree is built; at a root that is not a member the build stops, its tree left empty.
  void buildSpanningTrees(const std::vector<Vertex*>& roots);

  ActualProperties* graphProperties() const { return graphProperties_; }
  FormalProperties* graphVertexFormalProperties() const { return graphVertexFormal_; }
  FormalProperties* graphEdgeFormalProperties() const { return graphEdgeFormal_; }
  // The members (iteration order is not reproducible between runs).
  const VertexMap& vertexMap() const { return vertices_; }
  const EdgeMap& edgeMap() const { return edges_; }
  const std::vector<SpanningTree*>& spanningTrees() const { return spanningTrees_; }

 protected:
  friend class GraphFactory;
  // Takes ownership of both property sets unless `sharesParentProperties` (subgraphs).
  Graph(std::uint64_t id, ActualProperties* ownProperties, ActualProperties* graphProperties,
        FormalProperties* graphVertexFormal, FormalProperties* graphEdgeFormal,
        bool sharesParentProperties = false);

  // Deletes a member's graph-level set unless it is shared with a parent.
  void releaseMemberProperties(ActualProperties* properties);
  // The member record, or throws "Vertex not found".
  VertexRecord& memberRecord(Vertex* vertex);
  // The member record, or null for a non-member.
  VertexRecord* findRecord(Vertex* vertex) {
    auto member = vertices_.find(vertex);
    return member != vertices_.end() ? &member->second : nullptr;
  }
  // The readers' look-ups: add the space's vertex (edge) with this identifier and answer its
  // graph-level values; null when the space has no such element. A subclass's members are
  // added through its addVertex (addEdge); a plain graph's directly, each looked up once.
  ActualProperties* addStoredVertex(Space& space, std::uint64_t id);
  ActualProperties* addStoredEdge(Space& space, std::uint64_t id);
  // True for a plain graph, whose members the readers may insert without the virtual calls.
  bool insertsMembersDirectly() const;
  // Graph::addVertex, answering the member's record (new or not). A new member takes
  // `values` as its graph-level set when one is given (else a fresh set); a member already
  // there leaves `values` alone.
  VertexRecord& insertMemberVertex(Vertex* vertex);
  VertexRecord& insertMemberVertex(Vertex* vertex, ActualProperties::Owned& values);
  // Graph::addEdge, answering the edge's graph-level values; while appendingIncidence_ a new
  // edge is also counted in both ends' lists (see readEdgesText). `values` as for
  // insertMemberVertex.
  ActualProperties* insertMemberEdge(Edge* edge);
  ActualProperties* insertMemberEdge(Edge* edge, ActualProperties::Owned& values);
  // A plain graph's readers of a section whose map is empty when it begins (GraphText.cpp):
  // each line's values go into a fresh set, and the lines are inserted in their order a
  // batch at a time, with the memory each insertion needs fetched ahead.
  void readNewVertices(std::istream& in, Space& space);
  void readNewEdges(std::istream& in, Space& space);
  // Empties every list (and forgets the counted ends); sorts every list and records them
  // exact (IncidenceRebuild.cpp).
  void clearIncidenceLists();
  void finishIncidenceLists();
  // Appends every member edge to the lists of both its ends.
  void appendMemberEdges();
  // Ends a read that counted the lists (see readEdgesText): every list gets room for its
  // count, then the edges, from countedEnds_ when `endsKept` (no vertex was added since the
  // records were taken; the lists are then made, filled and sorted on the reader's threads,
  // a share of the map's slots each), else found again; then every list is sorted.
  void placeCountedEdges(bool endsKept);
  // The lists are exact as of now: the components are dropped and the log's serial kept.
  void noteIncidenceExact();
  // Removes the members of a collected tree; the in-edge is repaired by the caller.
  void eraseCollected(const std::vector<Vertex*>& vertices, const std::vector<Edge*>& edges);
  // Record a member change in the log (every change of the member sets goes through one).
  void noteVertexAdded(Vertex* vertex) { noteChange({MemberChange::VertexAdded, vertex, nullptr, nullptr}); }
  void noteVertexRemoved(Vertex* vertex) { noteChange({MemberChange::VertexRemoved, vertex, nullptr, nullptr}); }
  void noteEdgeAdded(Edge* edge) { noteChange({MemberChange::EdgeAdded, edge, edge->first(), edge->second()}); }
  void noteEdgeRemoved(Edge* edge) { noteChange({MemberChange::EdgeRemoved, edge, edge->first(), edge->second()}); }
  void noteChange(const MemberChange& change);
  // As noteChange(changeAt(i)) for each i below `count`, asking only for the changes the log
  // keeps; the member sets must not change meanwhile.
  template <class ChangeAt>
  void noteChanges(std::uint64_t count, ChangeAt changeAt) {
    if (count == 0) return;
    knownForest_ = KnownForest::Unknown;
    changeLog_.recordMany(count, changeLogCapacity(), changeAt);
  }
  std::uint64_t changeLogCapacity() const;
  // Applies the logged edge changes since the last rebuild to the lists; false (nothing
  // touched) when the lists were not exact then or the log lost some changes.
  bool applyLoggedIncidence();

  ActualProperties* graphProperties_;
  VertexMap vertices_;
  EdgeMap edges_;
  bool incidenceDirty_ = false;
  // Set while the text reader builds the lists as it adds the edges (see readEdgesText):
  // each edge is counted at both ends and kept with their records in countedEnds_.
  bool appendingIncidence_ = false;
  struct CountedEnds {
    // Left unset when made without values: an array of them is written by the threads
    // that find them, not zeroed first on one.
    CountedEnds() {}
    CountedEnds(Edge* edge, VertexRecord* first, VertexRecord* second) : edge(edge), first(first), second(second) {}
    Edge* edge;
    VertexRecord* first;
    VertexRecord* second;
  };
  // Each line's edge with its ends' member records (null for an end that is no member),
  // found on several threads for a long section (GraphText.cpp).
  template <class Lines>
  std::vector<CountedEnds, LargeBlockAllocator<CountedEnds>> findEnds(const Lines& lines);
  // Counts each of the first `together` countedEnds_ at both ends' lists and, when `parents`
  // is not empty (one entry per vertex slot, noParent each), notes each end's slot as the
  // child of its start's. True when no slot was noted twice. Runs on the reader's threads.
  bool countEnds(std::size_t together, std::vector<std::uint32_t>& parents);
  // Calls f(ends, record, slot, isSecond) for each end among the first `count` countedEnds_
  // whose record lies in the vertex map's slots [slotsBegin, slotsEnd): in order, an edge's
  // first end before its second (both, for a loop). The records are fetched ahead.
  template <class F>
  void forEndsInSlots(std::size_t count, std::size_t slotsBegin, std::size_t slotsEnd, F f) {
    constexpr std::size_t ahead = 16;
    auto mine = [&](std::size_t slot) { return slot >= slotsBegin && slot < slotsEnd; };
    for (std::size_t i = 0; i < count; ++i) {
      if (i + ahead < count) {
        const CountedEnds& later = countedEnds_[i + ahead];
        if (mine(vertices_.slotOf(*later.first))) __builtin_prefetch(later.first, 1);
        if (mine(vertices_.slotOf(*later.second))) __builtin_prefetch(later.second, 1);
      }
      const CountedEnds& ends = countedEnds_[i];
      const std::size_t first = vertices_.slotOf(*ends.first), second = vertices_.slotOf(*ends.second);
      if (mine(first)) f(ends, ends.first, first, false);
      if (mine(second)) f(ends, ends.second, second, true);
    }
  }
  // On huge pages where offered: a million edges' ends are 24 MB written once in a load.
  std::vector<CountedEnds, LargeBlockAllocator<CountedEnds>> countedEnds_;
  // Whether the members form a forest, when the text reader found it while counting the
  // edges' ends; every member change makes it unknown again.
  enum class KnownForest : std::uint8_t { Unknown, Yes, No };
  KnownForest knownForest_ = KnownForest::Unknown;
  // The lists were exact at log serial incidenceSerial_, and every change of the lists since
  // then is an edge change in the log.
  bool incidenceKnown_ = false;
  std::uint64_t incidenceSerial_ = 0;
  MemberChangeLog changeLog_;
  // Set for subgraphs: the property objects are the parent's.
  const bool sharesParentProperties_;
  FormalProperties* graphVertexFormal_;
  FormalProperties* graphEdgeFormal_;
  std::vector<SpanningTree*> spanningTrees_;
  std::vector<Component*> components_;
};

}  // namespace qk
