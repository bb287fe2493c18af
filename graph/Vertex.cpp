/*
 * Writes a vertex as a text record or an XML element, and ties its values and its pool block to
 * its lifetime. Both writers call through ownProperties_, so it must not be null there.
 */
#include "graph/Vertex.h"

#include <ostream>

#include "graph/ActualProperties.h"
#include "graph/ElementRecords.h"
#include "graph/PropertyText.h"
#include "graph/SmallObjectPool.h"
#include "graph/Visitor.h"
#include "graph/XmlElement.h"

namespace qk {

void Vertex::accept(Visitor& visitor) { visitor.visitVertex(this); }

Vertex::~Vertex() { ActualProperties::release(ownProperties_); }

void Vertex::writeText(std::ostream& out) const {
  writeDecimal(out, id_);
  out.put(',').put(isGraph() ? '1' : '0').put(',');
  ownProperties_->writeText(out);
}

void Vertex::writeXml(TiXmlNode& parent) const {
  auto* element = new XmlElement("Vertex");
  // The parent owns the element once it is linked.
  parent.LinkEndChild(element);
  element->SetAttribute("Id", xmlInt(id_));
  element->SetAttribute("IsGraph", isGraph() ? "1" : "0");
  ownProperties_->writeXml(*element);
}

bool Vertex::isGraph() const { return false; }

void* Vertex::operator new(std::size_t size) { return SmallObjectPool::allocate(size); }

// The destructor is virtual, so size is that of the object's actual class, matching what operator
// new was given.
void Vertex::operator delete(void* block, std::size_t size) noexcept {
  SmallObjectPool::deallocate(block, size);
}

}  // namespace qk
