#pragma once
// qk::Vertex: an identifier and the vertex's own property values. Vertices are created,
// numbered and owned by the space's vertex factory; graphs only refer to them.
#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "graph/Element.h"

class TiXmlNode;

namespace qk {

class ActualProperties;
class Visitor;

class Vertex : public Element {
 public:
  Vertex(const Vertex&) = delete;
  Vertex& operator=(const Vertex&) = delete;

  // Calls visitor.visitVertex(this).
  virtual void accept(Visitor& visitor);
  // Deletes the own properties.
  ~Vertex() override;
  // The vertex record: identifier, ",", "1" for a graph or "0", ",", the own values as a
  // value list ("5,0,2,7,12,#"); no line end.
  virtual void writeText(std::ostream& out) const;
  // Appends a "Vertex" element (attributes "Id", "IsGraph", then the own values) as the
  // parent's last child. "Id" is the low 32 bits as a signed number.
  virtual void writeXml(TiXmlNode& parent) const;
  virtual bool isGraph() const;

  // The position in the vertex factory's registry; unique among the vertices and graphs of
  // one space.
  std::uint64_t id() const { return id_; }
  // Owned by the vertex; null only for a subgraph, which shares its parent's.
  ActualProperties* ownProperties() const { return ownProperties_; }

  // Vertices come from the small-object pool (a plain vertex is 24 bytes).
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

 protected:
  // Takes ownership of the properties.
  Vertex(std::uint64_t id, ActualProperties* ownProperties) : id_(id), ownProperties_(ownProperties) {}

  std::uint64_t id_;
  ActualProperties* ownProperties_;

 private:
  friend class VertexFactory;
};

}  // namespace qk
