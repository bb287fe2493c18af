/*
 * Finds where a ray from the rectangle's centre meets an outline one pixel outside it, then
 * derives the second point from the first.
 */
#include "graphview/RectContour.h"

#include <cstdlib>

namespace qk {

void RectContour::getBorderPoint(Point direction, Point& first, Point& second, double scaleX,
                                 double scaleY) const {
  std::int64_t hw, hh;
  if (scaleX == 1.0 && scaleY == 1.0) {
    hw = static_cast<std::int64_t>(static_cast<std::uint64_t>(width_) / 2);
    hh = static_cast<std::int64_t>(static_cast<std::uint64_t>(height_) / 2);
  } else {
    hw = static_cast<std::int64_t>(static_cast<double>(static_cast<std::uint64_t>(width_)) * scaleX * 0.5);
    hh = static_cast<std::int64_t>(static_cast<double>(static_cast<std::uint64_t>(height_)) * scaleY * 0.5);
  }
  const std::int64_t dx = direction.x, dy = direction.y;
  // Without a direction the corner is answered, which also keeps zero out of the divisions below.
  if (dx == 0 && dy == 0) {
    first = second = {static_cast<std::int32_t>(hw + 1), static_cast<std::int32_t>(hh + 1)};
    return;
  }
  if (std::llabs(dx) > std::llabs(dy)) {
    const std::int64_t ex = dx > 0 ? hw + 1 : -hw - 1;
    // The steeper axis fixes one coordinate and proportion gives the other: hw 20 and direction
    // (10, 5) give (21, 10).
    first = {static_cast<std::int32_t>(ex), static_cast<std::int32_t>(dy * ex / dx)};
  } else {
    const std::int64_t ey = dy > 0 ? hh + 1 : -hh - 1;
    first = {static_cast<std::int32_t>(ey * dx / dy), static_cast<std::int32_t>(ey)};
  }
  second = secondBorderPoint(direction, first);
}

}  // namespace qk
