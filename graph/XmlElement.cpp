/*
 * Appends number children; each LinkEndChild hands the new node to its parent.
 */
#include "graph/XmlElement.h"

void XmlElement::addNumberChild(const std::string& name, std::int64_t number) {
  auto* child = new TiXmlElement(name);
  LinkEndChild(child);
  child->LinkEndChild(new TiXmlText(std::to_string(number)));
}
