#pragma once
// Conversion of computed coordinates to pixels: truncation toward zero, with values no
// 32-bit pixel can hold (infinite, NaN, out of range) kept out of the integer conversion.
#include <cmath>
#include <cstdint>
#include <limits>

#include "graph/Geometry.h"

namespace qk {

// Truncated toward zero; NaN gives 0, and values beyond the 32-bit range its nearest end.
inline std::int32_t toPixel(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Sum and difference of points, kept in the 32-bit range.
inline Point plus(Point a, Point b) {
  return {toPixel(static_cast<double>(a.x) + b.x), toPixel(static_cast<double>(a.y) + b.y)};
}
inline Point minus(Point a, Point b) {
  return {toPixel(static_cast<double>(a.x) - b.x), toPixel(static_cast<double>(a.y) - b.y)};
}

}  // namespace qk
