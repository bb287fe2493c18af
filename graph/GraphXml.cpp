// The XML form of qk::Graph: a "Graph" element with its graph values, then "Vertices" and
// "Edges" listing the members by identifier with their graph-level values.
#include <tinyxml.h>

#include <stdexcept>
#include <type_traits>

#include "graph/ActualProperties.h"
#include "graph/ElementRecords.h"
#include "graph/Graph.h"
#include "graph/PropertyText.h"
#include "graph/Space.h"
#include "graph/XmlElement.h"

namespace qk {
namespace {

// The attribute as a 32-bit signed decimal: 0 when missing, false when malformed.
bool intAttribute(const TiXmlElement& element, const char* name, std::int32_t& out) {
  const char* text = element.Attribute(name);
  out = 0;
  return text == nullptr || parseInt32(text, out);
}

// Reads `count` values from the element's child elements, in order.
void readXmlValues(const TiXmlElement& element, ActualProperties& values, std::int32_t count,
                   const char* errorText) {
  const TiXmlElement* child = element.FirstChildElement();
  for (std::int32_t i = 0; i < count; ++i, child = child->NextSiblingElement()) {
    if (static_cast<std::uint64_t>(i) >= values.count()) throw std::logic_error("Property does not exist");
    if (child == nullptr) throw std::runtime_error(errorText);
    values.properties[static_cast<std::size_t>(i)]->readXml(*child);
  }
}

template <class Members>
void writeMembers(TiXmlElement& graph, const char* listName, const char* memberName, const Members& members) {
  auto* list = new XmlElement(listName);
  graph.LinkEndChild(list);
  list->SetAttribute("Count", xmlInt(members.size()));
  for (const auto& member : members) {
    auto* element = new XmlElement(memberName);
    list->LinkEndChild(element);
    element->SetAttribute("Id", xmlInt(member.first->id()));
    const ActualProperties* values = nullptr;
    if constexpr (std::is_same_v<Members, VertexMap>) values = member.second.properties;
    else values = members.valuesOf(member.first);
    values->writeXml(*element);
  }
}

struct XmlMemberErrors {
  const char* members;
  const char* values;
};

// The member elements of "Vertices" or "Edges": for each of the first Count children,
// `add` adds the element with its "Id" and answers its graph-level values (null when the
// space has none), which read "PropertyCount" values from the child's elements. Fewer
// children, a malformed number or an unknown identifier throws `errors.members` after
// the children before it were read.
template <class Add>
void readMembers(const TiXmlElement& graph, const char* listName, const XmlMemberErrors& errors, Add add) {
  const TiXmlElement* list = graph.FirstChildElement(listName);
  if (list == nullptr) return;
  std::int32_t count = 0;
  if (!intAttribute(*list, "Count", count)) throw std::runtime_error(errors.members);
  const TiXmlElement* child = list->FirstChildElement();
  for (std::int32_t i = 0; i < count; ++i, child = child->NextSiblingElement()) {
    std::int32_t id = 0;
    if (child == nullptr || !intAttribute(*child, "Id", id) || id < 0) throw std::runtime_error(errors.members);
    ActualProperties* values = add(static_cast<std::uint64_t>(id));
    if (values == nullptr) throw std::runtime_error(errors.members);
    std::int32_t valueCount = 0;
    if (!intAttribute(*child, "PropertyCount", valueCount)) throw std::runtime_error(errors.values);
    readXmlValues(*child, *values, valueCount, errors.values);
  }
}

}  // namespace

void Graph::writeGraphXml(TiXmlNode& parent) const {
  auto* element = new XmlElement("Graph");
  parent.LinkEndChild(element);
  element->SetAttribute("Id", xmlInt(id()));
  element->SetAttribute("IsGraph", "1");
  graphProperties_->writeXml(*element);
  writeMembers(*element, "Vertices", "Vertex", vertices_);
  writeMembers(*element, "Edges", "Edge", edges_);
}

void Graph::readGraphXml(const TiXmlElement& element, Space& space) {
  std::int32_t count = 0;
  if (!intAttribute(element, "PropertyCount", count)) throw std::runtime_error("Failed to read graph property count");
  readXmlValues(element, *graphProperties_, count, "Failed to read graph property count");
  readVerticesXml(element, space);
  readEdgesXml(element, space);
  updateIncidenceLists(true);
}

void Graph::readVerticesXml(const TiXmlElement& element, Space& space) {
  readMembers(element, "Vertices", {"Error reading vertices", "Error reading vertex properties"},
              [&](std::uint64_t id) { return addStoredVertex(space, id); });
}

void Graph::readEdgesXml(const TiXmlElement& element, Space& space) {
  readMembers(element, "Edges", {"Error reading edges", "Error reading edge properties"},
              [&](std::uint64_t id) { return addStoredEdge(space, id); });
}

}  // namespace qk
