// Identifiers, records, sections and compaction of the element factories.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <sstream>
#include <thread>

#include "graph/ElementRecords.h"
#include "graph/XmlElement.h"
#include "tests/graph/GraphTestSupport.h"

namespace qk::test {
namespace {

// Takes any factory that has writeText. The text is compared whole, so it also fixes that no
// newline follows the last record.
template <class Factory>
std::string sectionText(Factory& factory) {
  std::ostringstream out;
  factory.writeText(out);
  return out.str();
}

// Stream printing turns off TinyXML's indentation and line breaks, so the expected text can be
// written as one unbroken run.
std::string xmlText(const TiXmlNode& node) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.Str();
}

TEST(Factories, IdentifiersRunInCreationOrderAcrossVerticesAndGraphs) {
  TestSpace s;
  EXPECT_EQ(s.vertex()->id(), 0u);
  Graph* g = s.graph();
  EXPECT_EQ(g->id(), 1u);
  EXPECT_EQ(s.vertex()->id(), 2u);
  // A graph is registered among the vertices too, which is why it took identifier 1 from their
  // sequence; edges count from 0 on their own.
  EXPECT_EQ(s.space->vertexFactory().registry()[1], g);
  EXPECT_EQ(s.space->vertexFactory().find(1), g);
  EXPECT_EQ(s.space->vertexFactory().find(3), nullptr);
  EXPECT_EQ(s.space->graphFactory().graphs().count(g), 1u);
  Vertex* v = s.space->vertexFactory().find(0);
  EXPECT_EQ(s.edge(v, v)->id(), 0u) << "any two vertices, the same one twice included";
  EXPECT_EQ(s.edge(v, g)->id(), 1u);
}

TEST(Factories, RecordsAndSections) {
  TestSpace s;
  Vertex* v = s.vertex();
  v->ownProperties()->at<Weight>(0).value = 7;
  v->ownProperties()->at<Z>(1).value = 12;
  // The graph takes identifier 1, so the next vertex gets 2 and the vertex section has three
  // records.
  s.graph();
  Vertex* w = s.vertex();
  Edge* e = s.edge(w, v);
  // A record is identifier, graph flag, value count, the values and "#": "0,0,2,7,12,#" is vertex
  // 0, not a graph, with the two values 7 and 12. The other two show the values an element starts
  // with.
  EXPECT_EQ(sectionText(s.space->vertexFactory()), "3\n0,0,2,7,12,#\n1,1,2,1,0,#\n2,0,2,1,0,#");
  // After the edge's identifier come its first and second vertex, 2 and 0 in the order given to
  // edge(), then one value.
  EXPECT_EQ(sectionText(s.space->edgeFactory()), "1\n0,2,0,1,1,#");
  (void)e;

  XmlElement vertices("VertexFactory");
  s.space->vertexFactory().writeXml(vertices);
  EXPECT_EQ(xmlText(vertices),
            "<VertexFactory Count=\"3\">"
            "<Vertex Id=\"0\" IsGraph=\"0\" PropertyCount=\"2\"><Weight>7</Weight><Z>12</Z></Vertex>"
            "<Vertex Id=\"1\" IsGraph=\"1\" PropertyCount=\"2\"><Weight>1</Weight><Z>0</Z></Vertex>"
            "<Vertex Id=\"2\" IsGraph=\"0\" PropertyCount=\"2\"><Weight>1</Weight><Z>0</Z></Vertex>"
            "</VertexFactory>");
  XmlElement edges("EdgeFactory");
  s.space->edgeFactory().writeXml(edges);
  EXPECT_EQ(xmlText(edges),
            "<EdgeFactory Count=\"1\">"
            "<Edge Id=\"0\" FirstVertexId=\"2\" SecondVertexId=\"0\" PropertyCount=\"1\"><Weight>1</Weight></Edge>"
            "</EdgeFactory>");
  EXPECT_EQ(xmlInt(2147483648u), INT_MIN) << "identifiers from 2^31 on come out negative";
}

TEST(Factories, EmptyRegistriesWriteZero) {
  TestSpace s;
  EXPECT_EQ(sectionText(s.space->vertexFactory()), "0");
  EXPECT_EQ(sectionText(s.space->edgeFactory()), "0");
  EXPECT_EQ(sectionText(s.space->graphFactory()), "0");
  XmlElement graphs("GraphFactory");
  s.space->graphFactory().writeXml(graphs);
  EXPECT_EQ(xmlText(graphs), "<GraphFactory Count=\"0\" />");
}

TEST(Factories, GraphSectionWritesEachBlock) {
  TestSpace s;
  Vertex* v = s.vertex();
  Graph* g = s.graph();
  g->addVertex(v);
  // One graph, with identifier 1 and one value; then its member count and the member vertex 0 with
  // its value 50 in this graph; the closing 0 counts the member edges.
  EXPECT_EQ(sectionText(s.space->graphFactory()), "1\n1,1,1,#\n1\n0,1,50,#\n0");
}

TEST(Factories, CompactionRenumbersTheSurvivorsDensely) {
  TestSpace s;
  std::vector<Vertex*> vertices;
  for (int i = 0; i < 5; ++i) vertices.push_back(s.vertex());
  VertexFactory& factory = s.space->vertexFactory();
  // There is one mark per element: its own identifier keeps it, the registry's size (here 5) drops
  // it. The second argument is the number of survivors, and the result is the number dropped.
  EXPECT_EQ(factory.compact({0, 1, 2, 3, 4}, 5), 0u);
  for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(vertices[i]->id(), i);

  // Three marks cannot cover five elements; the next call has five marks, but they keep three
  // elements while it announces four.
  EXPECT_THROW(factory.compact({0, 5, 2}, 3), std::invalid_argument);
  EXPECT_THROW(factory.compact({0, 5, 2, 5, 4}, 4), std::invalid_argument);
  EXPECT_EQ(factory.registry().size(), 5u) << "bad marks change nothing";

  // Elements 1 and 3 go. The survivors keep their order and close the gaps, so 2 becomes 1 and 4
  // becomes 2.
  EXPECT_EQ(factory.compact({0, 5, 2, 5, 4}, 3), 2u);
  ASSERT_EQ(factory.registry().size(), 3u);
  EXPECT_EQ(factory.registry()[0], vertices[0]);
  EXPECT_EQ(factory.registry()[1], vertices[2]);
  EXPECT_EQ(factory.registry()[2], vertices[4]);
  EXPECT_EQ(vertices[2]->id(), 1u);
  EXPECT_EQ(vertices[4]->id(), 2u);
  // Numbering goes on from the compacted size, not from the highest identifier given before.
  EXPECT_EQ(s.vertex()->id(), 3u);
}

TEST(Factories, EdgeCompactionAndClear) {
  TestSpace s;
  Vertex* v = s.vertex();
  Edge* e0 = s.edge(v, v);
  s.edge(v, v);
  Edge* e2 = s.edge(v, v);
  EdgeFactory& factory = s.space->edgeFactory();
  // The middle edge is dropped, 3 being the registry's size, so e2 moves from 2 to 1.
  EXPECT_EQ(factory.compact({0, 3, 2}, 2), 1u);
  EXPECT_EQ(e0->id(), 0u);
  EXPECT_EQ(e2->id(), 1u);
  factory.clear();
  EXPECT_EQ(sectionText(factory), "0");
  s.space->vertexFactory().clear();
  // Clearing the registry also restarts the numbering.
  EXPECT_EQ(s.vertex()->id(), 0u);
}

// Elements of a kind without properties (every edge of a disk graph, at both levels) all
// write an empty value list; a record with a value for them fails without changing what the
// other elements write, and removing, clearing and tearing down such elements stays clean.
TEST(Factories, ElementsOfAKindWithoutPropertiesStayEmptyThroughEveryChange) {
  TestSpace s;
  // This comes before the first edge is created, so the edges start without values.
  s.edgeFormal.clear();
  Vertex* v = s.vertex();
  Vertex* w = s.vertex();
  Graph* g = s.graph();
  Edge* kept = s.edge(v, w);
  Edge* removed = s.edge(w, v);
  g->addEdge(kept);
  g->addEdge(removed);
  std::istringstream field("5,#\n");
  // The call announces one value for a set that holds none.
  EXPECT_THROW(removed->ownProperties()->readValues(field, 1), std::logic_error);
  EXPECT_THROW(g->edgeProperties(kept)->readValues(field, 1), std::logic_error);
  // The edge leaves the graph before compaction drops it from the factory, so the graph no longer
  // lists it by then.
  g->removeEdge(removed);
  s.space->edgeFactory().compact({0, 2}, 1);
  EXPECT_EQ(sectionText(s.space->edgeFactory()), "1\n0,0,1,0,#");
  std::ostringstream member;
  g->edgeProperties(kept)->writeText(member);
  EXPECT_EQ(member.str(), "0,#");
  g->clear();
  s.space->edgeFactory().clear();
  EXPECT_EQ(sectionText(s.space->edgeFactory()), "0");
}

TEST(Factories, ConcurrentCreationGivesEveryIdentifierOnce) {
  TestSpace s;
  constexpr int perThread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&s] {
      for (int i = 0; i < perThread; ++i) {
        Vertex* v = s.vertex();
        // Both ends are the vertex this thread has just made, so no thread relies on another's
        // progress.
        s.edge(v, v);
      }
    });
  // Sections written while creation goes on are consistent pictures of their registries.
  std::ostringstream section;
  s.space->vertexFactory().writeText(section);
  XmlElement edgesXml("EdgeFactory");
  s.space->edgeFactory().writeXml(edgesXml);
  // The registries are read directly below, so creation must have ended by then.
  for (auto& thread : threads) thread.join();
  auto lines = sortedLines(section.str());
  // One line is the count itself, hence the minus one. If no vertex existed yet, the section is
  // "0" without a newline: find gives npos, substr returns the whole text, and 1 - 1 still agrees.
  EXPECT_EQ(std::to_string(lines.size() - 1), section.str().substr(0, section.str().find('\n')));
  int edgeElements = 0;
  for (const TiXmlElement* e = edgesXml.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) ++edgeElements;
  EXPECT_EQ(std::to_string(edgeElements), edgesXml.Attribute("Count"));
  auto& registry = s.space->vertexFactory().registry();
  ASSERT_EQ(registry.size(), 4u * perThread);
  // An identifier equal to its position at all 8000 places rules out both gaps and duplicates.
  for (std::size_t i = 0; i < registry.size(); ++i) EXPECT_EQ(registry[i]->id(), i);
  auto& edges = s.space->edgeFactory().registry();
  for (std::size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edges[i]->id(), i);
}

}  // namespace
}  // namespace qk::test
