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
    else values = member.second;
    values->writeXml(*element);
  }
}

// The member elements of "Vertices" or "Edges": calls add(identifier, element) for each of
// the first Count children; fewer children, or a malformed count or identifier, throws
// `errorText` after the children before it were added.
template <class Add>
void readMembers(const TiXmlElement& graph, const char* listName, const char* errorText, Add add) {
  const TiXmlElement* list = graph.FirstChildElement(listName);
  if (list == nullptr) return;
  std::int32_t count = 0;
  if (!intAttribute(*list, "Count", count)) throw std::runtime_error(errorText);
  const TiXmlElement* child = list->FirstChildElement();
  for (std::int32_t i = 0; i < count; ++i, child = child->NextSiblingElement()) {
    std::int32_t id = 0;
    if (child == nullptr || !intAttribute(*child, "Id", id) || id < 0) throw std::runtime_error(errorText);
    add(static_cast<std::uint64_t>(id), *child);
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
  readMembers(element, "Vertices", "Error reading vertices", [&](std::uint64_t id, const TiXmlElement& member) {
    Vertex* vertex = space.vertexFactory().find(id);
    if (vertex == nullptr) throw std::runtime_error("Error reading vertices");
    addVertex(vertex);
    std::int32_t values = 0;
    if (!intAttribute(member, "PropertyCount", values)) throw std::runtime_error("Error reading vertex properties");
    readXmlValues(member, *vertexProperties(vertex), values, "Error reading vertex properties");
  });
}

void Graph::readEdgesXml(const TiXmlElement& element, Space& space) {
  readMembers(element, "Edges", "Error reading edges", [&](std::uint64_t id, const TiXmlElement& member) {
    Edge* edge = space.edgeFactory().find(id);
    if (edge == nullptr) throw std::runtime_error("Error reading edges");
    addEdge(edge);
    std::int32_t values = 0;
    if (!intAttribute(member, "PropertyCount", values)) throw std::runtime_error("Error reading edge properties");
    readXmlValues(member, *edgeProperties(edge), values, "Error reading edge properties");
  });
}

}  // namespace qk
