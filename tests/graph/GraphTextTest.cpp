// The text block and XML element of a graph: exact forms, round trips into a fresh space,
// and the readers' errors.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <sstream>

#include "graph/XmlElement.h"
#include "tests/graph/ChunkingScope.h"
#include "tests/graph/GraphTestSupport.h"

namespace qk::test {
namespace {

// Vertex 0, graph 1, vertex 2, vertex 3; edges 0: 0->2, 1: 2->3, 2: 3->3. The graph holds
// everything with distinct values.
struct Stored : TestSpace {
  Stored() {
    Vertex* v0 = vertex();
    g = graph();
    Vertex* v2 = vertex();
    Vertex* v3 = vertex();
    g->graphProperties()->at<Weight>(0).value = 5;
    for (Edge* e : {edge(v0, v2), edge(v2, v3), edge(v3, v3)}) g->addEdge(e);
    for (auto* v : {v0, v2, v3}) g->vertexProperties(v)->at<X>(0).value = 10 * static_cast<int>(v->id());
    g->updateIncidenceLists(true);
  }
  Graph* g;
};

std::string blockOf(const Graph& g) {
  std::ostringstream out;
  g.writeGraphText(out);
  return out.str();
}

// Members, their values and lists as sorted text lines.
std::vector<std::string> describe(Graph& g) {
  std::string text;
  for (const auto& member : g.vertexMap())
    text += "v" + std::to_string(member.first->id()) + " x" +
            std::to_string(member.second.properties->at<X>(0).value) + " [" +
            idsOf(member.second.incidentEdges) + "]\n";
  for (const auto& member : g.edgeMap()) text += "e" + std::to_string(member.first->id()) + "\n";
  text += "w" + std::to_string(g.graphProperties()->at<Weight>(0).value) + "\n";
  return sortedLines(text);
}

// A space with the same elements as Stored's, and its graph still empty.
struct Fresh : TestSpace {
  Fresh() {
    Vertex* v0 = vertex();
    g = graph();
    Vertex* v2 = vertex();
    Vertex* v3 = vertex();
    edge(v0, v2), edge(v2, v3), edge(v3, v3);
  }
  Graph* g;
};

TEST(GraphText, BlockHoldsMembersOneRecordPerLine) {
  Stored s;
  std::string block = blockOf(*s.g);
  EXPECT_EQ(block.substr(0, block.find('\n')), "1,1,5,#");
  EXPECT_EQ(block.back(), '#') << "no line end after the last record";
  EXPECT_EQ(sortedLines(block), sortedLines("1,1,5,#\n3\n0,1,0,#\n2,1,20,#\n3,1,30,#\n3\n0,0,#\n1,0,#\n2,0,#"));
}

TEST(GraphText, EmptyGraphWritesItsFirstLineAndTwoZeros) {
  TestSpace s;
  s.graphFormal.clear();
  Graph* g = s.graph();
  EXPECT_EQ(blockOf(*g), "0,0,#\n0\n0");
  Fresh fresh;
  std::istringstream line("0,#\n0\n0");
  fresh.g->readGraphText(line, *fresh.space);
  EXPECT_EQ(fresh.g->order(), 0u);
}

class GraphTextRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(GraphTextRoundTrip, FreshSpaceGetsEqualMembersValuesAndLists) {
  Stored s;
  std::string block = blockOf(*s.g);
  std::string lineEnd = GetParam();
  std::string converted;
  for (char c : block) converted += c == '\n' ? lineEnd : std::string(1, c);
  Fresh fresh;
  std::istringstream in(converted + lineEnd);
  std::string head;
  std::getline(in, head, ',');  // the space's reader consumes "<id>,"
  EXPECT_EQ(head, "1");
  fresh.g->readGraphText(in, *fresh.space);
  EXPECT_FALSE(fresh.g->incidenceDirty());
  EXPECT_EQ(describe(*fresh.g), describe(*s.g));
}

INSTANTIATE_TEST_SUITE_P(Graph, GraphTextRoundTrip, ::testing::Values("\n", "\r\n"),
                         [](const auto& info) { return std::string(info.index == 0 ? "LF" : "CRLF"); });

std::string readError(const std::string& body) {
  Fresh fresh;
  std::istringstream in(body);
  try {
    fresh.g->readGraphText(in, *fresh.space);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

TEST(GraphText, MalformedBlocksGiveTheFieldsErrors) {
  EXPECT_EQ(readError("1,5,#\n1\n4,1,1,#\n0\n"), "Failed to read graph vertex Id") << "beyond the registry";
  EXPECT_EQ(readError("1,5,#\n1\n18446744073709551616,1,1,#\n0\n"), "Failed to read graph vertex Id");
  EXPECT_EQ(readError("1,5,#\n1\n0,1,1,#\n1\n3,0,#\n"), "Failed to read graph edge Id");
  EXPECT_EQ(readError("x,5,#\n0\n0\n"), "Failed to read graph property count");
  EXPECT_EQ(readError("1,5,#\n1x\n"), "Failed to read graph vertex count");
  EXPECT_EQ(readError("1,5,#\n0\n\n"), "Failed to read graph edge count");
  EXPECT_EQ(readError("1,5,#\n1\n0,,#\n0\n"), "Failed to read graph vertex property count");
  EXPECT_EQ(readError("1,5,#\n1\n0,2,1,2,#\n0\n"), "Property does not exist");
  EXPECT_EQ(readError("1,5,#\n0\n1\n0,x,#\n"), "Failed to read graph edge property count");
  EXPECT_EQ(readError("1,5,x\n"), "Failed to read \"#\" from input stream");
  EXPECT_EQ(readError("1,5,#\n1\n0,0,#\n0"), "no error");
}

// A damaged count makes room for no more members than the space has elements (it once
// made room for 2^24 of each from a few bytes).
TEST(GraphText, MemberCountsBeyondTheRegistryReserveNoMore) {
  for (const char* body : {"0,#\n16777216\n", "0,#\n0\n16777216\n"}) {
    Fresh fresh;
    std::istringstream in(body);
    EXPECT_THROW(fresh.g->readGraphText(in, *fresh.space), std::runtime_error) << body;
    EXPECT_LT(fresh.g->vertexMap().bucket_count(), 64u) << body;
    EXPECT_LT(fresh.g->edgeMap().bucket_count(), 64u) << body;
  }
}

TEST(GraphText, MembersReadBeforeAnErrorStay) {
  Fresh fresh;
  std::istringstream in("0,#\n2\n0,1,7,#\n9,0,#\n");
  EXPECT_THROW(fresh.g->readGraphText(in, *fresh.space), std::runtime_error);
  EXPECT_EQ(fresh.g->order(), 1u);
  EXPECT_EQ(fresh.g->vertexProperties(fresh.space->vertexFactory().find(0))->at<X>(0).value, 7);
}

// Each member's list, as sorted "v<id> [<edge ids>]" lines.
std::vector<std::string> listsOf(Graph& g) {
  std::string text;
  for (const auto& member : g.vertexMap())
    text += "v" + std::to_string(member.first->id()) + " [" + idsOf(member.second.incidentEdges) + "]\n";
  return sortedLines(text);
}

// The reader builds the lists while it adds the edges; they must equal a full rebuild's over
// the edges that became members, whatever the order of the edge lines, a repeated line, ends
// missing from the vertex lines (also between edges whose ends are there), an edge section
// that fails half way, or edges already there; read on one thread and split between three.
TEST(GraphText, ListsReadEqualARebuildOfTheMemberEdges) {
  struct Case {
    const char* body;
    std::vector<std::uint64_t> edgesBefore;
    std::vector<std::uint64_t> members;
    bool fails;
  };
  const Case cases[] = {
      {"1,5,#\n0\n3\n2,0,#\n1,0,#\n0,0,#", {}, {0, 1, 2}, false},
      {"1,5,#\n1\n3,1,4,#\n4\n2,0,#\n2,0,#\n1,0,#\n0,0,#", {}, {0, 1, 2}, false},
      {"1,5,#\n0\n3\n2,0,#\n1,0,#\n9,0,#", {}, {1, 2}, true},
      {"1,5,#\n0\n1\n0,0,#", {2}, {0, 2}, false},
      {"1,5,#\n2\n2,0,#\n3,0,#\n3\n1,0,#\n0,0,#\n2,0,#", {}, {0, 1, 2}, false},
  };
  for (const RecordChunking& reading : {recordChunking, RecordChunking{64, 0, 3}}) {
    for (const Case& c : cases) {
      const ChunkingScope scope(reading);
      Fresh fresh, expected;
      for (std::uint64_t id : c.edgesBefore) fresh.g->addEdge(fresh.space->edgeFactory().find(id));
      for (std::uint64_t id : c.members) expected.g->addEdge(expected.space->edgeFactory().find(id));
      expected.g->updateIncidenceLists(true);
      std::istringstream in(c.body);
      if (c.fails) {
        EXPECT_THROW(fresh.g->readGraphText(in, *fresh.space), std::runtime_error) << c.body;
        EXPECT_TRUE(fresh.g->incidenceDirty()) << c.body;
        fresh.g->updateIncidenceLists(true);
      } else {
        fresh.g->readGraphText(in, *fresh.space);
      }
      // Read without a fault, each list got room for exactly its edges.
      if (!c.fails) {
        for (const auto& member : fresh.g->vertexMap())
          EXPECT_EQ(member.second.incidentEdges.capacity(),
                    std::max<std::size_t>(member.second.incidentEdges.size(), 1))
              << c.body << ", v" << member.first->id();
      }
      EXPECT_FALSE(fresh.g->incidenceDirty()) << c.body;
      EXPECT_EQ(listsOf(*fresh.g), listsOf(*expected.g)) << c.body << ", " << reading.threads << " threads";
    }
  }
}

// "<id>,1,<10 * id>,#\n" for each identifier in [first, last), or "<id>,0,#\n" without a value.
std::string memberLines(int first, int last, bool withValue) {
  std::string lines;
  for (int id = first; id < last; ++id)
    lines += std::to_string(id) + (withValue ? ",1," + std::to_string(10 * id) + ",#\n" : ",0,#\n");
  return lines;
}

// A plain graph reads its member lines in batches. Over more lines than a batch holds, a
// repeated line (read into the member's set, the last values winning, whether its first
// line's batch was inserted yet or not) and a fault late in a section (the members before
// it and the faulty line's own stay) must end as reading the lines one by one does.
TEST(GraphText, ManyMemberLinesEndAsReadOneByOne) {
  constexpr int unset = -1;
  struct Case {
    const char* name;
    std::string body;
    bool fails;
    std::uint64_t order, edgeCount;
    std::vector<std::pair<std::uint64_t, int>> values;  // vertex id, its X (unset: the default)
  };
  const Case cases[] = {
      {"repeats", "0,#\n43\n" + memberLines(0, 40, true) + "3,1,777,#\n35,1,888,#\n35,1,999,#\n36\n" +
                      memberLines(0, 35, false) + "5,0,#\n",
       false, 40, 35, {{3, 777}, {35, 999}, {34, 340}, {0, 0}}},
      {"vertex fault", "0,#\n40\n" + memberLines(0, 37, true) + "37,1,x,#\n" + memberLines(38, 40, true) + "0\n",
       true, 38, 0, {{36, 360}, {37, unset}}},
      {"edge fault", "0,#\n0\n40\n" + memberLines(0, 36, false) + "99,0,#\n", true, 37, 36, {{36, unset}}},
  };
  for (const Case& c : cases) {
    TestSpace t;
    std::vector<Vertex*> v;
    for (int i = 0; i < 50; ++i) v.push_back(t.vertex());
    Graph* g = t.graph();
    for (int i = 0; i + 1 < 50; ++i) t.edge(v[i], v[i + 1]);
    std::istringstream in(c.body);
    if (c.fails)
      EXPECT_THROW(g->readGraphText(in, *t.space), std::runtime_error) << c.name;
    else
      EXPECT_NO_THROW(g->readGraphText(in, *t.space)) << c.name;
    EXPECT_EQ(g->order(), c.order) << c.name;
    EXPECT_EQ(g->edgeCount(), c.edgeCount) << c.name;
    const int defaultValue = ActualProperties(t.graphVertexFormal).at<X>(0).value;
    for (const auto& [id, value] : c.values)
      EXPECT_EQ(g->vertexProperties(v[id])->at<X>(0).value, value == unset ? defaultValue : value)
          << c.name << " v" << id;
    g->updateIncidenceLists(true);
    std::vector<std::string> lists = listsOf(*g);
    g->markIncidenceDirty();
    g->updateIncidenceLists(true);
    EXPECT_EQ(lists, listsOf(*g)) << c.name;
  }
}

TEST(GraphXml, ElementRoundTripsIntoAFreshSpace) {
  Stored s;
  TiXmlDocument document;
  s.g->writeGraphXml(document);
  const TiXmlElement* graph = document.FirstChildElement("Graph");
  ASSERT_NE(graph, nullptr);
  EXPECT_STREQ(graph->Attribute("Id"), "1");
  EXPECT_STREQ(graph->Attribute("IsGraph"), "1");
  EXPECT_STREQ(graph->FirstChildElement()->Value(), "Weight");
  EXPECT_STREQ(graph->FirstChildElement()->NextSiblingElement()->Value(), "Vertices");
  EXPECT_STREQ(graph->FirstChildElement("Vertices")->Attribute("Count"), "3");
  EXPECT_STREQ(graph->FirstChildElement("Edges")->Attribute("Count"), "3");

  TiXmlPrinter printer;
  document.Accept(&printer);
  TiXmlDocument reread;
  reread.Parse(printer.CStr());
  Fresh fresh;
  fresh.g->readGraphXml(*reread.FirstChildElement("Graph"), *fresh.space);
  EXPECT_EQ(describe(*fresh.g), describe(*s.g));
}

std::string readXmlError(const char* xml, Fresh& fresh) {
  TiXmlDocument document;
  document.Parse(xml);
  try {
    fresh.g->readGraphXml(*document.FirstChildElement("Graph"), *fresh.space);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

TEST(GraphXml, MalformedElementsGiveTheirErrors) {
  Fresh fresh;
  EXPECT_EQ(readXmlError("<Graph><Vertices Count=\"3\"><Vertex Id=\"0\"/><Vertex Id=\"2\"/></Vertices></Graph>",
                         fresh),
            "Error reading vertices");
  EXPECT_EQ(fresh.g->order(), 2u) << "the children it has were read";
  Fresh other;
  EXPECT_EQ(readXmlError("<Graph><Vertices Count=\"1\"><Vertex Id=\"-2147483648\"/></Vertices></Graph>", other),
            "Error reading vertices");
  EXPECT_EQ(readXmlError("<Graph><Vertices Count=\"1\"><Vertex Id=\"4\"/></Vertices></Graph>", other),
            "Error reading vertices");
  EXPECT_EQ(readXmlError("<Graph><Edges Count=\"1\"><Edge Id=\"3\"/></Edges></Graph>", other),
            "Error reading edges");
  EXPECT_EQ(readXmlError("<Graph><Vertices Count=\"1\"><Vertex Id=\"0\" PropertyCount=\"1\"/></Vertices></Graph>",
                         other),
            "Error reading vertex properties");
  EXPECT_EQ(readXmlError("<Graph><Edges Count=\"1\"><Edge Id=\"0\" PropertyCount=\"1\"/></Edges></Graph>", other),
            "Property does not exist");
  EXPECT_EQ(readXmlError("<Graph PropertyCount=\"2\"><Weight>3</Weight><Other/></Graph>", other),
            "Property does not exist");
  EXPECT_EQ(other.g->order(), 2u);
  EXPECT_EQ(other.g->graphProperties()->at<Weight>(0).value, 3);
}

}  // namespace
}  // namespace qk::test
