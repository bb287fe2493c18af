/*
 * Picks the neighbour of a border point, stepping across the direction's longer axis.
 */
#include "graphview/Contour.h"

#include <cstdlib>

namespace qk {

Point Contour::secondBorderPoint(Point direction, Point first) {
  // Widened first, since the absolute value of the smallest 32-bit number does not fit in 32 bits.
  if (std::abs(static_cast<long long>(direction.x)) > std::abs(static_cast<long long>(direction.y)))
    return {first.x, first.y + 1};
  const bool sameSign = (direction.x > 0 && direction.y > 0) || (direction.x < 0 && direction.y < 0);
  return {sameSign ? first.x - 1 : first.x + 1, first.y};
}

}  // namespace qk
