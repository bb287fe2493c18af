#pragma once
// The XML helpers of the vertex views' parameter elements.
#include <tinyxml.h>

#include <string>

namespace qk {

// Appends <name>text</name> to the element.
inline void appendTextChild(TiXmlElement& element, const char* name, const std::string& text) {
  auto* child = new TiXmlElement(name);
  element.LinkEndChild(child);
  child->LinkEndChild(new TiXmlText(text));
}

}  // namespace qk
