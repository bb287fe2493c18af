#pragma once
// qk::Contour: the outline of a vertex's shape, so that an edge ends at the shape's border
// rather than at its centre. Coordinates are relative to the shape's centre (the vertex
// position), in pixels, y growing downwards.
#include "graph/Geometry.h"

namespace qk {

class Contour {
 public:
  virtual ~Contour() = default;

  // `first` becomes the point where the ray from the centre in `direction` leaves the
  // outline, stretched by the scale factors first (views pass 1.0, 1.0); `second` the
  // point one pixel beside it (secondBorderPoint). Where the ray meets nothing, `first`
  // keeps the value passed in.
  virtual void getBorderPoint(Point direction, Point& first, Point& second, double scaleX, double scaleY) const = 0;

  // The point beside a border point: one pixel down when |dx| > |dy|, otherwise one pixel
  // left when dx and dy are both non-zero with the same sign, else one pixel right. Edge
  // views draw their shade line between these points.
  static Point secondBorderPoint(Point direction, Point first);
};

}  // namespace qk
