// Border points of rectangle and polygon contours.
#include <gtest/gtest.h>

#include <vector>

#include "graphview/PolygonContour.h"
#include "graphview/RectContour.h"

namespace qk::test {
namespace {

// Fills the base class's points and then works out the line coefficients from them. The order
// matters, because computeCoefficients() takes no argument and reads the stored points.
struct Outline : PolygonContour {
  explicit Outline(std::vector<Point> outline) {
    points = std::move(outline);
    computeCoefficients();
  }
};

// The folder outline of a 32-pixel folder icon.
const std::vector<Point> folder32{{-15, -3}, {-15, 1},   {-4, 12}, {0, 12},  {15, 1},   {15, -2},
                                  {4, -10},  {1, -10},   {-8, -5}, {-11, -6}, {-15, -3}, {-15, -3}};

struct BorderCase {
  Point direction;
  double scaleX, scaleY;
  Point first, second;
};

// Pairs of ints compare by value and print both numbers when an expectation fails.
std::pair<int, int> xy(Point p) { return {p.x, p.y}; }

class RectBorders : public ::testing::TestWithParam<BorderCase> {};

TEST_P(RectBorders, OnePixelOutside) {
  const RectContour rectangle(32, 32);
  Point first, second;
  rectangle.getBorderPoint(GetParam().direction, first, second, GetParam().scaleX, GetParam().scaleY);
  EXPECT_EQ(xy(first), xy(GetParam().first));
  EXPECT_EQ(xy(second), xy(GetParam().second));
}

// Half of 32 is 16, and one pixel outside makes 17. Towards (10, 20) the bottom is met at x = 17 *
// 10 / 20 = 8.5, cut to 8, and the second point is the next pixel along the same side. The scale
// comes before the extra pixel: 16 * 2.0 + 1 = 33 and 16 * 0.5 + 1 = 9. A zero direction gives the
// same corner twice.
INSTANTIATE_TEST_SUITE_P(ThirtyTwo, RectBorders,
                         ::testing::Values(BorderCase{{10, 0}, 1, 1, {17, 0}, {17, 1}},
                                           BorderCase{{-10, 0}, 1, 1, {-17, 0}, {-17, 1}},
                                           BorderCase{{10, 20}, 1, 1, {8, 17}, {7, 17}},
                                           BorderCase{{-10, 20}, 1, 1, {-8, 17}, {-7, 17}},
                                           BorderCase{{-10, -20}, 1, 1, {-8, -17}, {-9, -17}},
                                           BorderCase{{0, 0}, 1, 1, {17, 17}, {17, 17}},
                                           BorderCase{{10, 0}, 2.0, 0.5, {33, 0}, {33, 1}},
                                           BorderCase{{0, -10}, 2.0, 0.5, {0, -9}, {1, -9}}));

TEST(PolygonContour, CoefficientsPerSegment) {
  const Outline folder(folder32);
  ASSERT_EQ(folder.a().size(), 11u);
  // For (-15, -3) to (-15, 1), a is -3 - 1 = -4 and b is 0; c makes a * x + b * y + c zero on the
  // line, hence -60.
  EXPECT_EQ(folder.a()[0], -4);
  EXPECT_EQ(folder.b()[0], 0);
  EXPECT_EQ(folder.c()[0], -60);
  EXPECT_EQ(folder.aSquaredPlusBSquared()[0], 16);
  EXPECT_EQ(folder.a()[3], 11);  // (0, 12) to (15, 1)
  EXPECT_EQ(folder.c()[3], -180);
  EXPECT_EQ(folder.aSquaredPlusBSquared()[10], 0);  // the closing repeat
}

TEST(PolygonContour, FolderTowardACornerAndFromInside) {
  const Outline folder(folder32);
  Point first, second;
  // Towards (150, 10) y is x / 15, so the ray meets the outline exactly at its corner (15, 1).
  folder.getBorderPoint({150, 10}, first, second, 1.0, 1.0);
  EXPECT_EQ(xy(first), xy({15, 1}));
  EXPECT_EQ(xy(second), xy({15, 2}));
  folder.getBorderPoint({-80, -50}, first, second, 1.0, 1.0);
  EXPECT_EQ(xy(first), xy({-8, -5}));
  // A direction point inside the outline meets nothing: the passed point stays.
  first = {7, 7};
  // The second point is still written, one pixel below the kept first one.
  folder.getBorderPoint({3, 2}, first, second, 1.0, 1.0);
  EXPECT_EQ(xy(first), xy({7, 7}));
  EXPECT_EQ(xy(second), xy({7, 8}));
}

TEST(PolygonContour, SegmentsAreTriedFromTheLast) {
  // The ray from (100, 0) crosses x = 10 (the first segment) and x = 20 (a later one).
  const Outline zigzag({{10, -10}, {10, 10}, {20, 10}, {20, -10}, {10, -10}});
  Point first, second;
  // The closing segment at y = -10 is not crossed, so the one at x = 20 is the first hit from the
  // end.
  zigzag.getBorderPoint({100, 0}, first, second, 1.0, 1.0);
  EXPECT_EQ(xy(first), xy({20, 0}));
  // Scaled by two the same outline is met at x = 40.
  zigzag.getBorderPoint({100, 0}, first, second, 2.0, 2.0);
  EXPECT_EQ(xy(first), xy({40, 0}));
}

}  // namespace
}  // namespace qk::test
