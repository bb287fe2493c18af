// Membership, enumerations and graph-level values of qk::Graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "graph/Children.h"
#include "graph/Subgraph.h"
#include "tests/graph/GraphTestSupport.h"

namespace qk::test {
namespace {

// a -e0-> b -e1-> c, a self-loop e2 on b, and d -e3-> b.
struct Diamond : TestSpace {
  // Vertices and graphs take identifiers from one sequence, so a to d are 0 to 3 and the graph is
  // 4, while edges count from 0 on their own. The expected texts below depend on this creation
  // order.
  Diamond() {
    a = vertex(), b = vertex(), c = vertex(), d = vertex();
    g = graph();
    e0 = edge(a, b), e1 = edge(b, c), e2 = edge(b, b), e3 = edge(d, b);
    // Adding an edge also makes its endpoints members. The edges go in from highest to lowest
    // identifier, so the expected texts, which run upwards, hold only if the rebuild orders each
    // list by identifier and not by insertion.
    for (Edge* e : {e3, e2, e1, e0}) g->addEdge(e);
    g->updateIncidenceLists(true);
  }
  Vertex *a, *b, *c, *d;
  Edge *e0, *e1, *e2, *e3;
  Graph* g;
};

// One enumeration and the visits it must record. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits or underscores.
struct EnumerationCase {
  const char* name;
  std::function<void(Diamond&, Visitor&)> walk;
  const char* expected;
};

class Enumerations : public ::testing::TestWithParam<EnumerationCase> {};

// Each case builds its own Diamond, so the identifiers start at 0 again and the texts can name
// them outright.
TEST_P(Enumerations, VisitInListOrder) {
  Diamond fixture;
  RecordingVisitor visitor;
  GetParam().walk(fixture, visitor);
  EXPECT_EQ(visitor.text, GetParam().expected);
}

// All texts follow from b's list, e0 e1 e2 e2 e3, where the loop stands once for each of its ends.
// Edges leaving b are e1 and both entries of e2. The edges adjacent to e1 are that list without e1
// itself, as c adds nothing new. The edges next after e0 are those leaving b, but there the loop
// is not reported, which leaves e1.
INSTANTIATE_TEST_SUITE_P(
    Graph, Enumerations,
    ::testing::Values(
        EnumerationCase{"IncidentSelfLoopTwice", [](Diamond& f, Visitor& v) { f.g->visitIncidentEdges(v, f.b); },
                        "e0 e1 e2 e2 e3"},
        EnumerationCase{"OutEdgesSelfLoopTwice", [](Diamond& f, Visitor& v) { f.g->visitOutEdges(v, f.b); },
                        "e1 e2 e2"},
        EnumerationCase{"NeighborsNoSelfLoop", [](Diamond& f, Visitor& v) { f.g->visitNeighbors(v, f.b); },
                        "v0 v2 v3"},
        EnumerationCase{"SuccessorsNoSelfLoop", [](Diamond& f, Visitor& v) { f.g->visitSuccessors(v, f.b); },
                        "v2"},
        EnumerationCase{"Ends", [](Diamond& f, Visitor& v) { f.g->visitEnds(v, f.e0); }, "v0 v1"},
        EnumerationCase{"Target", [](Diamond& f, Visitor& v) { f.g->visitTarget(v, f.e1); }, "v2"},
        EnumerationCase{"AdjacentEdges", [](Diamond& f, Visitor& v) { f.g->visitAdjacentEdges(v, f.e1); },
                        "e0 e2 e2 e3"},
        EnumerationCase{"NextEdges", [](Diamond& f, Visitor& v) { f.g->visitNextEdges(v, f.e0); }, "e1"},
        EnumerationCase{"GraphAcceptsAsGraph", [](Diamond& f, Visitor& v) { f.g->accept(v); }, "g4"},
        EnumerationCase{"VertexAcceptsAsVertex", [](Diamond& f, Visitor& v) { f.c->accept(v); }, "v2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Graph, EnumerationOfNonMemberThrows) {
  Diamond f;
  Vertex* stranger = f.vertex();
  RecordingVisitor visitor;
  // The inner handler compares the message and throws again, so that the outer macro still sees
  // the exception and checks its type.
  EXPECT_THROW(
      {
        try {
          f.g->visitIncidentEdges(visitor, stranger);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "Vertex not found");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THROW(f.g->visitNeighbors(visitor, stranger), std::runtime_error);
  EXPECT_THROW(f.g->incidentEdges(stranger), std::runtime_error);
}

// Comparing the addresses of the value sets before and after the second add shows that the set is
// kept and not replaced by a new one, so values already written and pointers already handed out
// stay good.
TEST(Graph, AddingTwiceKeepsOneMemberAndItsFirstValues) {
  TestSpace s;
  Vertex *a = s.vertex(), *b = s.vertex();
  Graph* g = s.graph();
  g->addVertex(a);
  EXPECT_FALSE(g->incidenceDirty()) << "an isolated vertex keeps the lists right";
  ActualProperties* first = g->vertexProperties(a);
  g->addVertex(a);
  EXPECT_EQ(g->vertexProperties(a), first);
  // Only a is a member at this point, so adding the edge has to bring in b as well. That gives
  // order 2 with one edge, and the second add of the same edge must change neither number.
  Edge* e = s.edge(a, b);
  g->addEdge(e);
  EXPECT_TRUE(g->incidenceDirty());
  EXPECT_TRUE(g->containsVertex(b)) << "the second endpoint became a member";
  ActualProperties* edgeValues = g->edgeProperties(e);
  g->addEdge(e);
  EXPECT_EQ(g->edgeProperties(e), edgeValues);
  EXPECT_EQ(g->order(), 2u);
  EXPECT_EQ(g->edgeCount(), 1u);
  EXPECT_EQ(g->vertexProperties(a), first);
}

TEST(Graph, RemovalsOfNonMembersChangeNothing) {
  Diamond f;
  Vertex* stranger = f.vertex();
  // The space holds this edge but the graph does not, so removing it must leave the freshly
  // rebuilt lists marked as right.
  Edge* loose = f.edge(f.a, f.c);
  f.g->removeEdge(loose);
  EXPECT_FALSE(f.g->incidenceDirty());
  f.g->addEdge(f.e0);  // sets the flag without changing members
  // With the flag set just before, a removal that rebuilt the lists before checking membership
  // would clear it. The flag still being set shows that the check comes first.
  f.g->removeVertex(stranger);
  EXPECT_TRUE(f.g->incidenceDirty()) << "no rebuild for a non-member";
  EXPECT_EQ(f.g->order(), 4u);
}

TEST(Graph, RemoveVertexTakesItsIncidentEdges) {
  Diamond f;
  // Every edge of the Diamond touches b, so the edge count falls from 4 to 0 and the order from 4
  // to 3.
  f.g->removeVertex(f.b);
  EXPECT_FALSE(f.g->containsVertex(f.b));
  EXPECT_EQ(f.g->edgeCount(), 0u);
  EXPECT_EQ(f.g->order(), 3u);
  // Rebuilding first makes the list reflect the members that are left; a had only e0, which went
  // with b.
  f.g->updateIncidenceLists(true);
  EXPECT_EQ(idsOf(f.g->incidentEdges(f.a)), "");
}

TEST(Graph, BatchRemovalRemovesEachElementOnce) {
  Diamond f;
  Edge* extra = f.edge(f.a, f.c);
  // The graph now has five edges. Removing b accounts for e0 to e3, and only the explicit list
  // takes out the extra edge, which joins a and c. The new vertex in the vertex list is not a
  // member and must be passed over, so the order drops by one only.
  f.g->addEdge(extra);
  // b listed twice, its edges listed again: each is removed and freed once.
  f.g->remove({f.b, f.b, f.vertex()}, {f.e0, extra, f.e0});
  EXPECT_FALSE(f.g->containsVertex(f.b));
  EXPECT_EQ(f.g->edgeCount(), 0u);
  EXPECT_EQ(f.g->order(), 3u);
  // A batch removal leaves the lists marked dirty, so a caller has to rebuild them before reading
  // any.
  EXPECT_TRUE(f.g->incidenceDirty());
}

TEST(Graph, BatchRemovalWithoutVerticesRemovesOnlyTheEdges) {
  Diamond f;
  // The repeated edge counts once, so 4 edges become 3. Vertex c loses its last edge here but
  // stays a member.
  f.g->remove({}, {f.e1, f.e1});
  EXPECT_FALSE(f.g->containsEdge(f.e1));
  EXPECT_EQ(f.g->edgeCount(), 3u);
  EXPECT_EQ(f.g->order(), 4u);
}

// root -> p -> {leaf, q -> r}
struct Tree : TestSpace {
  // Creation order gives the edges the identifiers e0 for toP, e1 for toLeaf, e2 for toQ and e3
  // for toR, which the list texts in the tests rely on.
  Tree() {
    root = vertex(), p = vertex(), leaf = vertex(), q = vertex(), r = vertex();
    g = graph();
    toP = edge(root, p), toLeaf = edge(p, leaf), toQ = edge(p, q), toR = edge(q, r);
    for (Edge* e : {toP, toLeaf, toQ, toR}) g->addEdge(e);
    g->updateIncidenceLists(true);
  }
  Vertex *root, *p, *leaf, *q, *r;
  Edge *toP, *toLeaf, *toQ, *toR;
  Graph* g;
};

// The list of p goes from e0 e1 e2 to e0 e2 while the flag stays clear. The last check compares
// every member's list with one computed from the edge map alone, so a wrong repair anywhere would
// show.
TEST(Graph, RemoveSubtreeOnALeafRepairsOnlyTheParentsList) {
  Tree t;
  t.g->removeSubtree(t.leaf);
  EXPECT_FALSE(t.g->containsVertex(t.leaf));
  EXPECT_FALSE(t.g->containsEdge(t.toLeaf));
  EXPECT_FALSE(t.g->incidenceDirty()) << "no rebuild needed";
  EXPECT_EQ(idsOf(t.g->incidentEdges(t.p)), "e0 e2");
  EXPECT_TRUE(listsAreExact(*t.g));
}

// Removing q takes r with it, so 5 vertices and 4 edges become 3 and 2. Removing the root then
// empties the graph, and a further call with the root throws because it is no longer a member.
TEST(Graph, RemoveSubtreeOnAnInnerVertexAndOnTheRoot) {
  Tree t;
  t.g->removeSubtree(t.q);
  EXPECT_EQ(t.g->order(), 3u);
  EXPECT_EQ(t.g->edgeCount(), 2u);
  EXPECT_EQ(idsOf(t.g->incidentEdges(t.p)), "e0 e1");
  t.g->removeSubtree(t.root);
  EXPECT_EQ(t.g->order(), 0u);
  EXPECT_EQ(t.g->edgeCount(), 0u);
  EXPECT_FALSE(t.g->incidenceDirty());
  EXPECT_THROW(t.g->removeSubtree(t.root), std::runtime_error);
}

TEST(Graph, RemoveSubtreeOfAPartThatIsNotATreeKeepsEveryEdgeBetweenMembers) {
  Tree t;
  // r gets a second parent and a self-loop: the part below p is no longer a tree.
  Edge* second = t.edge(t.leaf, t.r);
  // This loop, and the second way into r, mean that a walk down from p meets q and r more than
  // once; each must still be removed just once.
  Edge* loop = t.edge(t.q, t.q);
  t.g->addEdge(second);
  t.g->addEdge(loop);
  // This vertex joins through its edge into leaf but is not below p, so it survives. All seven
  // edges have at least one end among p, leaf, q and r, hence none may remain.
  Vertex* outside = t.vertex();
  Edge* intoPart = t.edge(outside, t.leaf);
  t.g->addEdge(intoPart);
  t.g->removeSubtree(t.p);
  EXPECT_EQ(t.g->order(), 2u);  // root and outside
  EXPECT_EQ(t.g->edgeCount(), 0u);
  // The rebuild derives the lists from the member edges, so an edge left behind with a removed end
  // would turn up here or in the count above.
  t.g->updateIncidenceLists(true);
  for (const auto& member : t.g->vertexMap()) EXPECT_TRUE(member.second.incidentEdges.empty());
}

// The list of b holds e0, e1, e2 twice and e3, yet only e1 leads from b to another vertex. A
// vertex with no leaving edge, such as c, gives no call at all.
TEST(Graph, ChildrenAreTheFarEndsOfLeavingEdgesNotTheLoopOrTheParents) {
  Diamond f;
  auto childrenOf = [&f](Vertex* parent) {
    std::vector<Vertex*> children;
    forEachChild(*f.g, parent, [&](Vertex* child) { children.push_back(child); });
    return children;
  };
  EXPECT_EQ(childrenOf(f.b), std::vector<Vertex*>{f.c});  // not a or d (parents), not b (loop)
  EXPECT_EQ(childrenOf(f.a), std::vector<Vertex*>{f.b});
  EXPECT_TRUE(childrenOf(f.c).empty());
}

TEST(Graph, SetVertexPropertyAssignsTheValueOfItsClass) {
  Diamond f;
  X value;
  value.value = 77;
  f.g->setVertexProperty(f.a, value);
  EXPECT_EQ(f.g->vertexProperties(f.a)->at<X>(0).value, 77);
  // Members of this space carry only an X, so a value of class Y has no slot. That is a
  // logic_error, unlike the runtime_error for a vertex that is not a member.
  EXPECT_THROW(f.g->setVertexProperty(f.a, Y()), std::logic_error);

  // Belonging to another graph of the same space is not enough. The message is compared in full,
  // including its double space and the line end.
  Graph* other = f.graph();
  Vertex* foreign = f.vertex();
  other->addVertex(foreign);
  try {
    f.g->setVertexProperty(foreign, value);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Vertex " + std::to_string(foreign->id()) + " does not belong to graph  " +
                  std::to_string(f.g->id()) + "\n");
  }
}

TEST(Graph, LookupsOfNonMembersThrowTheirTexts) {
  Diamond f;
  Edge* loose = f.edge(f.a, f.c);
  Vertex* stranger = f.vertex();
  // Returns the message of the error, or a fixed text when nothing is thrown, so a missing error
  // fails as a plain text mismatch.
  auto textOf = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(textOf([&] { f.g->vertexProperties(stranger); }), "Vertex properties not found");
  EXPECT_EQ(textOf([&] { f.g->edgeProperties(loose); }), "Edge properties not found");
  EXPECT_EQ(textOf([&] { f.g->incidentEdges(stranger); }), "Vertex not found");
}

// A graph whose component cache can be filled by hand.
struct CachingGraph : Graph {
  // Built directly and not by the graph factory, with its own identifier 99, while its members
  // come from the Diamond's space.
  explicit CachingGraph(TestSpace& s)
      : Graph(99, new ActualProperties(s.vertexFormal), new ActualProperties(s.graphFormal),
              &s.graphVertexFormal, &s.graphEdgeFormal) {}
  void cacheOne() { components_.push_back(new Component(this)); }
  std::size_t cached() const { return components_.size(); }
};

struct CacheCase {
  const char* name;
  std::function<void(CachingGraph&, Diamond&)> change;
};

class ComponentCache : public ::testing::TestWithParam<CacheCase> {};

// The graph starts with a, b, c and e0 to e2, leaving d and e3 for the cases that add something
// new. The lists are rebuilt before the cache is filled, so the change under test is the only step
// between filling and checking.
TEST_P(ComponentCache, EveryMembershipChangeDropsIt) {
  Diamond f;
  CachingGraph g(f);
  for (Edge* e : {f.e0, f.e1, f.e2}) g.addEdge(e);
  g.updateIncidenceLists(true);
  g.cacheOne();
  GetParam().change(g, f);
  EXPECT_EQ(g.cached(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Graph, ComponentCache,
    ::testing::Values(CacheCase{"AddVertex", [](CachingGraph& g, Diamond& f) { g.addVertex(f.d); }},
                      CacheCase{"AddEdge", [](CachingGraph& g, Diamond& f) { g.addEdge(f.e3); }},
                      CacheCase{"RemoveIsolatedVertex",
                                [](CachingGraph& g, Diamond& f) {
                                  // Adding d already drops the cached component, so another is put
                                  // in before the removal; otherwise the removal would have
                                  // nothing to drop and the case would prove nothing.
                                  g.addVertex(f.d);
                                  g.cacheOne();
                                  g.removeVertex(f.d);
                                }},
                      CacheCase{"RemoveEdge", [](CachingGraph& g, Diamond& f) { g.removeEdge(f.e2); }},
                      CacheCase{"RemoveSubtree", [](CachingGraph& g, Diamond& f) { g.removeSubtree(f.c); }},
                      CacheCase{"BatchRemoval", [](CachingGraph& g, Diamond& f) { g.remove({f.c}, {}); }},
                      CacheCase{"Clear", [](CachingGraph& g, Diamond&) { g.clear(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Subgraph, SharesAndNeverDeletesTheParentsValues) {
  Diamond f;
  X value;
  value.value = 5;
  {
    // The subgraph lives only in this inner block, so the checks after it read the parent's values
    // once the subgraph has been destroyed.
    InducedSubgraph sub(f.g);
    EXPECT_EQ(sub.id(), f.g->id());
    EXPECT_EQ(sub.graphProperties(), f.g->graphProperties());
    EXPECT_TRUE(sub.addVertexIfAbsent(f.a));
    EXPECT_FALSE(sub.addVertexIfAbsent(f.a));
    EXPECT_EQ(sub.vertexProperties(f.a), f.g->vertexProperties(f.a));
    sub.setVertexProperty(f.a, value);
    EXPECT_TRUE(sub.addEdgeIfAbsent(f.e0)) << "b was missing";
    EXPECT_FALSE(sub.addEdgeIfAbsent(f.e0));
    EXPECT_EQ(sub.edgeProperties(f.e0), f.g->edgeProperties(f.e0));
    // This brings in c, and removing b on the next line then takes both e0 and e1, leaving a and c
    // without edges.
    sub.addEdge(f.e1);
    sub.remove({f.b}, {});  // safe on a subgraph: the parent's sets stay
    EXPECT_EQ(sub.edgeCount(), 0u);
    // Adding e3 brings back b along with d, and removing the subtree at d takes both again.
    // Detaching a then leaves c as the only member.
    sub.addEdge(f.e3);
    sub.removeSubtree(f.d);
    sub.detachVertex(f.a);
    EXPECT_EQ(sub.order(), 1u);
  }
  // The 5 was written through the subgraph and is read through the parent, which shows that the
  // two share one value set.
  EXPECT_EQ(f.g->vertexProperties(f.a)->at<X>(0).value, 5);
  EXPECT_EQ(f.g->edgeCount(), 4u);
  EXPECT_EQ(f.g->edgeProperties(f.e0)->count(), 0u);
}

// The membership checks after each throw make sure that a refused element leaves no half-made
// entry behind.
TEST(Subgraph, RefusesElementsTheParentLacks) {
  Diamond f;
  SpanningTree tree(f.g);
  Vertex* stranger = f.vertex();
  Edge* loose = f.edge(f.a, f.c);
  EXPECT_THROW(tree.addVertex(stranger), std::runtime_error);
  EXPECT_FALSE(tree.containsVertex(stranger));
  EXPECT_THROW(tree.addEdgeIfAbsent(loose), std::runtime_error);
  EXPECT_FALSE(tree.containsEdge(loose));
  EXPECT_EQ(tree.parent(), f.g);
}

// An incident-edge list keeps one edge in place of its array pointer and moves between that
// and a pool array as it grows and shrinks: every step answers what a vector answers, and
// copies and moves of either form are independent lists.
TEST(EdgeList, AnswersAsAVectorAcrossInPlaceAndArrayForms) {
  Edge* e[6];
  // The list is tested only on the pointers it holds, so distinct made-up addresses are enough.
  for (std::size_t i = 0; i < 6; ++i) e[i] = reinterpret_cast<Edge*>(0x1000 + 16 * i);  // never dereferenced
  // The same change is made to the list and to a vector. The contents run e0; e1 e0; e1 e0 e2; e1
  // e2; e1 e2 e3 e4 e5; e5; empty; e4. The size thus passes between one edge and several in both
  // directions, and the list is used again after being cleared.
  const std::vector<std::function<void(EdgeList&, std::vector<Edge*>&)>> steps = {
      [&](EdgeList& l, std::vector<Edge*>& v) { l.push_back(e[0]), v.push_back(e[0]); },
      [&](EdgeList& l, std::vector<Edge*>& v) { l.insert(l.begin(), e[1]), v.insert(v.begin(), e[1]); },
      [&](EdgeList& l, std::vector<Edge*>& v) { l.insert(l.end(), e[2]), v.insert(v.end(), e[2]); },
      [&](EdgeList& l, std::vector<Edge*>& v) { l.erase(l.begin() + 1), v.erase(v.begin() + 1); },
      [&](EdgeList& l, std::vector<Edge*>& v) {
        for (std::size_t i = 3; i < 6; ++i) l.push_back(e[i]), v.push_back(e[i]);
      },
      [&](EdgeList& l, std::vector<Edge*>& v) { l.erase(l.begin(), l.end() - 1), v.erase(v.begin(), v.end() - 1); },
      [&](EdgeList& l, std::vector<Edge*>& v) { l.clear(), v.clear(); },
      [&](EdgeList& l, std::vector<Edge*>& v) { l.push_back(e[4]), v.push_back(e[4]); },
  };
  EdgeList list;
  std::vector<Edge*> expected;
  EdgeList single{e[5]};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i](list, expected);
    ASSERT_EQ(std::vector<Edge*>(list.begin(), list.end()), expected) << i;
    // The copy is moved from at once and must end up empty. Appending to the moved list must then
    // leave the original's size alone, which would fail if they shared an array.
    EdgeList copy(list);
    EdgeList moved(std::move(copy));
    EXPECT_TRUE(copy.empty()) << i;
    EXPECT_EQ(moved, list) << i;
    moved.push_back(e[0]);
    EXPECT_EQ(list.size(), expected.size()) << i;
    // Assigns a one-edge list over one that may hold several. The source is used again in every
    // round, so it must not change, and the result is read backwards to cover the reverse
    // iterators too.
    moved = single;
    EXPECT_EQ(std::vector<Edge*>(moved.rbegin(), moved.rend()), std::vector<Edge*>{e[5]}) << i;
  }
}

// A list counted before it is filled (the cache reader's way) gets room for exactly its
// count, from an empty list or from one that gave up an emptied array, holds its edges in
// place or in the array, and grows again past its count.
TEST(EdgeList, CountedListTakesExactlyItsCount) {
  Edge* e[10];
  for (std::size_t i = 0; i < 10; ++i) e[i] = reinterpret_cast<Edge*>(0x1000 + 16 * i);  // never dereferenced
  for (std::size_t count : {0, 1, 2, 9}) {
    for (bool emptiedArray : {false, true}) {
      EdgeList list;
      // Gives the list an array for three edges and empties it, so that counting starts from a
      // list that has already been used.
      if (emptiedArray) {
        list = EdgeList{e[0], e[1], e[2]};
        list.clear();
      }
      // The order matters: one call per edge to come, then a single call that turns the count into
      // room, and only then the edges. Until they are added the list must report itself empty.
      for (std::size_t i = 0; i < count; ++i) list.countOne();
      list.takeCounted();
      EXPECT_TRUE(list.empty()) << count;
      // A list has room for one edge even when nothing was counted, so a count of 0 gives capacity
      // 1 and a count of 9 gives 9. The same check after filling shows that no growth took place.
      EXPECT_EQ(list.capacity(), std::max<std::size_t>(count, 1)) << count << emptiedArray;
      std::vector<Edge*> expected(e, e + count);
      for (Edge* edge : expected) list.push_back(edge);
      EXPECT_EQ(list.capacity(), std::max<std::size_t>(count, 1)) << count << emptiedArray;
      // One edge more than was counted, for example a tenth after nine, must make the list grow
      // and keep the earlier edges in order.
      expected.push_back(e[9]);
      list.push_back(e[9]);
      EXPECT_EQ(std::vector<Edge*>(list.begin(), list.end()), expected) << count << emptiedArray;
    }
  }
}

}  // namespace
}  // namespace qk::test
