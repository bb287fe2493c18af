// The tree layout with the diagram's settings: margins 15, every spacing 90.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "graphview/TreeLayout.h"
#include "LayoutTestSupport.h"

namespace qk::test {
namespace {

struct TreeFixture : LayoutFixture {
  using LayoutFixture::LayoutFixture;
  // Arranges the bound graph; answers the layout's error text, "" on success.
  std::string arrange() {
    bind();
    TreeLayout layout(view.get(), 90, 90, 90);
    layout.marginX = layout.marginY = 15;
    return thrownText([&] { layout.arrange(); });
  }
  std::map<Vertex*, Position> positions() {
    std::map<Vertex*, Position> all;
    for (const auto& member : graph->vertexMap()) all[member.first] = at(member.first);
    return all;
  }
  // Leaves below `parent`, in creation order.
  std::vector<Vertex*> children(Vertex* parent, int count) {
    std::vector<Vertex*> made;
    for (int i = 0; i < count; ++i) {
      made.push_back(vertex());
      edge(parent, made.back());
    }
    return made;
  }
};

TEST(TreeLayout, SingleVertexLandsAtTheMargins) {
  TreeFixture fixture;
  Vertex* v = fixture.vertex();
  ASSERT_EQ(fixture.arrange(), "");
  EXPECT_EQ(fixture.at(v), LayoutFixture::Position(15, 15));
}

// One level per depth; a parent stands above its only child, or above the middle of its
// first and last children.
TEST(TreeLayout, ParentStandsAboveTheMiddleOfItsChildren) {
  for (int count : {1, 2, 3, 4}) {
    TreeFixture fixture;
    Vertex* parent = fixture.vertex();
    std::vector<Vertex*> children = fixture.children(parent, count);
    ASSERT_EQ(fixture.arrange(), "");
    EXPECT_EQ(fixture.at(parent).second, 15);
    EXPECT_EQ(fixture.at(children.front()), LayoutFixture::Position(15, 105)) << count;
    EXPECT_EQ(fixture.at(parent).first, (fixture.at(children.front()).first + fixture.at(children.back()).first) / 2)
        << count;
  }
}

TEST(TreeLayout, NeighbouringLeavesKeepHalfTheirWidthsPlusTheSeparation) {
  TreeFixture fixture;
  Vertex* parent = fixture.vertex();
  std::vector<Vertex*> leaves = fixture.children(parent, 2);
  fixture.bind();
  fixture.view->setVertexView(leaves[1], VertexViewFactory::instance()->acquireSquareDotView(
                                             true, DotView::Gray, DotView::Gray, DotView::E, DotView::W, 12));
  ASSERT_EQ(fixture.arrange(), "");
  EXPECT_EQ(fixture.at(leaves[1]).first - fixture.at(leaves[0]).first, (18 + 24) / 2 + 90);
}

// The second tree's right child reaches below its left sibling's level and further left
// than its root, so the tree is moved right until its leftmost vertex stands 90 right of
// the first tree's rightmost one.
TEST(TreeLayout, SecondTreeStartsASeparationRightOfTheFirst) {
  TreeFixture fixture;
  Vertex* first = fixture.vertex();
  fixture.children(first, 3);
  Vertex* second = fixture.vertex();
  fixture.children(second, 1);
  Vertex* wide = fixture.vertex();
  fixture.edge(second, wide);
  fixture.children(wide, 5);
  ASSERT_EQ(fixture.arrange(), "");
  int firstRight = -1000000, secondLeft = 1000000;
  for (const auto& [member, position] : fixture.positions())
    if (member->id() < second->id())
      firstRight = std::max(firstRight, position.first);
    else
      secondLeft = std::min(secondLeft, position.first);
  EXPECT_EQ(secondLeft, firstRight + 90);
}

// Subtrees that would overlap are pushed apart: on every level, neighbouring vertices end
// at least the subtree separation apart, and parents stay above their children's middle.
TEST(TreeLayout, NeighbouringSubtreesKeepTheSeparationOnEveryLevel) {
  struct Shape {
    const char* name;
    std::vector<int> childCounts;  // children of each child of the root
    int leaves;                    // leaves below every grandchild
  };
  for (const Shape& shape : {Shape{"two wide", {5, 5}, 0}, Shape{"wide, narrow, wide", {6, 0, 1, 6}, 0},
                             Shape{"deep right", {1, 0, 4}, 3}}) {
    TreeFixture fixture;
    Vertex* root = fixture.vertex();
    std::map<Vertex*, std::vector<Vertex*>> childrenOf;
    for (int count : shape.childCounts) {
      Vertex* child = fixture.vertex();
      fixture.edge(root, child);
      childrenOf[root].push_back(child);
      childrenOf[child] = fixture.children(child, count);
      for (Vertex* grandchild : childrenOf[child]) childrenOf[grandchild] = fixture.children(grandchild, shape.leaves);
    }
    ASSERT_EQ(fixture.arrange(), "") << shape.name;
    std::map<int, std::vector<int>> levels;
    for (const auto& [member, position] : fixture.positions()) levels[position.second].push_back(position.first);
    for (auto& [y, xs] : levels) {
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], 90) << shape.name << " y " << y;
    }
    for (const auto& [parent, children] : childrenOf) {
      if (children.empty()) continue;
      EXPECT_EQ(fixture.at(parent).first, (fixture.at(children.front()).first + fixture.at(children.back()).first) / 2)
          << shape.name;
    }
  }
}

