/*
 * Writes an edge as text or XML, naming its end vertices by id, and takes the memory for edges
 * from the small object pool. Both writers put the edge's own fields first and then leave the rest
 * to the property set from ownProperties.
 */
#include "graph/Edge.h"

#include <ostream>

#include "graph/ActualProperties.h"
#include "graph/ElementRecords.h"
#include "graph/PropertyText.h"
#include "graph/SmallObjectPool.h"
#include "graph/Vertex.h"
#include "graph/Visitor.h"
#include "graph/XmlElement.h"

namespace qk {

void Edge::accept(Visitor& visitor) { visitor.visitEdge(this); }

ActualProperties* Edge::ownProperties() const { return ActualProperties::sharedEmpty(); }

// Edge 7 from vertex 1 to vertex 2 starts as "7,1,2,", with the last comma written even before an
// empty property set.
void Edge::writeText(std::ostream& out) const {
  writeDecimal(out, id_);
  out.put(',');
  writeDecimal(out, first_->id());
  out.put(',');
  writeDecimal(out, second_->id());
  out.put(',');
  ownProperties()->writeText(out);
}

void Edge::writeXml(TiXmlNode& parent) const {
  auto* element = new XmlElement("Edge");
  // The parent owns the element from here on, so it is not deleted in this method.
  parent.LinkEndChild(element);
  element->SetAttribute("Id", xmlInt(id_));
  element->SetAttribute("FirstVertexId", xmlInt(first_->id()));
  element->SetAttribute("SecondVertexId", xmlInt(second_->id()));
  ownProperties()->writeXml(*element);
}

void* Edge::operator new(std::size_t size) { return SmallObjectPool::allocate(size); }

void Edge::operator delete(void* block, std::size_t size) noexcept {
  SmallObjectPool::deallocate(block, size);
}

}  // namespace qk
