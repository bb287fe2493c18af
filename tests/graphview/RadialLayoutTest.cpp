// The radial layout with the diagram's settings: first ring 110, damping 0.85f, margins 15.
#include <gtest/gtest.h>

#include <cmath>

#include "graphview/RadialLayout.h"
#include "LayoutTestSupport.h"

namespace qk::test {
namespace {

struct RadialFixture : LayoutFixture {
  using LayoutFixture::LayoutFixture;
  // Arranges the graph around the given centres; answers the error text, "" on success.
  std::string arrange(std::vector<Vertex*> centres = {}) {
    bind();
    layout = std::make_unique<RadialLayout>(view.get(), 110, static_cast<double>(0.85f));
    layout->marginX = layout->marginY = 15;
    layout->centres = std::move(centres);
    return thrownText([&] { layout->arrange(); });
  }
  // Position relative to another vertex.
  Position offset(Vertex* member, Vertex* origin) {
    return {at(member).first - at(origin).first, at(member).second - at(origin).second};
  }
  std::unique_ptr<RadialLayout> layout;
};

TEST(RadialLayout, RingRadiiShrinkByTheDampingTruncatedPerRing) {
  LayoutFixture fixture;
  RadialLayout layout(fixture.view.get(), 110, static_cast<double>(0.85f));
  const std::int32_t expected[] = {0, 0, 110, 203, 282, 349, 405, 452, 491, 524};
  for (std::int32_t depth = -1; depth <= 8; ++depth) EXPECT_EQ(layout.radius(depth), expected[depth + 1]) << depth;
}

TEST(RadialLayout, SingleVertexLandsAtTheMargins) {
  RadialFixture fixture;
  Vertex* v = fixture.vertex();
  ASSERT_EQ(fixture.arrange(), "");
  EXPECT_EQ(fixture.at(v), LayoutFixture::Position(15, 15));
}

// Four sectors of a quarter circle from angle 0, clockwise on screen: the children stand
// at pi/4, 3pi/4, 5pi/4, 7pi/4, 110 px out, truncated.
TEST(RadialLayout, FourLeavesFillTheCircleInIncidenceOrder) {
  RadialFixture fixture;
  Vertex* centre = fixture.vertex();
  std::vector<Vertex*> leaves;
  for (int i = 0; i < 4; ++i) {
    leaves.push_back(fixture.vertex());
    fixture.edge(centre, leaves.back());
  }
  ASSERT_EQ(fixture.arrange({centre}), "");
  const LayoutFixture::Position expected[] = {{77, 77}, {-77, 77}, {-77, -77}, {77, -77}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fixture.offset(leaves[i], centre), expected[i]) << i;
  EXPECT_EQ(fixture.at(leaves[2]), LayoutFixture::Position(15, 15));
}

// Sectors follow the leaf counts: a child with three leaves gets three quarters of the
// circle, its leaf sibling one quarter; the grandchildren lie on the second ring.
TEST(RadialLayout, SectorsFollowTheLeafCounts) {
  RadialFixture fixture;
  Vertex* centre = fixture.vertex();
  Vertex* branch = fixture.vertex();
  Vertex* leaf = fixture.vertex();
  fixture.edge(centre, branch);
  fixture.edge(centre, leaf);
  std::vector<Vertex*> grandchildren;
  for (int i = 0; i < 3; ++i) {
    grandchildren.push_back(fixture.vertex());
    fixture.edge(branch, grandchildren.back());
  }
  ASSERT_EQ(fixture.arrange({centre}), "");
  const double pi = 3.141592653589793;
  EXPECT_DOUBLE_EQ(fixture.graphLevel<_R1>(branch).get(), 1.5 * pi);
  EXPECT_DOUBLE_EQ(fixture.graphLevel<_R1>(leaf).get(), 0.5 * pi);
  EXPECT_DOUBLE_EQ(fixture.graphLevel<_R2>(leaf).get(), 1.75 * pi);
  for (Vertex* grandchild : grandchildren) {
    const auto [dx, dy] = fixture.offset(grandchild, centre);
    EXPECT_NEAR(std::hypot(dx, dy), 203, 1.5);
  }
}

// The second part has no given centre; it stands twice the margin right of the first,
// and both tops are at the margin.
TEST(RadialLayout, PartsStandSideBySide) {
  RadialFixture fixture;
  Vertex* centre = fixture.vertex();
  std::vector<Vertex*> first{centre};
  for (int i = 0; i < 3; ++i) {
    first.push_back(fixture.vertex());
    fixture.edge(centre, first.back());
  }
  std::vector<Vertex*> second{fixture.vertex(), fixture.vertex(), fixture.vertex()};
  fixture.edge(second[0], second[1]);
  fixture.edge(second[1], second[2]);
  ASSERT_EQ(fixture.arrange({centre}), "");
  ASSERT_EQ(fixture.layout->centres, (std::vector<Vertex*>{centre, second[1]}));
  auto range = [&fixture](const std::vector<Vertex*>& part) {
    int left = 1 << 30, right = -(1 << 30), top = 1 << 30;
    for (Vertex* member : part) {
      left = std::min(left, fixture.at(member).first);
      right = std::max(right, fixture.at(member).first);
      top = std::min(top, fixture.at(member).second);
    }
    return std::vector<int>{left, right, top};
  };
  const std::vector<int> a = range(first), b = range(second);
  EXPECT_EQ(a[0], 15);
  EXPECT_EQ(b[0], a[1] + 30);
  EXPECT_EQ(a[2], 15);
  EXPECT_EQ(b[2], 15);
}

// Without a given centre a part is centred on the vertex farthest from its nearest leaf.
TEST(RadialLayout, PathIsCentredOnItsMiddle) {
  RadialFixture fixture;
  std::vector<Vertex*> path;
  for (int i = 0; i < 5; ++i) path.push_back(fixture.vertex());
  // Edges in an order unlike the path's, so the middle is not found by chance.
  for (int i : {3, 0, 2, 1}) fixture.edge(path[i], path[i + 1]);
  ASSERT_EQ(fixture.arrange(), "");
  EXPECT_EQ(fixture.layout->centres, std::vector<Vertex*>{path[2]});
  EXPECT_EQ(fixture.graphLevel<_I2>(path[2]).get(), 0);
  EXPECT_EQ(fixture.graphLevel<_I2>(path[0]).get(), 2);
}

// A part without leaves (a cycle) is centred on its first vertex; parallel edges and
// self-loops do not keep a vertex from being a leaf.
TEST(RadialLayout, LeafTestCountsDistinctNeighbours) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> edges;
    bool leaf;
  };
  for (const Case& c : {Case{"alone", {}, true}, Case{"one edge", {{0, 1}}, true},
                        Case{"parallel edges", {{0, 1}, {1, 0}, {0, 1}}, true},
                        Case{"self-loop", {{0, 1}, {0, 0}}, true}, Case{"two neighbours", {{0, 1}, {2, 0}}, false}}) {
    LayoutFixture fixture;
    std::vector<Vertex*> v{fixture.vertex(), fixture.vertex(), fixture.vertex()};
    for (const auto& [from, to] : c.edges) fixture.edge(v[from], v[to]);
    fixture.bind();
    IsLeaf isLeaf;
    EXPECT_EQ(isLeaf.test(v[0], fixture.graph), c.leaf) << c.name;
  }
  RadialFixture cycle;
  std::vector<Vertex*> ring{cycle.vertex(), cycle.vertex(), cycle.vertex()};
  for (int i = 0; i < 3; ++i) cycle.edge(ring[(i + 1) % 3], ring[i]);
  ASSERT_EQ(cycle.arrange(), "");
  EXPECT_EQ(cycle.layout->centres, std::vector<Vertex*>{ring[0]});
}

TEST(RadialLayout, MissingPropertiesGiveTheRequirementText) {
  Levels levels = programLevels();
  levels.graphVertex = {&prototypeOf<_I1>(), &prototypeOf<_I2>(), &prototypeOf<_R1>(), &prototypeOf<_V1>()};
  RadialFixture fixture(levels);
  Vertex* v = fixture.vertex();
  EXPECT_EQ(fixture.arrange(),
            "RadialLayout requires that vertices have the following properties:\n"
            "\tX and Y at view or graph level,\n"
            "\t_I1, _I2, _R1, _R2 and _V1 system properties at graph level");
  EXPECT_EQ(fixture.at(v), LayoutFixture::Position(50, 50));
}

}  // namespace
}  // namespace qk::test