// An isolated vertex is a tree of its own; its place among the trees follows its X.
TEST(TreeLayout, IsolatedVerticesAreRootsSortedByX) {
  for (int isolatedX : {10, 90}) {
    TreeFixture fixture;
    Vertex* isolated = fixture.vertex();
    Vertex* root = fixture.vertex();
    fixture.children(root, 1);
    fixture.bind();
    fixture.place(isolated, isolatedX, 0);
    TreeLayout layout(fixture.view.get(), 90, 90, 90);
    layout.collectRoots();
    EXPECT_EQ(layout.roots, (isolatedX < 50 ? std::vector<Vertex*>{isolated, root} : std::vector<Vertex*>{root, isolated}));
  }
}

TEST(TreeLayout, GraphThatIsNoForestIsRefusedUntouched) {
  struct Shape {
    const char* name;
    std::vector<std::pair<int, int>> edges;
  };
  for (const Shape& shape : {Shape{"cycle", {{0, 1}, {1, 2}, {2, 0}}}, Shape{"two in-edges", {{0, 2}, {1, 2}}},
                             Shape{"self-loop", {{0, 1}, {1, 1}}}}) {
    TreeFixture fixture;
    std::vector<Vertex*> vertices{fixture.vertex(), fixture.vertex(), fixture.vertex()};
    for (const auto& [from, to] : shape.edges) fixture.edge(vertices[from], vertices[to]);
    fixture.bind();
    for (int i = 0; i < 3; ++i) fixture.place(vertices[i], 7 * i, 3 * i);
    const auto before = fixture.positions();
    EXPECT_EQ(fixture.arrange(), "TreeLayout error: Graph is not a tree") << shape.name;
    EXPECT_EQ(fixture.positions(), before) << shape.name;
  }
}

TEST(TreeLayout, MissingPropertiesGiveTheRequirementText) {
  Levels noModifier = programLevels();
  noModifier.graphVertex = {&prototypeOf<_I1>(), &prototypeOf<_V1>()};
  Levels noPositions = programLevels();
  noPositions.vertexView = {&prototypeOf<X>(), &prototypeOf<Selected>()};
  for (const Levels& levels : {noModifier, noPositions}) {
    TreeFixture fixture(levels);
    fixture.children(fixture.vertex(), 2);
    EXPECT_EQ(fixture.arrange(),
              "TreeLayout requires that vertices have the following properties:\n"
              "\tX and Y at view or graph level,\n"
              "\t_I1, _I2 and _V1 system properties at graph level");
  }
}

// Siblings and trees are ordered by their current X, equal X by identifier, so a second
// run gives the same picture.
TEST(TreeLayout, RerunKeepsTheOrderOfSiblingsAndTrees) {
  TreeFixture fixture;
  Vertex* left = fixture.vertex();
  std::vector<Vertex*> siblings = fixture.children(left, 3);
  Vertex* right = fixture.vertex();
  fixture.children(right, 2);
  fixture.bind();
  fixture.place(right, 0, 0);
  fixture.place(left, 500, 0);
  fixture.place(siblings[0], 300, 0);
  fixture.place(siblings[1], 100, 0);
  fixture.place(siblings[2], 300, 0);
  ASSERT_EQ(fixture.arrange(), "");
  const auto first = fixture.positions();
  EXPECT_LT(first.at(right).first, first.at(left).first);
  EXPECT_LT(first.at(siblings[1]).first, first.at(siblings[0]).first);
  EXPECT_LT(first.at(siblings[0]).first, first.at(siblings[2]).first);
  ASSERT_EQ(fixture.arrange(), "");
  EXPECT_EQ(fixture.positions(), first);
}

}  // namespace
}  // namespace qk::test
