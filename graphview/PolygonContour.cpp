/*
 * Finds where a ray from the centre leaves a polygon outline, and precomputes a line equation for
 * each of its segments. getBorderPoint scales the end points of a segment, hands them to intersect
 * and stops at the first hit, then derives the second point from the first. The coefficients come
 * from the unscaled points and are not used by that search.
 */
#include "graphview/PolygonContour.h"

namespace qk {

namespace {

struct FloatPoint {
  float x, y;
};

float squaredDistance(FloatPoint p, FloatPoint q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y); }

// Where segment A-B meets segment C-D; false when the lines are parallel or the meeting
// point lies off either segment.
bool intersect(FloatPoint a, FloatPoint b, FloatPoint c, FloatPoint d, Point& hit) {
  // Zero also when a and b coincide, so a direction point at the centre gives no hit. For (10, 0)
  // to (0, 0) against (5, 5) to (5, -5), det is 100, p is 0, q is 50 and the meeting point is (5,
  // 0).
  const float det = (c.x - d.x) * (b.y - a.y) - (d.y - c.y) * (a.x - b.x);
  if (det == 0.0f) return false;
  const float p = a.y * b.x - b.y * a.x;
  const float q = c.y * d.x - d.y * c.x;
  const FloatPoint meet{(q * (a.x - b.x) - p * (c.x - d.x)) / det, (p * (d.y - c.y) - q * (b.y - a.y)) / det};
  const float ab = squaredDistance(a, b), cd = squaredDistance(c, d);
  // The point is on both lines already, so it lies within a segment when neither end is farther
  // away than the segment's length; the ends themselves count.
  if (squaredDistance(meet, b) > ab || squaredDistance(meet, a) > ab) return false;
  if (squaredDistance(meet, d) > cd || squaredDistance(meet, c) > cd) return false;
  hit = {static_cast<std::int32_t>(meet.x), static_cast<std::int32_t>(meet.y)};
  return true;
}

FloatPoint scaled(Point point, double scaleX, double scaleY) {
  return {static_cast<float>(static_cast<std::int32_t>(point.x * scaleX)),
          static_cast<float>(static_cast<std::int32_t>(point.y * scaleY))};
}

}  // namespace

void PolygonContour::getBorderPoint(Point direction, Point& first, Point& second, double scaleX,
                                    double scaleY) const {
  const FloatPoint from{static_cast<float>(direction.x), static_cast<float>(direction.y)};
  const FloatPoint centre{0.0f, 0.0f};
  // Visits i from size - 1 down to 1; with fewer than two points the body never runs.
  for (std::size_t i = points.size(); i-- > 1;) {
    if (intersect(from, centre, scaled(points[i], scaleX, scaleY), scaled(points[i - 1], scaleX, scaleY), first))
      break;
  }
  second = secondBorderPoint(direction, first);
}

void PolygonContour::computeCoefficients() {
  // The size is unsigned, so an empty outline must be caught before subtracting 1.
  const std::size_t segments = points.empty() ? 0 : points.size() - 1;
  a_.assign(segments, 0);
  b_.assign(segments, 0);
  c_.assign(segments, 0);
  aabb_.assign(segments, 0);
  for (std::size_t j = 0; j < segments; ++j) {
    // Points on the line satisfy a x + b y + c = 0: (1, 2) to (4, 6) gives a = -4, b = 3, c = -2
    // and a² + b² = 25.
    const Point p = points[j], q = points[j + 1];
    // Products in 64 bits, kept modulo 2^32 as 32-bit arithmetic would.
    const std::int64_t a = static_cast<std::int64_t>(p.y) - q.y, b = static_cast<std::int64_t>(q.x) - p.x;
    a_[j] = static_cast<std::int32_t>(a);
    b_[j] = static_cast<std::int32_t>(b);
    c_[j] = static_cast<std::int32_t>(static_cast<std::int64_t>(p.x) * q.y - static_cast<std::int64_t>(q.x) * p.y);
    aabb_[j] = static_cast<std::int32_t>(a * a + b * b);
  }
}

}  // namespace qk
