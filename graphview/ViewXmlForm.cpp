// The XML form of a graph view.
#include <tinyxml.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/PropertyText.h"
#include "graph/XmlElement.h"
#include "graphview/EdgeViewFactory.h"
#include "graphview/GraphView.h"
#include "graphview/ViewXmlForm.h"
#include "graphview/VertexViewFactory.h"

namespace qk {

namespace {

// A signed 32-bit attribute; 0 when missing; a malformed one throws.
std::int32_t intAttribute(const TiXmlElement& element, const char* name) {
  const char* text = element.Attribute(name);
  std::int32_t value = 0;
  if (text != nullptr && !parseInt32(text, value))
    throw std::runtime_error(std::string("Malformed attribute \"") + name + "\" in GraphView");
  return value;
}

// The low 32 bits as a signed number, as the XML forms store identifiers and counts.
int xmlInt(std::uint64_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

// LinkEndChild takes over the node itself, not a copy: the parent deletes it, and the returned
// pointer is only for filling it in while the parent lives.
TiXmlElement* addChild(TiXmlElement& parent, const char* name) {
  auto* child = new XmlElement(name);
  parent.LinkEndChild(child);
  return child;
}

void writeColor(TiXmlElement& element, const char* prefix, RgbColor color) {
  const std::string name(prefix);
  element.SetAttribute(name + "R", color.red);
  element.SetAttribute(name + "G", color.green);
  element.SetAttribute(name + "B", color.blue);
}

RgbColor readColor(const TiXmlElement& element, const char* prefix) {
  const std::string name(prefix);
  // A missing channel reads as 0, so a colour without attributes is black. The cast keeps the low
  // 8 bits: 300 becomes 44 and -1 becomes 255.
  return {static_cast<std::uint8_t>(intAttribute(element, (name + "R").c_str())),
          static_cast<std::uint8_t>(intAttribute(element, (name + "G").c_str())),
          static_cast<std::uint8_t>(intAttribute(element, (name + "B").c_str()))};
}

void readValues(const TiXmlElement& element, ActualProperties& values, const char* missing) {
  const TiXmlElement* list = element.FirstChildElement("Properties");
  const std::int32_t count = list != nullptr ? intAttribute(*list, "PropertyCount") : 0;
  // An element without "Properties" counts as 0 values, which passes only when none are expected.
  // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
  if (count < 0 || static_cast<std::uint64_t>(count) != values.count())
    throw std::runtime_error("Incorrect number of properties");
  const TiXmlElement* child = list != nullptr ? list->FirstChildElement() : nullptr;
  // Values and child elements are paired by position, whatever the children are called, so their
  // order must be the one they were written in. PropertyCount was only a claim: with 2 announced
  // and one child present, the second round throws. Children beyond the last value are ignored.
  for (const PropertyRef value : values.properties) {
    if (child == nullptr) throw std::runtime_error(missing);
    value->readXml(*child);
    child = child->NextSiblingElement();
  }
}

// The vertex view of a "View" element: the five own classes; null for any other.
VertexView* readVertexView(const TiXmlElement* view) {
  if (view == nullptr) return nullptr;
  const std::int32_t classId = intAttribute(*view, "ClassId");
  // The test is a range, so it relies on the own classes having consecutive identifiers; a class
  // numbered outside the two bounds is read as null until they are moved.
  if (classId < squareDotViewClass || classId > iconViewClass) return nullptr;
  return VertexViewFactory::instance()->readViewXml(*view);
}

EdgeView* readEdgeView(const TiXmlElement* view) {
  // A missing ClassId reads as 0 and so gives null, as an absent element does.
  if (view == nullptr || intAttribute(*view, "ClassId") != 1) return nullptr;
  return EdgeViewFactory::instance()->readViewXml(*view);
}

// A negative identifier names nothing.
std::uint64_t idToRead(std::int32_t id) {
  // Every negative identifier becomes the same largest value: -7 gives 18446744073709551615, not a
  // number that depends on the 7.
  return id < 0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(id);
}

// A null previous means the start of the list, so a caller must stop at the first null result:
// passing it back in would begin again at the first child.
const TiXmlElement* nextNamed(const TiXmlElement* list, const TiXmlElement* previous, const char* name) {
  if (list == nullptr) return nullptr;
  return previous == nullptr ? list->FirstChildElement(name) : previous->NextSiblingElement(name);
}

}  // namespace

void ViewXmlForm::write(TiXmlElement& element) {
  if (view_.graph_ == nullptr) throw std::logic_error("qk::GraphView error: no graph to write");
  element.SetAttribute("GraphId", xmlInt(view_.graph_->id()));
  writeColor(element, "PenColor", view_.penColor);
  writeColor(element, "BackgroundColor", view_.backgroundColor);
  // The element is added even when there is no default view; it then stays empty.
  TiXmlElement* defaultVertex = addChild(element, "DefaultVertexView");
  if (view_.defaultVertexView_ != nullptr) view_.defaultVertexView_->writeXml(*defaultVertex);
  TiXmlElement* defaultEdge = addChild(element, "DefaultEdgeView");
  if (view_.defaultEdgeView_ != nullptr) view_.defaultEdgeView_->writeXml(*defaultEdge);
  for (bool vertices : {true, false}) {
    const EntryList& entries = vertices ? view_.drawSequence_ : view_.edgeSequence_;
    TiXmlElement* list = addChild(element, vertices ? "VertexSequence" : "Edges");
    list->SetAttribute("Count", xmlInt(entries.size()));
    // The drawing order is stored only as the order of the "Vertex" elements, with no index beside
    // it, so the children must be added in sequence order.
    for (const ViewEntry* entry : entries) {
      TiXmlElement* child = addChild(*list, vertices ? "Vertex" : "Edge");
      child->SetAttribute("Id", xmlInt(vertices ? entry->vertex()->id() : entry->edge()->id()));
      entry->properties->writeXml(*addChild(*child, "Properties"));
      TiXmlElement* view = addChild(*child, "View");
      if (vertices)
        entry->vertexView()->writeXml(*view);
      else
        entry->edgeView()->writeXml(*view);
    }
  }
}

void ViewXmlForm::read(const TiXmlElement& root) {
  try {
    // The graph the view was on goes with the space's old content: a file without a view
    // element leaves the view on no graph.
    view_.setGraph(nullptr);
    // Every "GraphView" element is read into this one view, and each reading starts by taking it
    // off its graph, so with several elements the last one stays.
    for (const TiXmlElement* view = root.FirstChildElement("GraphView"); view != nullptr;
         view = view->NextSiblingElement("GraphView"))
      readView(*view);
  } catch (...) {
    // As the text reader: never left pointing into a graph a failed load drops.
    view_.setGraph(nullptr);
    throw;
  }
}

void ViewXmlForm::readView(const TiXmlElement& element) {
  view_.setGraph(nullptr);
  Graph* stored = view_.findStoredGraph(intAttribute(element, "GraphId"));
  // Unlike the text form, which goes on with an empty view, an unknown graph is a failure here. A
  // missing GraphId is looked up as 0.
  if (stored == nullptr) throw std::runtime_error("Incorrect GraphId found file reading GraphView from xml file");
  view_.setGraph(stored);
  view_.penColor = readColor(element, "PenColor");
  view_.backgroundColor = readColor(element, "BackgroundColor");
  // The default's element carries the ClassId itself, while a vertex or an edge has it on a "View"
  // child. When the element is absent or its class is not read, no default is set here.
  if (const TiXmlElement* child = element.FirstChildElement("DefaultVertexView"))
    if (VertexView* view = readVertexView(child)) view_.setDefaultVertexView(view);
  if (const TiXmlElement* child = element.FirstChildElement("DefaultEdgeView"))
    if (EdgeView* view = readEdgeView(child)) view_.setDefaultEdgeView(view);
  view_.ensureDefaultViews();
  EntryList sequence;
  readVertices(element, sequence);
  readEdges(element);
  // Comes last, after vertices and edges are both filled in, and gets the vertices in file order
  // as the drawing order.
  view_.finishRead(sequence);
}

void ViewXmlForm::readVertices(const TiXmlElement& element, EntryList& sequence) {
  const TiXmlElement* list = element.FirstChildElement("VertexSequence");
  const std::int32_t count = list != nullptr ? intAttribute(*list, "Count") : 0;
  // Widened with its sign, a Count of -1 reaches the check as 18446744073709551615 instead of
  // passing for an empty list.
  view_.checkVertexCount(static_cast<std::uint64_t>(static_cast<std::int64_t>(count)));
  std::unordered_set<const ViewEntry*> seen;
  const TiXmlElement* child = nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    child = nextNamed(list, child, "Vertex");
    // Fewer "Vertex" elements than Count is a failure, while those beyond Count are not read.
    if (child == nullptr) throw std::runtime_error("Error reading vertices");
    const std::int32_t id = intAttribute(*child, "Id");
    ViewEntry& entry = view_.entryToRead(idToRead(id));
    // The set holds entry addresses, so two elements that lead to the same entry are caught before
    // it enters the sequence a second time.
    if (!seen.insert(&entry).second) throw std::runtime_error("Vertex named twice in the view");
    sequence.push_back(&entry);
    readValues(*child, *entry.properties, "Error reading vertex properties");
    // Without a "View" child, or with a class that is not read, null is stored for the entry.
    view_.storeVertexView(entry, readVertexView(child->FirstChildElement("View")));
  }
}

// Works as readVertices does, but builds no sequence, since the edges' order is not passed to
// finishRead. A missing "Edges" element, or a Count of 0 or less, reads no edge.
void ViewXmlForm::readEdges(const TiXmlElement& element) {
  const TiXmlElement* list = element.FirstChildElement("Edges");
  const std::int32_t count = list != nullptr ? intAttribute(*list, "Count") : 0;
  std::unordered_set<const ViewEntry*> seen;
  const TiXmlElement* child = nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    child = nextNamed(list, child, "Edge");
    if (child == nullptr) throw std::runtime_error("Error reading edges");
    const std::int32_t id = intAttribute(*child, "Id");
    ViewEntry& entry = view_.edgeEntryToRead(idToRead(id));
    if (!seen.insert(&entry).second) throw std::runtime_error("Edge named twice in the view");
    readValues(*child, *entry.properties, "Error reading edge properties");
    view_.storeEdgeView(entry, readEdgeView(child->FirstChildElement("View")));
  }
}

}  // namespace qk
