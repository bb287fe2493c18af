// The force-directed layout with the diagram's separation of 80 and margins of 15.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "graphview/ForceDirectedLayout.h"
#include "LayoutTestSupport.h"

namespace qk::test {
namespace {

struct ForceFixture : LayoutFixture {
  using LayoutFixture::LayoutFixture;
  // Arranges the graph; answers the error text, "" on success.
  std::string arrange(std::int32_t separation = 80, std::int32_t iterations = 500, std::int32_t margin = 15) {
    bind();
    ForceDirectedLayout layout(view.get(), separation, iterations);
    layout.marginX = layout.marginY = margin;
    return thrownText([&] { layout.arrange(); });
  }
  // Vertices at the given places.
  std::vector<Vertex*> at(const std::vector<Position>& places) {
    std::vector<Vertex*> made;
    for (std::size_t i = 0; i < places.size(); ++i) made.push_back(vertex());
    bind();
    for (std::size_t i = 0; i < places.size(); ++i) place(made[i], places[i].first, places[i].second);
    return made;
  }
  using LayoutFixture::at;
};

TEST(ForceDirectedLayout, ConstantsForTheDiagramsSeparation) {
  LayoutFixture fixture;
  ForceDirectedLayout layout(fixture.view.get(), 80, 500);
  EXPECT_FLOAT_EQ(layout.restLength, 60.0f);
  EXPECT_FLOAT_EQ(layout.restLengthSquared, 3600.0f);
  EXPECT_FLOAT_EQ(layout.stepFactor, 0.08f);
  EXPECT_FLOAT_EQ(layout.largestMove, 40.0f);
  EXPECT_FLOAT_EQ(layout.repulsionRange, 240.0f);
  EXPECT_FLOAT_EQ(layout.repulsionRangeSquared, 57600.0f);
  EXPECT_FLOAT_EQ(layout.springCap, 240.0f);
  EXPECT_FLOAT_EQ(layout.springCapSquared, 57600.0f);
  EXPECT_FLOAT_EQ(layout.randomOffset, 40.1f);
}

// The separation is checked first, even for a graph without vertices; a separation below 1
// would make every constant 0 and every force a division by zero.
TEST(ForceDirectedLayout, SeparationOutOfRangeIsRefused) {
  struct Case {
    std::int32_t separation;
    const char* error;
  };
  for (const Case& c : {Case{15000, ""}, Case{15001, "Separation is too big"}, Case{1, ""},
                        Case{0, "Separation is too small"}, Case{-80, "Separation is too small"}}) {
    ForceFixture empty;
    EXPECT_EQ(empty.arrange(c.separation), c.error) << c.separation;
    ForceFixture two;
    const std::vector<Vertex*> v = two.at({{100, 100}, {100, 100}});
    EXPECT_EQ(two.arrange(c.separation, 3), c.error) << c.separation;
    if (*c.error != '\0') {
      EXPECT_EQ(two.at(v[1]), LayoutFixture::Position(100, 100)) << c.separation;
    }
  }
}

TEST(ForceDirectedLayout, MissingPositionsGiveTheRequirementText) {
  Levels levels = programLevels();
  levels.vertexView = {&prototypeOf<Y>()};
  ForceFixture fixture(levels);
  fixture.vertex();
  EXPECT_EQ(fixture.arrange(), "ForceDirectedLayout requires the following vertex properties:\n\tX, Y");
}

TEST(ForceDirectedLayout, SingleVertexEndsAtTheMargins) {
  ForceFixture fixture;
  const std::vector<Vertex*> v = fixture.at({{300, -40}});
  ASSERT_EQ(fixture.arrange(), "");
  EXPECT_EQ(fixture.at(v[0]), LayoutFixture::Position(15, 15));
}

// Coincident vertices are pushed apart in a pseudo-random direction; every thread's
// generator starts alike, so fresh threads give the same picture. The drawing's smallest
// x and y stand at the margins.
TEST(ForceDirectedLayout, CoincidentVerticesPartAlikeInFreshThreads) {
  auto runInThread = [] {
    std::vector<LayoutFixture::Position> result;
    std::thread([&result] {
      ForceFixture fixture;
      const std::vector<Vertex*> v = fixture.at({{200, 200}, {200, 200}, {200, 200}});
      fixture.edge(v[0], v[1]);
      if (fixture.arrange() != "") return;
      for (Vertex* member : v) result.push_back(fixture.at(member));
    }).join();
    return result;
  };
  const std::vector<LayoutFixture::Position> first = runInThread();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(runInThread(), first);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  int left = 1 << 30, top = 1 << 30;
  for (const auto& [x, y] : first) left = std::min(left, x), top = std::min(top, y);
  EXPECT_EQ(left, 15);
  EXPECT_EQ(top, 15);
}

// A vertex far off at the margins pins the translation to 0, so the others' raw moves show:
// crowded vertices push hard, yet none moves more than s / 2 per axis in one iteration.
TEST(ForceDirectedLayout, OneIterationMovesAtMostHalfTheSeparationPerAxis) {
  ForceFixture fixture;
  const std::vector<LayoutFixture::Position> places{{0, 0}, {1000, 1000}, {1003, 1000}, {1000, 1002}, {1004, 1005}};
  const std::vector<Vertex*> v = fixture.at(places);
  fixture.edge(v[1], v[4]);
  ASSERT_EQ(fixture.arrange(80, 1, 0), "");
  int largest = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    largest = std::max(largest, std::abs(fixture.at(v[i]).first - places[i].first));
    largest = std::max(largest, std::abs(fixture.at(v[i]).second - places[i].second));
  }
  EXPECT_EQ(fixture.at(v[0]), LayoutFixture::Position(0, 0));
  EXPECT_EQ(largest, 40);
}

// Repulsion ends at three separations (240 px): unjoined vertices farther apart stay put.
TEST(ForceDirectedLayout, VerticesOutOfRangeDoNotRepel) {
  ForceFixture fixture;
  const std::vector<Vertex*> v = fixture.at({{100, 100}, {400, 100}});
  ASSERT_EQ(fixture.arrange(), "");
  EXPECT_EQ(fixture.at(v[0]), LayoutFixture::Position(15, 15));
  EXPECT_EQ(fixture.at(v[1]), LayoutFixture::Position(315, 15));
}

}  // namespace
}  // namespace qk::test
