#pragma once
// qk::RectContour: a rectangle of the given width and height centred on the shape's centre.
// The border point lies one pixel outside it.
#include <cstdint>

#include "graphview/Contour.h"

namespace qk {

class RectContour : public Contour {
 public:
  RectContour(std::int64_t width, std::int64_t height) : width_(width), height_(height) {}

  void getBorderPoint(Point direction, Point& first, Point& second, double scaleX, double scaleY) const override;

 private:
  std::int64_t width_;
  std::int64_t height_;
};

}  // namespace qk
