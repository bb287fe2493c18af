// The draw index against a plain walk of every item: a query never misses an item whose box
// (or, for a straight edge, whose line) meets the area, answers each once and in drawing
// order, and answers nothing far from the area, however large the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "graphview/DrawIndex.h"
#include "graphview/ViewEntry.h"

namespace qk::test {
namespace {

bool meets(const Rectangle& a, const Rectangle& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

Rectangle widened(const Rectangle& r, std::int32_t by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The distance from the point to the segment.
double distance(double px, double py, Point a, Point b) {
  const double vx = b.x - a.x, vy = b.y - a.y, wx = px - a.x, wy = py - a.y;
  const double length2 = vx * vx + vy * vy;
  const double t = length2 == 0 ? 0 : std::clamp((wx * vx + wy * vy) / length2, 0.0, 1.0);
  return std::hypot(wx - t * vx, wy - t * vy);
}

// The distance from the point to the rectangle (0 inside).
double distance(double px, double py, const Rectangle& r) {
  return std::hypot(std::max({r.left - px, 0.0, px - r.right}), std::max({r.top - py, 0.0, py - r.bottom}));
}

// Whether the segment passes through the rectangle (clipped against each side in turn).
bool crosses(Point a, Point b, const Rectangle& r) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - double(r.left), r.right - double(a.x), a.y - double(r.top),
                                                  r.bottom - double(a.y)};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// The distance between the edge's line and the rectangle.
double lineDistance(const DrawIndex::EdgeItem& edge, const Rectangle& r) {
  if (crosses(edge.first, edge.second, r)) return 0;
  double nearest = std::min(distance(edge.first.x, edge.first.y, r), distance(edge.second.x, edge.second.y, r));
  for (double x : {double(r.left), double(r.right)})
    for (double y : {double(r.top), double(r.bottom)}) nearest = std::min(nearest, distance(x, y, edge.first, edge.second));
  return nearest;
}

struct Drawing {
  // `vertices` random boxes of up to 200 x 40 (labels) over a plane of `extent` pixels with
  // negative coordinates too, every 97th left unplaced; edges between random vertex centres,
  // straight lines except every 5th.
  Drawing(int vertices, int edgeCount, int extent, unsigned seed) : entries(vertices + edgeCount) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> at(-extent / 4, extent), width(4, 200), height(4, 40);
    std::vector<DrawIndex::VertexItem> vertexItems;
    std::vector<bool> vertexUnplaced;
    for (int i = 0; i < vertices; ++i) {
      const int x = at(random), y = at(random);
      vertexItems.push_back({&entries[i], {x, y, x + width(random), y + height(random)}, {x, y}});
      vertexUnplaced.push_back(i % 97 == 3);
    }
    std::vector<DrawIndex::EdgeItem> edgeItems;
    std::vector<bool> edgeUnplaced;
    for (int i = 0; i < edgeCount; ++i) {
      const Rectangle& a = vertexItems[random() % vertices].box;
      const Rectangle& b = vertexItems[random() % vertices].box;
      const Point p{a.left, a.top}, q{b.left, b.top};
      const bool line = i % 5 != 0;
      const Rectangle box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
      edgeItems.push_back({&entries[vertices + i], p, q, line ? box : widened(box, 30), line});
      edgeUnplaced.push_back(i % 89 == 7);
    }
    index.build(vertexItems, vertexUnplaced, edgeItems, edgeUnplaced);
    unplacedVertices = vertexUnplaced;
    unplacedEdges = edgeUnplaced;
  }

  std::vector<ViewEntry> entries;
  std::vector<bool> unplacedVertices, unplacedEdges;
  DrawIndex index;
};

struct QueryCase {
  const char* name;
  int vertices, edges, extent;
};

class DrawIndexQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(DrawIndexQueries, AnswerEveryItemThatMeetsTheAreaOnceInOrderAndNothingFar) {
  const QueryCase& c = GetParam();
  Drawing drawing(c.vertices, c.edges, c.extent, 11);
  DrawIndex& index = drawing.index;
  // A new drawing order: the index's items in reverse.
  std::vector<ViewEntry*> order;
  for (auto item = index.vertexItems().rbegin(); item != index.vertexItems().rend(); ++item)
    order.push_back(item->entry);
  std::mt19937 random(5);
  std::uniform_int_distribution<int> at(-c.extent / 3, c.extent + 100), side(1, 1400);
  std::vector<std::uint32_t> vertices, edges;
  for (int round = 0; round < 300; ++round) {
    if (round == 150) index.setOrder(order);
    const int x = at(random), y = at(random);
    const Rectangle area{x, y, x + side(random), y + side(random) / 2};
    index.query(area, vertices, edges);
    const std::set<std::uint32_t> vertexSet(vertices.begin(), vertices.end()), edgeSet(edges.begin(), edges.end());
    ASSERT_EQ(vertexSet.size(), vertices.size()) << "a vertex answered twice";
    ASSERT_EQ(edgeSet.size(), edges.size()) << "an edge answered twice";
    // Drawing order: the index's order, reversed from round 150 on.
    if (round < 150)
      EXPECT_TRUE(std::is_sorted(vertices.begin(), vertices.end()));
    else
      EXPECT_TRUE(std::is_sorted(vertices.rbegin(), vertices.rend()));
    EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
    // A cell listed for a line lies within a cell's width and the reach of it.
    const double near = index.cellSize() + DrawIndex::lineReach;
    for (std::uint32_t i = 0; i < index.vertexItems().size(); ++i) {
      const bool answered = vertexSet.count(i) != 0;
      if (drawing.unplacedVertices[i]) {
        EXPECT_TRUE(answered) << "unplaced vertex " << i;
      } else if (meets(index.vertexItems()[i].box, area)) {
        EXPECT_TRUE(answered) << "vertex " << i << " meets the area";
      } else if (answered) {
        EXPECT_TRUE(meets(index.vertexItems()[i].box, widened(area, index.cellSize()))) << "vertex " << i << " is far";
      }
    }
    for (std::uint32_t i = 0; i < index.edgeItems().size(); ++i) {
      const DrawIndex::EdgeItem& edge = index.edgeItems()[i];
      const bool answered = edgeSet.count(i) != 0;
      if (drawing.unplacedEdges[i]) {
        EXPECT_TRUE(answered) << "unplaced edge " << i;
      } else if (edge.line ? lineDistance(edge, area) <= DrawIndex::lineReach : meets(edge.box, area)) {
        EXPECT_TRUE(answered) << "edge " << i << " meets the area";
      } else if (answered && edge.line) {
        // Listed along its line only: a long edge is never answered for the far corner of
        // its rectangle.
        EXPECT_LE(lineDistance(edge, area), 2.0 * near) << "edge " << i << " is far";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Draw, DrawIndexQueries,
    ::testing::Values(QueryCase{"Empty", 0, 0, 1000}, QueryCase{"One", 1, 0, 10},
                      QueryCase{"Sparse", 40, 30, 20000}, QueryCase{"Dense", 5000, 4999, 6000},
                      QueryCase{"LongEdges", 300, 2000, 40000}, QueryCase{"Crowded", 3000, 3000, 1500}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// A long straight edge is listed only near its line; the same edge as a shape is listed over
// its whole rectangle.
TEST(DrawIndex, LongLineIsFoundAlongItsLineOnly) {
  std::vector<ViewEntry> entries(2 + 400);
  std::vector<DrawIndex::VertexItem> vertices;
  // Enough small vertices that the cells are small next to the edge.
  for (int i = 0; i < 400; ++i) {
    const int x = (i % 20) * 250, y = (i / 20) * 250;
    vertices.push_back({&entries[2 + i], {x, y, x + 20, y + 20}, {x, y}});
  }
  const Point from{0, 0}, to{5000, 5000};
  const Rectangle box{0, 0, 5000, 5000};
  DrawIndex index;
  index.build(vertices, std::vector<bool>(vertices.size(), false),
              {{&entries[0], from, to, box, true}, {&entries[1], from, to, box, false}}, {false, false});
  std::vector<std::uint32_t> foundVertices, foundEdges;
  index.query({2500, 2497, 2510, 2499}, foundVertices, foundEdges);  // on the line
  EXPECT_EQ(foundEdges, (std::vector<std::uint32_t>{0, 1}));
  index.query({4000, 300, 4010, 310}, foundVertices, foundEdges);  // in the far corner
  EXPECT_EQ(foundEdges, (std::vector<std::uint32_t>{1}));
}

}  // namespace
}  // namespace qk::test
