// The straight edge view's geometry through the recording tools: arrow heads, labels,
// bends of parallel edges, loops, hit tests and the area an edge covers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphview/StraightEdgeView.h"
#include "ViewPlacing.h"

namespace qk::test {
namespace {

std::string text(const std::vector<Point>& points) {
  std::string out;
  for (Point p : points) out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return out;
}
using qk::test::text;  // the rectangle's, beside this one

// Dots of half size 9 at a and b, one edge from a to b; the edge's Name and Weight at graph
// level when asked for.
struct OneEdge : ViewFixture {
  explicit OneEdge(Point at, Point to, bool labels = false) : ViewFixture(levels(labels)) {
    a = vertex(), b = vertex();
    e = edge(a, b);
    view->setGraph(graph);
    place(*this, a, at.x, at.y);
    place(*this, b, to.x, to.y);
  }
  static Levels levels(bool labels) {
    Levels chosen;
    if (labels) chosen.graphEdge = {&prototypeOf<Selected>(), &prototypeOf<Name>(), &prototypeOf<Weight>()};
    return chosen;
  }
  StraightEdgeView& edgeView() { return static_cast<StraightEdgeView&>(*view->edgeSequence()[0]->edgeView()); }
  ActualProperties* values() { return view->edgeProperties(e); }
  template <class P>
  qk::Placed<P>& label() {
    return *graph->edgeProperties(e)->find(prototypeOf<P>()).template as<P>();
  }
  StraightEdgeView::Geometry geometry(std::int32_t k) {
    return edgeView().edgeGeometry(*e, *view, view->vertexPosition(a), view->vertexPosition(b), k);
  }
  Vertex *a, *b;
  Edge* e;
};

std::vector<Point> mainLine(const StraightEdgeView::Geometry& g) { return {g.main, g.main + g.count}; }

TEST(StraightEdgeViewDraw, HorizontalEdgeArrowAndLabels) {
  OneEdge fixture({100, 100}, {300, 100}, true);
  fixture.label<Name>().set(L"ab");
  std::vector<Point> polyline;
  fixture.edgeView().draw(*fixture.e, *fixture.view, fixture.values(), {100, 100}, {300, 100}, &polyline);
  EXPECT_EQ(text(polyline), "(110,100)(290,100)");
  const auto& calls = fixture.view->tools.calls;
  // Wings at (-13, +-4) from the end, for the line and its shade one pixel below.
  EXPECT_TRUE(recorded(fixture.view->tools, "drawLineSelectedPen (277,104) (290,100)"));
  EXPECT_TRUE(recorded(fixture.view->tools, "drawLineSelectedPen (277,96) (290,100)"));
  EXPECT_TRUE(recorded(fixture.view->tools, "drawLineSelectedPen (277,105) (290,101)"));
  // Name "ab" (14 x 12) with its bottom centre 4 px above the middle, Weight "[1]" (20 x 12)
  // with its top centre 4 px below.
  EXPECT_TRUE(recorded(fixture.view->tools, "drawText ab Tahoma 75 (192,84,208,96) rgb(64,64,64)"));
  EXPECT_TRUE(recorded(fixture.view->tools, "drawText [1] Tahoma 75 (189,104,211,116) rgb(128,128,128)"));
  EXPECT_EQ(calls.back(), "drawText [1] Tahoma 75 (189,104,211,116) rgb(128,128,128)");
  EXPECT_EQ(calls.front().substr(0, 9), "selectPen");
  EXPECT_TRUE(recorded(fixture.view->tools, "restorePen"));
}

struct BendCase {
  std::int32_t k;
  const char* line;
};

class ParallelBends : public ::testing::TestWithParam<BendCase> {};

TEST_P(ParallelBends, BendByTheNumber) {
  // start (110, 100), end (290, 100): half length 90, bend offset 90 x tan(beta).
  OneEdge fixture({100, 100}, {300, 100});
  EXPECT_EQ(text(mainLine(fixture.geometry(GetParam().k))), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Horizontal, ParallelBends,
    ::testing::Values(BendCase{0, "(110,100)(290,100)"}, BendCase{1, "(110,100)(200,129)(290,100)"},
                      BendCase{-1, "(110,100)(200,71)(290,100)"},
                      BendCase{4, "(110,100)(200,140)(290,100)"},     // beta = 4 pi / 30
                      BendCase{-4, "(110,100)(200,-176)(290,100)"},   // beta = -4 pi / 10
                      BendCase{-5, "(110,100)(290,100)"}),            // beta = -pi / 2: straight
    [](const auto& info) { return "k" + std::to_string(info.param.k + 10); });

TEST(StraightEdgeViewGeometry, ParallelNumberComesFromTheViewLevelValue) {
  OneEdge fixture({100, 100}, {300, 100});
  StraightEdgeView& view = fixture.edgeView();
  EXPECT_EQ(view.parallelIndex(nullptr), 0);
  edgeViewLevel<_I1>(*fixture.view, fixture.e).set(-1);
  EXPECT_EQ(view.parallelIndex(fixture.values()), -1);
  std::vector<Point> polyline;
  view.draw(*fixture.e, *fixture.view, fixture.values(), {100, 100}, {300, 100}, &polyline);
  EXPECT_EQ(text(polyline), "(110,100)(200,71)(290,100)");
}

TEST(StraightEdgeViewGeometry, Loop) {
  OneEdge fixture({100, 100}, {300, 100});
  // L = 8 x 18; alpha = pi / 6 and pi / 6 + pi / 20; ends on the square's border.
  const StraightEdgeView::Geometry g = fixture.edgeView().loopGeometry(*fixture.e, *fixture.view, {100, 100}, 0);
  EXPECT_EQ(text(mainLine(g)), "(110,105)(224,171)(211,190)(110,108)");
  EXPECT_EQ(text({g.shade, g.shade + g.count}), "(110,106)(224,172)(211,191)(110,109)");
  EXPECT_EQ(text({g.arrow, g.arrow + 3}), "(123,113)(110,108)(117,119)");
  EXPECT_EQ(text({g.labelPoints, g.labelPoints + 3}), "(224,171)(224,171)(211,190)");
}

struct HitCase {
  Point from, to, point;
  bool hit, first, second;
};

class EdgeHits : public ::testing::TestWithParam<HitCase> {};

TEST_P(EdgeHits, LineAndEnds) {
  const HitCase& c = GetParam();
  OneEdge fixture(c.from, c.to);
  StraightEdgeView& view = fixture.edgeView();
  EXPECT_EQ(view.hitTest(*fixture.e, *fixture.view, fixture.values(), c.from, c.to, c.point), c.hit);
  EXPECT_EQ(view.hitTestFirstEnd(*fixture.e, *fixture.view, fixture.values(), c.from, c.to, c.point), c.first);
  EXPECT_EQ(view.hitTestSecondEnd(*fixture.e, *fixture.view, fixture.values(), c.from, c.to, c.point), c.second);
}

// The horizontal line runs (110, 100)-(290, 100), the diagonal (110, 110)-(290, 290); the
// test point is taken one pixel to the left.
INSTANTIATE_TEST_SUITE_P(
    Straight, EdgeHits,
    ::testing::Values(HitCase{{100, 100}, {300, 100}, {201, 101}, true, false, false},
                      HitCase{{100, 100}, {300, 100}, {201, 99}, true, false, false},
                      HitCase{{100, 100}, {300, 100}, {201, 102}, false, false, false},
                      HitCase{{100, 100}, {300, 100}, {114, 104}, false, true, false},
                      HitCase{{100, 100}, {300, 100}, {115, 100}, true, false, false},
                      HitCase{{100, 100}, {300, 100}, {286, 96}, false, false, true},
                      HitCase{{100, 100}, {300, 100}, {285, 100}, true, false, false},
                      HitCase{{100, 100}, {300, 300}, {201, 203}, true, false, false},    // distance^2 4.5
                      HitCase{{100, 100}, {300, 300}, {201, 204}, false, false, false}));  // distance^2 8

TEST(StraightEdgeViewRectangle, WeightWidensIt) {
  {
    OneEdge fixture({100, 100}, {300, 100});
    EXPECT_EQ(text(fixture.edgeView().getRectangle(*fixture.e, *fixture.view, fixture.values())), "110,96,290,104");
  }
  OneEdge fixture({100, 100}, {300, 100}, true);
  EXPECT_EQ(text(fixture.edgeView().getRectangle(*fixture.e, *fixture.view, fixture.values())), "70,-44,330,244");
  fixture.label<Weight>().set(12345);
  fixture.label<Name>().set(L"ab");
  EXPECT_EQ(text(fixture.edgeView().getRectangle(*fixture.e, *fixture.view, fixture.values())),
            "-90,-44,490,244");
}

struct EdgeLabelCase {
  Point p1, p2, p3;
  std::int32_t side;
  const char* rectangle;
};

class LabelRectangles : public ::testing::TestWithParam<EdgeLabelCase> {};

TEST_P(LabelRectangles, StandOnTheirSide) {
  OneEdge fixture({100, 100}, {300, 100});
  const EdgeLabelCase& c = GetParam();
  EXPECT_EQ(text(fixture.edgeView().labelRectangle(c.p1, c.p2, c.p3, {20, 10}, c.side)), c.rectangle);
}

// Extent 20 x 10, offset 4; the anchor is the middle of p2-p3 or the point p2.
INSTANTIATE_TEST_SUITE_P(
    Sides, LabelRectangles,
    ::testing::Values(EdgeLabelCase{{0, 0}, {0, 0}, {-100, 0}, -1, "-61,4,-39,14"},     // leftward: Name below
                      EdgeLabelCase{{0, 0}, {0, 0}, {0, 100}, -1, "4,44,24,56"},        // down: Name right
                      EdgeLabelCase{{0, 0}, {0, 0}, {0, -100}, 1, "4,-56,24,-44"},      // up: Weight right
                      EdgeLabelCase{{0, 0}, {50, 50}, {100, 0}, -1, "52,38,72,48"},     // down-right bend
                      EdgeLabelCase{{0, 0}, {50, -50}, {100, 0}, 1, "52,-48,72,-38"},   // up-right bend
                      EdgeLabelCase{{0, 0}, {-50, 50}, {-100, 0}, 1, "-72,38,-52,48"},  // down-left bend
                      EdgeLabelCase{{0, 0}, {0, 0}, {100, 0}, 0, "39,-6,61,6"}));       // centred

TEST(StraightEdgeViewLabels, SideOutsideTheRangeIsRefused) {
  OneEdge fixture({100, 100}, {300, 100});
  EXPECT_THROW(fixture.edgeView().labelRectangle({0, 0}, {0, 0}, {10, 0}, {20, 10}, 2), std::runtime_error);
}

}  // namespace
}  // namespace qk::test
