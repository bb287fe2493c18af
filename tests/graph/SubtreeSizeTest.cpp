// filesy::SubtreeSizeCalculator: the sums, which vertices it touches, deep chains, and
// graphs that are no tree.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "graph/SubtreeSizeCalculator.h"
#include "tests/graph/FolderGraphSupport.h"

namespace qk::test {
namespace {

constexpr std::uint64_t untouched = 999;

void setListingCurrent(FolderGraph& f, int i, bool current) {
  f.v[i]->ownProperties()->at<filesy::UpToDate>(2).set(current);
}

struct SizeCase {
  const char* name;
  int vertexCount;
  std::vector<std::pair<int, int>> edges;
  std::vector<std::uint64_t> sizes;     // own Size per vertex
  std::vector<std::uint64_t> expected;  // SubtreeSize per vertex after the run from v0
};

class SubtreeSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SubtreeSizes, SumTheSubfoldersAndMarkWhatTheyReach) {
  const SizeCase& c = GetParam();
  FolderGraph f;
  f.build(c.vertexCount, c.edges);
  f.graph->addVertex(f.v[0]);
  for (int i = 0; i < c.vertexCount; ++i) {
    f.size(i) = c.sizes[i];
    f.subtreeSize(i) = untouched;
    setListingCurrent(f, i, true);
  }
  EXPECT_TRUE(filesy::SubtreeSizeCalculator(f.graph, f.v[0]).run());
  for (int i = 0; i < c.vertexCount; ++i) {
    EXPECT_EQ(f.subtreeSize(i), c.expected[i]) << "v" << i;
    EXPECT_EQ(f.sizesCurrent(i), c.expected[i] != untouched) << "v" << i;
    EXPECT_TRUE(f.listingCurrent(i)) << "the first flag is never written";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Graph, SubtreeSizes,
    ::testing::Values(
        SizeCase{"RootAlone", 1, {}, {4}, {0}},
        SizeCase{"Chain", 3, {{0, 1}, {1, 2}}, {1, 10, 5}, {15, 5, 0}},
        SizeCase{"Siblings", 3, {{0, 1}, {0, 2}}, {100, 3, 4}, {7, 0, 0}},
        // v2 -> v1: v2 lies against the edges from v0, so it is not reached.
        SizeCase{"AgainstTheEdges", 3, {{0, 1}, {2, 1}}, {0, 6, 8}, {6, 0, untouched}},
        // v3 -> v0: the root's parent is not reached either.
        SizeCase{"AboveTheRoot", 4, {{0, 1}, {1, 2}, {3, 0}}, {0, 1, 2, 3}, {3, 2, 0, untouched}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnreadCase {
  const char* name;
  std::vector<int> unread;             // folders whose own listing is not current
  std::vector<bool> expectedCurrent;   // the sizes below each folder current afterwards
};

class UnreadFolders : public ::testing::TestWithParam<UnreadCase> {};

// v0 -> v1 -> v2 -> v3, v0 -> v4: a folder left unread makes the sums of all its ancestors
// incomplete, and only theirs; the sums are added up all the same.
TEST_P(UnreadFolders, MarkEveryAncestorsSumIncomplete) {
  FolderGraph f;
  f.build(5, {{0, 1}, {1, 2}, {2, 3}, {0, 4}});
  for (int i = 0; i < 5; ++i) {
    f.size(i) = 1;
    setListingCurrent(f, i, true);
  }
  for (const int i : GetParam().unread) setListingCurrent(f, i, false);
  EXPECT_TRUE(filesy::SubtreeSizeCalculator(f.graph, f.v[0]).run());
  EXPECT_EQ(f.subtreeSize(0), 4u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.sizesCurrent(i), GetParam().expectedCurrent[i]) << "v" << i;
}

INSTANTIATE_TEST_SUITE_P(
    Graph, UnreadFolders,
    ::testing::Values(UnreadCase{"AllRead", {}, {true, true, true, true, true}},
                      UnreadCase{"DeepLeaf", {3}, {false, false, false, true, true}},
                      UnreadCase{"MiddleOfTheChain", {2}, {false, false, true, true, true}},
                      UnreadCase{"SideBranch", {4}, {false, true, true, true, true}},
                      // The root's own listing is no part of the sums below it.
                      UnreadCase{"RootOnly", {0}, {true, true, true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubtreeSizeCalculator, AChainOfAHundredThousandFolders) {
  const int depth = 100000;
  FolderGraph f;
  f.vertices(depth);
  for (int i = 1; i < depth; ++i) f.link(i - 1, i);
  for (int i = 0; i < depth; ++i) f.size(i) = 2;
  EXPECT_TRUE(filesy::SubtreeSizeCalculator(f.graph, f.v[0]).run());
  EXPECT_EQ(f.subtreeSize(0), 2u * (depth - 1));
  EXPECT_EQ(f.subtreeSize(depth - 2), 2u);
  EXPECT_TRUE(f.sizesCurrent(depth - 1));
}

TEST(SubtreeSizeCalculator, EndsOnACycleOrASelfLoopAndSaysSo) {
  for (auto loop : {std::pair{2, 1}, std::pair{2, 2}, std::pair{1, 0}}) {
    FolderGraph f;
    f.build(3, {{0, 1}, {1, 2}, loop});
    EXPECT_FALSE(filesy::SubtreeSizeCalculator(f.graph, f.v[0]).run()) << loop.first << " -> " << loop.second;
  }
}

TEST(SubtreeSizeCalculator, RefusesASetWithoutTheSizeProperties) {
  FolderGraph f;
  delete f.vertexFormal.properties.back().object();  // only one UpToDate is left
  f.vertexFormal.properties.pop_back();
  Vertex* oneFlag = f.space->vertexFactory().createVertex();
  f.graph->addVertex(oneFlag);
  try {
    filesy::SubtreeSizeCalculator calculator(f.graph, oneFlag);
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Property does not exist");
  }
}

}  // namespace
}  // namespace qk::test
