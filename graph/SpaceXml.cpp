// The XML form of a space: the declaration, the "brelvox" processing instruction with the
// version, a comment and the root element "Space" holding the formal sets, the three
// factories and, with a view, the view's sets and the view.
#include <tinyxml.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/SpaceFiles.h"
#include "graph/SpaceLoadGuard.h"
#include "graph/XmlElement.h"
#include "graph/XmlFile.h"

namespace qk {
namespace {

// Written by saveXml and compared by spaceRoot, so a file loads only when its version text equals
// this one exactly.
constexpr const char* versionNumbers = "1.0.0";
// "?brelvox version='" before the version, "'?" after it.
constexpr std::size_t instructionHead = 18;
// With version 1.0.0 the node's text is 18 + 5 + 2 = 25 characters long, and spaceRoot compares
// the 5 that start at position 18.
constexpr std::size_t instructionTail = 2;

// Paired by position with the `sets` arrays in readSpace and saveXml; a change of order here must
// be made in both.
const char* const formalKeys[] = {"VertexFormalProperties", "EdgeFormalProperties", "GraphFormalProperties",
                                  "GraphVertexFormalProperties", "GraphEdgeFormalProperties"};

// A number attribute as the C library's atoi reads it; 0 when missing.
int number(const TiXmlElement& element, const char* name) {
  const char* text = element.Attribute(name);
  return text == nullptr ? 0 : std::atoi(text);
}

// The parent owns the new element and deletes it with itself, so the returned pointer is only for
// filling the element while the document lives.
XmlElement* addChild(TiXmlElement& parent, const char* name) {
  auto* child = new XmlElement(name);
  parent.LinkEndChild(child);
  return child;
}

// The instruction as TinyXML parses it: an unknown node.
void addVersionInstruction(TiXmlDocument& document) {
  // The text is parsed in a scratch document. InsertEndChild adds a copy of the node, which
  // therefore outlives `info`.
  std::string text = std::string("<?brelvox version='") + versionNumbers + "'?>";
  TiXmlDocument info("brelvoxinfo");
  info.Parse(text.c_str());
  if (info.FirstChild() != nullptr) document.InsertEndChild(*info.FirstChild());
}

struct RecordErrors {
  const char* missingRecord;
  const char* valueCount;
  const char* missingValue;
};

// The first "Count" child elements of a factory element: each must declare as many values
// as the formal set has; `create` makes the element and answers its own values, which
// then read the record's child elements in order.
void readRecords(const TiXmlElement& factory, const FormalProperties& formal, const RecordErrors& errors,
                 const std::function<ActualProperties*(const TiXmlElement&)>& create) {
  // A missing, zero or negative "Count" reads no record, and child elements beyond the count are
  // ignored.
  int count = number(factory, "Count");
  const TiXmlElement* record = factory.FirstChildElement();
  for (int i = 0; i < count; ++i, record = record->NextSiblingElement()) {
    if (record == nullptr) throw std::runtime_error(errors.missingRecord);
    const std::uint64_t n = formal.count();
    // The sign is tested before the cast, which would turn a negative number into a huge unsigned
    // one. The whole check precedes `create`, so a record with the wrong count makes no element.
    if (number(*record, "PropertyCount") < 0 || static_cast<std::uint64_t>(number(*record, "PropertyCount")) != n)
      throw std::runtime_error(errors.valueCount);
    ActualProperties* values = create(*record);
    const TiXmlElement* value = record->FirstChildElement();
    for (std::uint64_t j = 0; j < n; ++j, value = value->NextSiblingElement()) {
      if (value == nullptr) throw std::runtime_error(errors.missingValue);
      // Values are matched by position alone: the j-th child element fills the j-th property,
      // whatever the child is called. This is why the formal set must be complete before any
      // record is read.
      values->properties[static_cast<std::size_t>(j)]->readXml(*value);
    }
  }
}

// The vertex with the attribute's identifier, which must be one read before.
Vertex* endpoint(Space& space, const TiXmlElement& record, const char* name, const char* rangeText) {
  int id = number(record, name);
  const std::vector<Vertex*>& vertices = space.vertexFactory().registry();
  // The identifier serves as an index into the registry: with 3 vertices, 0 to 2 are accepted,
  // while 3 and -1 throw `rangeText`.
  if (id < 0 || static_cast<std::size_t>(id) >= vertices.size()) throw std::runtime_error(rangeText);
  return vertices[static_cast<std::size_t>(id)];
}

// Checks the declaration and the version instruction; answers the root element "Space".
const TiXmlElement& spaceRoot(const TiXmlDocument& document) {
  const TiXmlNode* declaration = document.FirstChild();
  if (declaration == nullptr || declaration->ToDeclaration() == nullptr)
    throw std::runtime_error("Incorrect file format");
  const TiXmlNode* instruction = declaration->NextSibling();
  if (instruction == nullptr || instruction->ToUnknown() == nullptr) throw std::runtime_error("Unknown version");
  const std::string& text = instruction->ValueStr();
  // The length is tested first because the subtraction below is unsigned: a text of 19 characters
  // would give 19 - 20 and wrap round to a huge count.
  if (text.size() < instructionHead + instructionTail ||
      text.compare(instructionHead, text.size() - instructionHead - instructionTail, versionNumbers) != 0)
    throw std::runtime_error("Incorrect version");
  // Other nodes may stand before the root, such as the comment that saveXml puts there; they are
  // passed over.
  for (const TiXmlNode* node = instruction->NextSibling(); node != nullptr; node = node->NextSibling())
    if (node->ToElement() != nullptr && node->ValueStr() == "Space") return *node->ToElement();
  throw std::runtime_error("<Space> tag cannot be found");
}

void readFormalSet(const TiXmlElement& root, const char* key, FormalProperties& set) {
  for (const TiXmlElement* element = root.FirstChildElement(key); element != nullptr;
       element = element->NextSiblingElement(key))
    set.readXml(*element);
}

// Every child element of the root with this name, in order.
void forEachChild(const TiXmlElement& root, const char* key, const std::function<void(const TiXmlElement&)>& read) {
  for (const TiXmlElement* element = root.FirstChildElement(key); element != nullptr;
       element = element->NextSiblingElement(key))
    read(*element);
}

// The order of the sections matters, not their order in the file. Formal sets come first because
// records are checked against their counts, vertices come before edges because endpoints are
// looked up among them, and graph contents come last because they belong to graphs created with
// the vertices.
void readSpace(Space& space, const TiXmlElement& root, SpaceView* view) {
  FormalProperties* const sets[] = {space.vertexFormalProperties(), space.edgeFormalProperties(),
                                    space.graphFormalProperties(), space.graphVertexFormalProperties(),
                                    space.graphEdgeFormalProperties()};
  for (std::size_t i = 0; i < 5; ++i) readFormalSet(root, formalKeys[i], *sets[i]);

  forEachChild(root, "VertexFactory", [&](const TiXmlElement& factory) {
    readRecords(factory, *space.vertexFormalProperties(),
                {"Missing vertex records", "Incorrect number of vertex properties", "Error reading vertex properties"},
                [&](const TiXmlElement& record) {
                  // A graph is created here as an empty entry among the vertices, with its own
                  // property values; its contents follow from the "GraphFactory" section, which
                  // finds it by "Id".
                  Vertex* vertex = number(record, "IsGraph") != 0 ? space.graphFactory().createGraph()
                                                                  : space.vertexFactory().createVertexUnlocked();
                  return vertex->ownProperties();
                });
  });
  forEachChild(root, "EdgeFactory", [&](const TiXmlElement& factory) {
    readRecords(factory, *space.edgeFormalProperties(),
                {"Missing edge records", "Incorrect number of edge properties", "Error reading edge properties"},
                [&](const TiXmlElement& record) {
                  // Both endpoints are resolved before the edge is created, so an identifier out
                  // of range leaves no half-connected edge.
                  Vertex* first = endpoint(space, record, "FirstVertexId", "First vertex Id out of range");
                  Vertex* second = endpoint(space, record, "SecondVertexId", "Second vertex Id out of range");
                  return space.edgeFactory().createEdgeUnlocked(first, second)->ownProperties();
                });
  });
  forEachChild(root, "GraphFactory", [&](const TiXmlElement& factory) {
    int count = number(factory, "Count");
    const TiXmlElement* element = factory.FirstChildElement();
    for (int i = 0; i < count; ++i, element = element->NextSiblingElement()) {
      if (element == nullptr) throw std::runtime_error("Missing graph records");
      int id = number(*element, "Id");
      // The cast gives null for an identifier that names a plain vertex, so that case ends in the
      // same error as a negative one.
      auto* graph = id < 0 ? nullptr : dynamic_cast<Graph*>(space.vertexFactory().find(static_cast<std::uint64_t>(id)));
      if (graph == nullptr) throw std::runtime_error("Incorrect graph Id");
      graph->readGraphXml(*element, space);
      requireForest(space, *graph);
    }
  });

  if (view == nullptr) return;
  readFormalSet(root, "VertexViewFormalProperties", view->vertexViewFormalProperties());
  readFormalSet(root, "EdgeViewFormalProperties", view->edgeViewFormalProperties());
  // The view's property indices depend on the two sets just read, and its graph is found through
  // the space, so both calls must come before readXml.
  view->bindProperties();
  view->setSpace(&space);
  view->readXml(root);
}

}  // namespace

// The whole document is built and printed in memory before the file is written, so an exception
// while the elements are filled leaves an existing file untouched.
void Space::saveXml(const std::string& path, SpaceView* view) {
  TiXmlDocument document;
  // The declaration must be the first node and the version instruction the second, since spaceRoot
  // looks for them in exactly these places.
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "no"));
  addVersionInstruction(document);
  document.LinkEndChild(new TiXmlComment(" Brelvox Kestrix graph space "));
  auto* root = new XmlElement("Space");
  document.LinkEndChild(root);
  FormalProperties* const sets[] = {vertexFormal_, edgeFormal_, graphFormal_, graphVertexFormal_,
                                    graphEdgeFormal_};
  for (std::size_t i = 0; i < 5; ++i) sets[i]->writeXml(*addChild(*root, formalKeys[i]));
  vertexFactory_.writeXml(*addChild(*root, "VertexFactory"));
  edgeFactory_.writeXml(*addChild(*root, "EdgeFactory"));
  graphFactory_.writeXml(*addChild(*root, "GraphFactory"));
  if (view != nullptr) {
    view->vertexViewFormalProperties().writeXml(*addChild(*root, "VertexViewFormalProperties"));
    view->edgeViewFormalProperties().writeXml(*addChild(*root, "EdgeViewFormalProperties"));
    view->writeXml(*addChild(*root, "GraphView"));
  }
  TiXmlPrinter printer;
  document.Accept(&printer);
  writeTextFile(path, path, [&](std::ostream& out) { out << printer.Str(); });
}

// The file is parsed and its header checked before the guard is made, so a wrong format or version
// is refused before the space is involved. The guard is committed only after readSpace has
// returned; any exception before that leaves it uncommitted. `root` points into `document`, which
// must stay alive until then.
void Space::loadXml(const std::string& path, SpaceView* view) {
  try {
    TiXmlDocument document;
    readXmlFile(path, document);
    const TiXmlElement& root = spaceRoot(document);
    SpaceLoadGuard guard(*this, view);
    readSpace(*this, root, view);
    guard.commit();
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, so that running out of memory reaches the
    // caller with its own type and not as a std::runtime_error.
    throw;
  } catch (const std::exception& fault) {
    throw std::runtime_error("Error loading xml file " + path + ". " + fault.what());
  } catch (...) {
    throw std::runtime_error("Unknown error loading xml file " + path);
  }
}

}  // namespace qk
