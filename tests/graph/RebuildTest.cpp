// The incidence rebuild: chunking, equality with an independent computation, the flag,
// and concurrent first rebuilds sharing the worker pool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "graph/IncidenceRebuild.h"
#include "graph/Subgraph.h"
#include "tests/graph/GraphTestSupport.h"

namespace qk::test {
namespace {

struct ChunkCase {
  std::uint64_t vertices;
  std::vector<std::uint64_t> sizes;
};

class Chunking : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(Chunking, EightChunksTheLastTakesTheRest) {
  std::vector<std::uint64_t> sizes;
  std::uint64_t next = 0;
  for (const IncidenceChunk& chunk : incidenceChunks(GetParam().vertices)) {
    EXPECT_EQ(chunk.first, next);
    next += chunk.count;
    sizes.push_back(chunk.count);
  }
  EXPECT_EQ(sizes, GetParam().sizes);
}

INSTANTIATE_TEST_SUITE_P(Rebuild, Chunking,
                         ::testing::Values(ChunkCase{31, {}}, ChunkCase{32, {4, 4, 4, 4, 4, 4, 4, 4}},
                                           ChunkCase{39, {4, 4, 4, 4, 4, 4, 4, 11}},
                                           ChunkCase{1000, {125, 125, 125, 125, 125, 125, 125, 125}}));

// A graph of `n` vertices with random edges, self-loops and parallel edges included.
Graph* randomGraph(TestSpace& s, int n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Vertex*> vertices;
  for (int i = 0; i < n; ++i) vertices.push_back(s.vertex());
  Graph* g = s.graph();
  for (Vertex* v : vertices) g->addVertex(v);
  std::uniform_int_distribution<int> pick(0, n - 1);
  for (int i = 0; i < 3 * n; ++i) {
    Vertex* first = vertices[pick(random)];
    Vertex* second = i % 7 == 0 ? first : vertices[pick(random)];
    g->addEdge(s.edge(first, second));
  }
  return g;
}

class RebuildSizes : public ::testing::TestWithParam<int> {};

TEST_P(RebuildSizes, EveryListEqualsTheIndependentComputation) {
  TestSpace s;
  Graph* g = randomGraph(s, GetParam(), 7u + static_cast<unsigned>(GetParam()));
  g->updateIncidenceLists(true);
  EXPECT_FALSE(g->incidenceDirty());
  EXPECT_TRUE(listsAreExact(*g));
  // A second rebuild after changes reuses the lists and is still exact.
  std::vector<Edge*> some;
  for (const auto& member : g->edgeMap())
    if (some.size() < 10) some.push_back(member.first);
  for (Edge* e : some) g->removeEdge(e);
  g->addEdge(s.edge(g->vertexMap().begin()->first, g->vertexMap().begin()->first));
  g->updateIncidenceLists(true);
  EXPECT_TRUE(listsAreExact(*g));
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildSizes, ::testing::Values(2, 31, 32, 39, 1000));

// Random edits between rebuilds (new and removed edges, self-loops and parallel edges,
// vertices removed alone, in batches and as subtrees, then added back): the lists repaired
// from the change log stay equal to a full computation.
class RepairedRebuild : public ::testing::TestWithParam<unsigned> {};

TEST_P(RepairedRebuild, RandomEditsKeepTheListsExact) {
  TestSpace s;
  Graph* g = randomGraph(s, 200, GetParam());
  g->updateIncidenceLists(true);
  std::mt19937 random(GetParam());
  std::vector<Vertex*> vertices;
  for (const auto& member : g->vertexMap()) vertices.push_back(member.first);
  std::sort(vertices.begin(), vertices.end(), [](Vertex* a, Vertex* b) { return a->id() < b->id(); });
  auto anyVertex = [&] { return vertices[random() % vertices.size()]; };
  auto anyEdge = [&]() -> Edge* {
    if (g->edgeCount() == 0) return nullptr;
    auto member = g->edgeMap().begin();
    std::advance(member, static_cast<long>(random() % g->edgeCount()));
    return member->first;
  };
  for (int step = 0; step < 400; ++step) {
    Vertex* v = anyVertex();
    switch (random() % 6) {
      case 0: g->addEdge(s.edge(v, random() % 5 == 0 ? v : anyVertex())); break;
      case 1: if (Edge* e = anyEdge()) g->removeEdge(e); break;
      case 2: if (Edge* e = anyEdge()) { g->removeEdge(e); g->addEdge(e); } break;
      case 3: g->removeVertex(v); g->addVertex(v); break;
      case 4: g->remove({v, anyVertex()}, {anyEdge()}); break;
      default: if (g->containsVertex(v)) g->removeSubtree(v); break;
    }
    if (random() % 4 == 0) {
      g->updateIncidenceLists(true);
      ASSERT_TRUE(listsAreExact(*g)) << "step " << step;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RepairedRebuild, ::testing::Values(1u, 2u, 3u));

TEST(Rebuild, FlagDecidesWhetherListsAreTouched) {
  TestSpace s;
  Graph* g = randomGraph(s, 40, 3);
  g->updateIncidenceLists(true);
  Vertex* v = g->vertexMap().begin()->first;
  Edge* handMade = s.edge(v, v);
  g->incidentEdges(v).push_back(handMade);
  std::string edited = idsOf(g->incidentEdges(v));
  g->updateIncidenceLists(true);
  EXPECT_EQ(idsOf(g->incidentEdges(v)), edited) << "flag clear: nothing rebuilt";
  g->addEdge(handMade);
  g->updateIncidenceLists(false);
  EXPECT_FALSE(g->incidenceDirty());
  EXPECT_EQ(idsOf(g->incidentEdges(v)), edited) << "false only clears the flag";
}

// Each thread rebuilds 50 different graphs of 2,000 vertices for the first time (each
// rebuild runs its eight chunks on the pool, so the two threads' tasks interleave there);
// a watchdog ends the process when they hang. Runs in a fresh process, so the two threads
// race for the pool's very first start.
void concurrentFirstRebuilds() {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, std::chrono::minutes(10), [&] { return done; })) std::_Exit(3);
  });
  std::atomic<int> mismatches{0};
  auto work = [&mismatches](unsigned seed) {
    TestSpace s;
    Graph* tree = s.graph();
    std::vector<Vertex*> vertices{s.vertex()};
    std::mt19937 random(seed);
    for (int i = 1; i < 2000; ++i) {
      vertices.push_back(s.vertex());
      tree->addEdge(s.edge(vertices[random() % vertices.size() % i], vertices.back()));
    }
    for (int round = 0; round < 50; ++round) {
      InducedSubgraph copy(tree);
      for (const auto& member : tree->edgeMap()) copy.addEdge(member.first);
      copy.updateIncidenceLists(true);
      if (round % 10 == 0 && !listsAreExact(copy)) ++mismatches;
    }
  };
  std::thread first(work, 1u), second(work, 2u);
  first.join();
  second.join();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_one();
  watchdog.join();
  std::exit(mismatches == 0 && incidencePoolThreads() == 8 ? 0 : 1);
}

TEST(RebuildDeathTest, TwoThreadsOfFirstRebuildsShareOnePool) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(concurrentFirstRebuilds(), ::testing::ExitedWithCode(0), "");
}

TEST(Rebuild, SuccessiveLargeRebuildsOnOneThreadFinish) {
  TestSpace s;
  Graph* a = randomGraph(s, 5000, 11);
  Graph* b = randomGraph(s, 5000, 12);
  a->updateIncidenceLists(true);
  b->updateIncidenceLists(true);
  EXPECT_EQ(incidencePoolThreads(), 8u);
  EXPECT_TRUE(listsAreExact(*a));
  EXPECT_TRUE(listsAreExact(*b));
}

}  // namespace
}  // namespace qk::test
