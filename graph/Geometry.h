#pragma once
// The geometry and colour records of the drawing interface and the library's text forms.
#include <cstdint>

namespace qk {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

inline bool samePoint(Point a, Point b) { return a.x == b.x && a.y == b.y; }

struct Rectangle {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// An extent: width and height.
struct Size {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

struct RgbColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

}  // namespace qk
