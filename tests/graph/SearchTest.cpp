// The vertex searches: limits, lazy runs, orders, the directed walk, breadth-first levels,
// self-loops, deep chains and the traversal-flag checks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "graph/BreadthFirstVertexSearchVisitor.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "tests/graph/FolderGraphSupport.h"

namespace qk::test {
namespace {

// Accepts the given vertices (all when `accept` is empty and `all` is set) and records
// every vertex it is asked about.
struct RecordingPredicate : VertexSearchVisitor::VertexPredicate {
  // Records the vertex before deciding, so rejected vertices are listed as well.
  bool test(Vertex* vertex, Graph*) override {
    tested.push_back(vertex);
    return all || accept.count(vertex) != 0;
  }
  // While this is false and `accept` is empty, each vertex is rejected.
  bool all = false;
  std::set<Vertex*> accept;
  // In the order of the calls and with repeats kept, so its size tells how often a search asked.
  // It is not cleared between searches that share the predicate.
  std::vector<Vertex*> tested;
};

using SearchMaker = std::function<std::unique_ptr<VertexSearchVisitor>(Graph*, Vertex*, std::uint64_t,
                                                                      VertexSearchVisitor::VertexPredicate*,
                                                                      std::uint64_t)>;
// Hides the search class behind one signature, so the same test bodies run for each of the
// searches.
template <class Search>
SearchMaker maker() {
  // Graph, start and predicate are passed on as plain pointers. A search runs only when first or
  // next is called, so they must still exist then.
  return [](Graph* g, Vertex* s, std::uint64_t i, VertexSearchVisitor::VertexPredicate* p, std::uint64_t l) {
    return std::make_unique<Search>(g, s, i, p, l);
  };
}

// Begins with first, which rewinds, so a search that has already been read gives its full list
// again. Null marks the end.
std::vector<Vertex*> allResults(VertexSearchVisitor& search) {
  std::vector<Vertex*> found;
  for (Vertex* vertex = search.first(); vertex != nullptr; vertex = search.next()) found.push_back(vertex);
  return found;
}

// One search class with its expected orders over the four-vertex graph of the fixture.
struct SearchCase {
  const char* name;
  SearchMaker make;
  const char* fromRoot;  // every vertex from v0, in the search's order
  // Differs by search: the undirected ones climb from v3 back to the root, the directed one finds
  // no edge leading out of v3 and stays there.
  const char* fromLeaf;  // every vertex from the leaf v3
};

// v0 -> v1, v0 -> v2, v1 -> v3 (edge identifiers in that order).
class Searches : public ::testing::TestWithParam<SearchCase> {
 protected:
  Searches() { f.build(4, {{0, 1}, {0, 2}, {1, 3}}); }
  // Each call makes a new search, but over the same graph and predicate, so visited flags and
  // recorded tests carry over within a test.
  std::unique_ptr<VertexSearchVisitor> search(int start, std::uint64_t limit) {
    return GetParam().make(f.graph, f.v[start], f.graph->visitedIndex(), &predicate, limit);
  }
  FolderGraph f;
  RecordingPredicate predicate;
};

TEST_P(Searches, LimitZeroCollectsEveryMatchInOrderAndLimitOneStopsAtTheFirst) {
  predicate.all = true;
  auto every = search(0, 0);
  EXPECT_EQ(f.names(allResults(*every)), GetParam().fromRoot);
  EXPECT_EQ(every->count(), 4u);
  EXPECT_EQ(every->next(), nullptr);
  EXPECT_EQ(every->first(), f.v[0]) << "rewinds without running again";
  // Still four after the rewind: first went back to the stored results and did not ask the
  // predicate again.
  EXPECT_EQ(predicate.tested.size(), 4u);

  // `every` has not been reset, so its flags are still set on the graph; the new search must find
  // v0 all the same.
  auto one = search(0, 1);
  EXPECT_EQ(one->first(), f.v[0]) << "the start is tested first";
  EXPECT_EQ(one->next(), nullptr);
  EXPECT_EQ(one->count(), 1u);
  EXPECT_EQ(one->results().size(), 1u);
}

TEST_P(Searches, LimitTwoStopsAtTheSecondMatch) {
  predicate.accept = {f.v[1], f.v[2], f.v[3]};
  auto two = search(0, 2);
  // Names are two characters and a space, so position 3 skips "v0 " and five characters hold two
  // names: "v0 v1 v3 v2" gives "v1 v3". The rejected v0 does not count towards the limit.
  std::string expected = std::string(GetParam().fromRoot).substr(3, 5);  // the two after v0
  EXPECT_EQ(f.names(allResults(*two)), expected);
  EXPECT_EQ(two->count(), 2u);
}

TEST_P(Searches, ARejectingPredicateRunsOnceUntilReset) {
  // The fixture's predicate accepts nothing until a test changes it. An empty result must be told
  // apart from a search that has not run, or each call of first would walk the graph again.
  auto none = search(0, 0);
  EXPECT_EQ(none->first(), nullptr);
  std::size_t tests = predicate.tested.size();
  EXPECT_EQ(tests, 4u);
  EXPECT_EQ(none->first(), nullptr);
  EXPECT_EQ(none->next(), nullptr);
  EXPECT_EQ(predicate.tested.size(), tests) << "no second run";
  none->reset();
  EXPECT_EQ(none->first(), nullptr);
  EXPECT_EQ(predicate.tested.size(), 2 * tests) << "runs again after reset";
}

TEST_P(Searches, NextOnASearchThatHasNotRunRunsIt) {
  // Only the last level matches, so next has to run the whole search by itself and not merely step
  // through an empty list.
  predicate.accept = {f.v[3]};
  auto s = search(0, 0);
  EXPECT_EQ(s->next(), f.v[3]);
  EXPECT_EQ(s->next(), nullptr);
}

TEST_P(Searches, FromALeaf) {
  predicate.all = true;
  auto fromLeaf = search(3, 0);
  EXPECT_EQ(f.names(allResults(*fromLeaf)), GetParam().fromLeaf);
  // Compares the tested vertices too: a second visit to a vertex would add a name even if it did
  // not show in the results.
  EXPECT_EQ(f.names(predicate.tested), GetParam().fromLeaf) << "each vertex tested once";
}

TEST_P(Searches, ASelfLoopIsNoNeighbour) {
  FolderGraph g;
  // A loop at each end, with the start's loop as the first edge, so the walk has to pass over it
  // before it reaches v1.
  g.build(2, {{0, 0}, {0, 1}, {1, 1}});
  RecordingPredicate all;
  all.all = true;
  auto s = GetParam().make(g.graph, g.v[0], g.graph->visitedIndex(), &all, 0);
  EXPECT_EQ(g.names(allResults(*s)), "v0 v1");
  EXPECT_EQ(g.names(all.tested), "v0 v1");
}

TEST_P(Searches, ANullStartFindsNothingAndAStrangerThrows) {
  predicate.all = true;
  // No error for a null start, and no match although the predicate accepts everything.
  auto nullStart = GetParam().make(f.graph, nullptr, f.graph->visitedIndex(), &predicate, 0);
  EXPECT_EQ(nullStart->first(), nullptr);
  // Created by the same space but never added to the graph, so the graph holds no properties for
  // it.
  Vertex* stranger = f.space->vertexFactory().createVertex();
  auto strangerStart = GetParam().make(f.graph, stranger, f.graph->visitedIndex(), &predicate, 0);
  try {
    // Only this call is inside the try block: making the search with a stranger is accepted, and
    // the error comes when it runs.
    strangerStart->first();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Vertex properties not found");
  }
}

TEST_P(Searches, ResetClearsTheFlagOfEveryMember) {
  predicate.all = true;
  auto s = search(0, 0);
  s->first();
  std::uint64_t index = f.graph->visitedIndex();
  // The flags stay set after the search has ended; reset is what clears them.
  for (Vertex* vertex : f.v) EXPECT_TRUE(f.graph->vertexProperties(vertex)->at<Visited>(index).value);
  s->reset();
  for (Vertex* vertex : f.v) EXPECT_FALSE(f.graph->vertexProperties(vertex)->at<Visited>(index).value);
  EXPECT_EQ(s->count(), 4u) << "reset leaves the count";
}

TEST_P(Searches, WalkAChainOfAHundredThousandFolders) {
  // A walk that called itself once per vertex would need a hundred thousand nested calls here and
  // could exhaust the stack.
  FolderGraph chain;
  chain.vertices(100000);
  for (int i = 1; i < 100000; ++i) chain.link(i - 1, i);
  // A null predicate is allowed and matches nothing.
  auto s = GetParam().make(chain.graph, chain.v[0], chain.graph->visitedIndex(), nullptr, 0);
  EXPECT_EQ(s->first(), nullptr);
  RecordingPredicate last;
  // Only the far end matches, so the search must test the whole chain before it succeeds.
  last.accept = {chain.v.back()};
  auto toLast = GetParam().make(chain.graph, chain.v[0], chain.graph->visitedIndex(), &last, 0);
  EXPECT_EQ(toLast->first(), chain.v.back());
  EXPECT_EQ(last.tested.size(), 100000u);
}

// The orders follow the edges: depth-first finishes v1 and its child v3 before v2, breadth-first
// takes v1 and v2 before v3. The last argument turns each name into part of the test's name, which
// gtest allows to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Graph, Searches,
    ::testing::Values(SearchCase{"DepthFirst", maker<DepthFirstVertexSearchVisitor>(), "v0 v1 v3 v2", "v3 v1 v0 v2"},
                      SearchCase{"DirectedDepthFirst", maker<DirectedDepthFirstVertexSearchVisitor>(),
                                 "v0 v1 v3 v2", "v3"},
                      SearchCase{"BreadthFirst", maker<BreadthFirstVertexSearchVisitor>(), "v0 v1 v2 v3",
                                 "v3 v1 v0 v2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BreadthFirstSearch, FirstMatchLevel) {
  FolderGraph f;
  f.build(3, {{0, 1}, {1, 2}});
  RecordingPredicate onlyLast;
  onlyLast.accept = {f.v[2]};
  BreadthFirstVertexSearchVisitor search(f.graph, f.v[0], f.graph->visitedIndex(), &onlyLast, 0);
  EXPECT_EQ(search.first(), f.v[2]);
  EXPECT_EQ(search.next(), nullptr);
  // Counts edges from the start, which is level 0: v0 to v1 to v2 gives 2.
  EXPECT_EQ(search.firstMatchLevel, 2);

  RecordingPredicate none;
  BreadthFirstVertexSearchVisitor nothing(f.graph, f.v[0], f.graph->visitedIndex(), &none, 0);
  EXPECT_EQ(nothing.first(), nullptr);
  // -1 means that nothing matched, which keeps it apart from a match at the start.
  EXPECT_EQ(nothing.firstMatchLevel, -1);
}

TEST(BreadthFirstSearch, LevelsCountFromTheStartOverSeveralBranches) {
  // v0 - v1 - v3 - v5 and v0 - v2 - v4: v4 is at level 2, v5 at level 3.
  FolderGraph f;
  // v3 and v4 share a level but hang on different branches. A level that grew with each vertex
  // taken would give more than 2 for v4.
  f.build(6, {{0, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}});
  for (int target : {4, 5}) {
    RecordingPredicate one;
    one.accept = {f.v[target]};
    BreadthFirstVertexSearchVisitor search(f.graph, f.v[0], f.graph->visitedIndex(), &one, 1);
    EXPECT_EQ(search.first(), f.v[target]);
    EXPECT_EQ(search.firstMatchLevel, target == 4 ? 2 : 3);
  }
}

TEST(VisitedIndex, PrefersV1ThenVisitedElseThrows) {
  FolderGraph withV1(Flag::V1), withVisited(Flag::Visited), without(Flag::None);
  // Now both flags are present, and the one that was there first, at index 1, must be chosen.
  withV1.graphVertexFormal.addProperty(prototypeOf<Visited>());
  EXPECT_EQ(withV1.graph->visitedIndex(), 1u);
  EXPECT_EQ(withVisited.graph->visitedIndex(), 1u);
  try {
    without.graph->visitedIndex();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Visited vertex property not found at graph level");
  }
}

TEST(VisitedIndex, SearchesRefuseAnIndexThatIsNoVisitedFlag) {
  FolderGraph f;
  f.build(1, {});
  f.graph->addVertex(f.v[0]);
  _Predicate all;
  // None of these is the index of a visited flag. The refusal comes from the constructor, since
  // first is not called.
  for (std::uint64_t index : {std::uint64_t{0}, std::uint64_t{2}, noPropertyIndex}) {
    try {
      DepthFirstVertexSearchVisitor search(f.graph, f.v[0], index, &all, 0);
      FAIL() << "no error for index " << index;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "qk::VertexSearchVisitor error: cannot find qk::Visited vertex property at graph-level");
    }
  }
  // The counterpart: index 1 of a graph that has a plain Visited flag is accepted, and the search
  // runs.
  FolderGraph plain(Flag::Visited);
  plain.build(1, {});
  plain.graph->addVertex(plain.v[0]);
  BreadthFirstVertexSearchVisitor accepted(plain.graph, plain.v[0], 1, &all, 0);
  EXPECT_EQ(accepted.first(), plain.v[0]);
}

}  // namespace
}  // namespace qk::test
