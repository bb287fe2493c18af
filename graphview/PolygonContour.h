#pragma once
// qk::PolygonContour: an outline given as a list of points; a closed outline repeats its
// first point at the end. A subclass fills `points` in its constructor and then calls
// computeCoefficients.
#include <cstdint>
#include <vector>

#include "graphview/Contour.h"

namespace qk {

class PolygonContour : public Contour {
 public:
  // Tests the segments from the last to the first (point i to point i - 1) against the
  // segment from the direction point to the centre, each end point scaled and truncated;
  // the first hit is the border point. Without a hit `first` keeps the value passed in, so
  // a direction point inside the outline finds nothing.
  void getBorderPoint(Point direction, Point& first, Point& second, double scaleX, double scaleY) const override;

  // Per segment j (point j to point j + 1), in 32-bit integers: a = y(j) - y(j+1),
  // b = x(j+1) - x(j), c = x(j) y(j+1) - x(j+1) y(j) and a² + b²; n - 1 entries each.
  void computeCoefficients();

  const std::vector<Point>& outline() const { return points; }
  const std::vector<std::int32_t>& a() const { return a_; }
  const std::vector<std::int32_t>& b() const { return b_; }
  const std::vector<std::int32_t>& c() const { return c_; }
  const std::vector<std::int32_t>& aSquaredPlusBSquared() const { return aabb_; }

 protected:
  std::vector<Point> points;

 private:
  std::vector<std::int32_t> a_, b_, c_, aabb_;
};

}  // namespace qk
