// Components, forests, roots, ancestor paths, spanning trees, and what destroying the
// graph-owned subgraphs leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "graph/FindRoots.h"
#include "graph/RecordChunks.h"
#include "graph/Subgraph.h"
#include "tests/graph/FolderGraphSupport.h"

namespace qk::test {
namespace {

// Two trees: v0 -> v1, v0 -> v2, v1 -> v3 and v4 -> v5.
void twoTrees(FolderGraph& f) { f.build(6, {{0, 1}, {0, 2}, {1, 3}, {4, 5}}); }

// The member vertices in vertex-map order, those of `wanted` only.
std::vector<Vertex*> inMapOrder(const Graph& graph, const std::vector<Vertex*>& wanted) {
  std::vector<Vertex*> ordered;
  for (const auto& member : graph.vertexMap())
    if (std::find(wanted.begin(), wanted.end(), member.first) != wanted.end()) ordered.push_back(member.first);
  return ordered;
}

TEST(Components, TwoTreesGiveTwoComponentsHoldingTheirVerticesAndEdges) {
  FolderGraph f;
  twoTrees(f);
  f.vertices(1);
  f.graph->addVertex(f.v[6]);
  std::vector<Component*>& components = f.graph->components();
  ASSERT_EQ(components.size(), 3u);
  std::multiset<std::uint64_t> orders, edgeCounts;
  for (Component* component : components) {
    orders.insert(component->order());
    edgeCounts.insert(component->edgeCount());
    EXPECT_EQ(component->parent(), f.graph);
  }
  EXPECT_EQ(orders, (std::multiset<std::uint64_t>{1, 2, 4}));
  EXPECT_EQ(edgeCounts, (std::multiset<std::uint64_t>{0, 1, 3}));
  EXPECT_EQ(&f.graph->components(), &components);
  EXPECT_EQ(f.graph->components().size(), 3u) << "cached";
  f.link(3, 4);
  EXPECT_EQ(f.graph->components().size(), 2u) << "a change drops the cache";
  EXPECT_TRUE(f.graph->isForest());
}

TEST(Components, WithoutATraversalFlagThereAreNoneAndNoForest) {
  FolderGraph f(Flag::None);
  twoTrees(f);
  EXPECT_TRUE(f.graph->components().empty());
  EXPECT_FALSE(f.graph->isForest()) << "failed discovery is no forest";
}

struct ForestCase {
  const char* name;
  int vertexCount;
  std::vector<std::pair<int, int>> edges;
  bool forest;
};

class Forests : public ::testing::TestWithParam<ForestCase> {};

TEST_P(Forests, IsForest) {
  FolderGraph f;
  f.build(GetParam().vertexCount, GetParam().edges);
  for (int i = 0; i < GetParam().vertexCount; ++i) f.graph->addVertex(f.v[i]);
  EXPECT_EQ(f.graph->isForest(), GetParam().forest);
}

// The same answers when the members' identifiers lie far apart (other vertices between
// them), where the check cannot index the members by identifier.
TEST_P(Forests, IsForestWithIdentifiersFarApart) {
  FolderGraph f;
  for (int i = 0; i < GetParam().vertexCount; ++i) {
    f.vertices(1);
    for (int unused = 0; unused < 3000; ++unused) f.space->vertexFactory().createVertex();
  }
  for (const auto& edge : GetParam().edges) f.link(edge.first, edge.second);
  for (int i = 0; i < GetParam().vertexCount; ++i) f.graph->addVertex(f.v[i]);
  EXPECT_EQ(f.graph->isForest(), GetParam().forest);
}

// The same answers for the graph as loaded from its text, where the reader finds them as it
// counts the edges' ends; a member added after the load is checked afresh.
TEST_P(Forests, IsForestAfterALoad) {
  FolderGraph f;
  f.build(GetParam().vertexCount, GetParam().edges);
  for (int i = 0; i < GetParam().vertexCount; ++i) f.graph->addVertex(f.v[i]);
  std::stringstream text;
  f.space->writeText(text);
  // Read on one thread, and with every section split between three (the edges' ends then
  // counted by three threads, each for its share of the vertices).
  const RecordChunking kept = recordChunking;
  for (const RecordChunking& reading : {kept, RecordChunking{64, 0, 3}}) {
    SCOPED_TRACE(reading.threads);
    recordChunking = reading;
    FolderGraph loaded;
    std::istringstream in(text.str());
    loaded.space->readText(in);
    recordChunking = kept;
    auto* graph = dynamic_cast<Graph*>(loaded.space->vertexFactory().find(f.graph->id()));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->order(), static_cast<std::uint64_t>(GetParam().vertexCount));
    EXPECT_EQ(graph->isForest(), GetParam().forest);
    if (GetParam().vertexCount < 2) continue;
    // A second parent for the last vertex: never a forest.
    Vertex* last = loaded.space->vertexFactory().find(f.v.back()->id());
    Vertex* first = loaded.space->vertexFactory().find(f.v.front()->id());
    graph->addEdge(loaded.space->edgeFactory().createEdge(first, last));
    graph->addEdge(loaded.space->edgeFactory().createEdge(first, last));
    EXPECT_FALSE(graph->isForest());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Graph, Forests,
    ::testing::Values(ForestCase{"TwoTrees", 6, {{0, 1}, {0, 2}, {1, 3}, {4, 5}}, true},
                      ForestCase{"IsolatedVertex", 1, {}, true},
                      ForestCase{"Empty", 0, {}, false},
                      ForestCase{"SecondParent", 6, {{0, 1}, {0, 2}, {1, 3}, {4, 5}, {2, 3}}, false},
                      ForestCase{"TwoRootsOneComponent", 3, {{0, 2}, {1, 2}}, false},
                      ForestCase{"Cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, false},
                      ForestCase{"CycleBesideATree", 5, {{0, 1}, {2, 3}, {3, 4}, {4, 2}}, false},
                      ForestCase{"SelfLoop", 2, {{0, 1}, {1, 1}}, false},
                      ForestCase{"ParallelEdges", 2, {{0, 1}, {0, 1}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindRoots, TwoTreesAndAnIsolatedVertex) {
  FolderGraph f;
  twoTrees(f);
  f.vertices(1);
  f.graph->addVertex(f.v[6]);
  std::vector<Vertex*> roots;
  EXPECT_TRUE(findRoots(f.graph, roots));
  std::vector<Vertex*> expected = inMapOrder(*f.graph, {f.v[0], f.v[4]});
  expected.push_back(f.v[6]);
  EXPECT_EQ(f.names(roots), f.names(expected));

  std::vector<Vertex*> given{f.v[3]};
  EXPECT_TRUE(findRoots(f.graph, given));
  EXPECT_EQ(f.names(given), "v3") << "a non-empty vector is left alone";
}

// With the map's slots shared between three threads, the same roots in the same order.
TEST(FindRoots, TheSameWithTheMapSplitBetweenThreads) {
  // Trees of one to four vertices, a component with two vertices without in-edges, and
  // isolated vertices among them.
  FolderGraph f;
  std::vector<std::pair<int, int>> edges;
  int next = 0;
  for (int tree = 0; tree < 30; ++tree) {
    const int size = tree % 5;
    for (int i = 1; i < size; ++i) edges.emplace_back(next, next + i);
    next += std::max(size, 1);
  }
  edges.emplace_back(next, next + 2);
  edges.emplace_back(next + 1, next + 2);
  f.build(next + 3, edges);
  for (Vertex* vertex : f.v) f.graph->addVertex(vertex);
  std::vector<Vertex*> serial;
  findRoots(f.graph, serial);
  const RecordChunking kept = recordChunking;
  recordChunking = RecordChunking{64, 0, 3};
  std::vector<Vertex*> shared;
  findRoots(f.graph, shared);
  recordChunking = kept;
  EXPECT_EQ(f.names(shared), f.names(serial));
  EXPECT_EQ(serial.size(), 30u + 1u);
}

TEST(FindRoots, OneRootPerComponentTheFirstInMapOrder) {
  // v0 -> v2 <- v1: two vertices without in-edges in one component.
  FolderGraph f;
  f.build(3, {{0, 2}, {1, 2}});
  std::vector<Vertex*> roots;
  findRoots(f.graph, roots);
  EXPECT_EQ(f.names(roots), f.names({inMapOrder(*f.graph, {f.v[0], f.v[1]}).front()}));
}

TEST(FindRoots, WithoutV1ASecondCandidateRaisesTheSearchError) {
  FolderGraph f(Flag::Visited);
  twoTrees(f);
  std::vector<Vertex*> roots;
  try {
    findRoots(f.graph, roots);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "qk::VertexSearchVisitor error: cannot find qk::Visited vertex property at graph-level");
  }
}

class AncestorPath : public ::testing::Test {
 protected:
  AncestorPath() {
    twoTrees(f);
    f.graph->updateIncidenceLists(true);
    vertices = {f.v[5]};
    edges = {nullptr};
  }
  bool path(int ancestor, int vertex) { return f.graph->ancestorPath(f.v[ancestor], f.v[vertex], vertices, edges); }
  FolderGraph f;
  std::vector<Vertex*> vertices;
  std::vector<Edge*> edges;
};

TEST_F(AncestorPath, ToTheGrandparentTopDown) {
  ASSERT_TRUE(path(0, 3));
  EXPECT_EQ(f.names(vertices), "v0 v1 v3");
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0]->first(), f.v[0]);
  EXPECT_EQ(edges[0]->second(), f.v[1]);
  EXPECT_EQ(edges[1]->first(), f.v[1]);
  EXPECT_EQ(edges[1]->second(), f.v[3]);
  ASSERT_TRUE(path(0, 2));
  EXPECT_EQ(f.names(vertices), "v0 v2");
  EXPECT_EQ(edges.size(), 1u);
}

TEST_F(AncestorPath, FailsBetweenUnrelatedFoldersAndLeavesTheOutputs) {
  for (auto pair : {std::pair{4, 3}, std::pair{2, 3}, std::pair{3, 0}, std::pair{1, 1}}) {
    EXPECT_FALSE(path(pair.first, pair.second)) << pair.first << " to " << pair.second;
    EXPECT_EQ(f.names(vertices), "v5");
    EXPECT_EQ(edges.size(), 1u);
  }
  Vertex* stranger = f.space->vertexFactory().createVertex();
  EXPECT_FALSE(f.graph->ancestorPath(f.v[0], stranger, vertices, edges));
  EXPECT_FALSE(f.graph->ancestorPath(nullptr, f.v[3], vertices, edges));
}

TEST_F(AncestorPath, EndsOnACycle) {
  // v6 -> v7 -> v8 -> v6: climbing from v8 towards v0 never meets it. v9's first in-edge
  // is its own loop.
  f.vertices(4);
  f.link(6, 7);
  f.link(7, 8);
  f.link(8, 6);
  f.link(9, 9);
  f.link(0, 9);
  f.graph->updateIncidenceLists(true);
  EXPECT_FALSE(path(0, 8));
  EXPECT_FALSE(path(0, 9));
  EXPECT_EQ(f.names(vertices), "v5");
  ASSERT_TRUE(path(8, 8)) << "on a cycle the climb comes back to the start";
  EXPECT_EQ(f.names(vertices), "v8 v6 v7 v8");
}

TEST(SpanningTrees, BreadthFirstOverTheWholeComponentIgnoringDirection) {
  // v0 -> v1, v0 -> v2, v1 -> v3, v2 -> v3 (a diamond), and v4 alone.
  FolderGraph f;
  f.build(5, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
  f.graph->addVertex(f.v[4]);
  f.graph->buildSpanningTrees({f.v[3], f.v[4]});
  ASSERT_EQ(f.graph->spanningTrees().size(), 2u);
  SpanningTree* fromLeaf = f.graph->spanningTrees()[0];
  EXPECT_EQ(fromLeaf->order(), 4u);
  EXPECT_EQ(fromLeaf->edgeCount(), 3u);
  EXPECT_EQ(fromLeaf->parent(), f.graph);
  // From v3, v1 and v2 are taken first through their edges to v3; v0 through v1 -> v0.
  for (const auto& member : fromLeaf->edgeMap()) {
    Edge* edge = member.first;
    EXPECT_FALSE(edge->first() == f.v[0] && edge->second() == f.v[2]) << "v0 comes through v1";
  }
  SpanningTree* alone = f.graph->spanningTrees()[1];
  EXPECT_EQ(alone->order(), 1u);
  EXPECT_TRUE(alone->containsVertex(f.v[4]));
  EXPECT_EQ(alone->edgeCount(), 0u);

  f.graph->buildSpanningTrees({f.v[0]});
  EXPECT_EQ(f.graph->spanningTrees().size(), 1u) << "replaced";
}

TEST(SpanningTrees, NoneWithoutATraversalFlagAndTheBuildStopsAtAStranger) {
  FolderGraph none(Flag::None);
  twoTrees(none);
  none.graph->buildSpanningTrees({none.v[0]});
  EXPECT_TRUE(none.graph->spanningTrees().empty());

  FolderGraph f;
  twoTrees(f);
  Vertex* stranger = f.space->vertexFactory().createVertex();
  f.graph->buildSpanningTrees({f.v[4], stranger, f.v[0]});
  ASSERT_EQ(f.graph->spanningTrees().size(), 2u);
  EXPECT_EQ(f.graph->spanningTrees()[0]->order(), 2u);
  EXPECT_EQ(f.graph->spanningTrees()[1]->order(), 0u);
}

TEST(GraphOwnedSubgraphs, DestroyingThemLeavesTheParentsValues) {
  FolderGraph f;
  twoTrees(f);
  X value;
  value.value = 7;
  std::vector<Vertex*> written;
  for (Component* component : f.graph->components()) {
    written.push_back(component->vertexMap().begin()->first);
    component->setVertexProperty(written.back(), value);
  }
  f.graph->buildSpanningTrees({f.v[0], f.v[4]});
  f.graph->spanningTrees()[0]->setVertexProperty(f.v[3], value);
  written.push_back(f.v[3]);
  f.graph->clearComponents();
  f.graph->buildSpanningTrees({});
  EXPECT_TRUE(f.graph->components().size() == 2 && f.graph->spanningTrees().empty());
  f.graph->clearComponents();
  for (Vertex* vertex : written) EXPECT_EQ(f.graph->vertexProperties(vertex)->at<X>(0).value, 7);
  for (Vertex* vertex : f.v) EXPECT_EQ(f.graph->vertexProperties(vertex)->count(), 2u);
  EXPECT_EQ(f.graph->order(), 6u);
  EXPECT_EQ(f.graph->edgeCount(), 4u);
  EXPECT_NE(f.graph->graphProperties(), nullptr);
  f.graph->components();
  f.graph->buildSpanningTrees({f.v[0]});
  // The graph's destruction (with the space) deletes the components and trees it owns.
}

TEST(CollectSubtree, StopsOnPartsThatAreNoTree) {
  // v0 -> v1 -> v2 -> v1 (a cycle below the start), and v3 -> v4 -> v3 (through it).
  FolderGraph f;
  f.build(5, {{0, 1}, {1, 2}, {2, 1}, {3, 4}, {4, 3}});
  f.graph->updateIncidenceLists(true);
  for (int start : {0, 3}) {
    std::vector<Vertex*> vertices;
    std::vector<ActualProperties*> vertexValues;
    std::vector<Edge*> edges;
    std::vector<ActualProperties*> edgeValues;
    EXPECT_FALSE(f.graph->collectSubtree(f.v[start], vertices, vertexValues, edges, edgeValues));
    EXPECT_LE(vertices.size(), 5u);
  }
}

}  // namespace
}  // namespace qk::test
