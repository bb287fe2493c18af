#pragma once
// qk::Edge: a directed edge between two vertices of the same space, with an identifier and
// its own property values. Edges are created, numbered and owned by the edge factory; in a
// disk graph the first vertex is the parent folder and the second the subfolder.
#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "graph/Element.h"

class TiXmlNode;

namespace qk {

class ActualProperties;
class Vertex;
class Visitor;

class Edge : public Element {
 public:
  Edge(const Edge&) = delete;
  Edge& operator=(const Edge&) = delete;

  // Calls visitor.visitEdge(this).
  virtual void accept(Visitor& visitor);
  // An edge with values of its own deletes them; never the endpoints.
  ~Edge() override = default;
  // The edge record: identifier, first and second vertex identifiers, then the own values
  // as a value list ("3,0,5,1,0,#"); no line end.
  virtual void writeText(std::ostream& out) const;
  // Appends an "Edge" element (attributes "Id", "FirstVertexId", "SecondVertexId", then the
  // own values) as the parent's last child; numbers are the low 32 bits, signed.
  virtual void writeXml(TiXmlNode& parent) const;

  Vertex* first() const { return first_; }
  Vertex* second() const { return second_; }
  std::uint64_t id() const { return id_; }
  // The own values. An edge of a kind without properties (every edge of a disk graph)
  // keeps no pointer and answers the one shared empty set.
  virtual ActualProperties* ownProperties() const;

  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

 protected:
  // An edge with the shared empty set of values; the endpoints are not owned.
  Edge(Vertex* first, Vertex* second, std::uint64_t id) : first_(first), second_(second), id_(id) {}

 private:
  friend class EdgeFactory;

  Vertex* first_;
  Vertex* second_;
  std::uint64_t id_;
};

// Orders edges by increasing identifier (the order of every incident-edge list).
inline bool edgeIdLess(const Edge* a, const Edge* b) { return a->id() < b->id(); }

}  // namespace qk
