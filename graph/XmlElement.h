#pragma once
// XmlElement: TinyXML's element with one helper; every XML writer of the graph library
// builds its elements with it.
#include <tinyxml.h>

#include <cstdint>
#include <string>

class XmlElement : public TiXmlElement {
 public:
  using TiXmlElement::TiXmlElement;
  explicit XmlElement(const TiXmlElement& source) : TiXmlElement(source) {}

  // Appends a child element `name` whose only content is the number as a signed decimal
  // ("-1").
  void addNumberChild(const std::string& name, std::int64_t number);
};
