/*
 * Draws the shadow square first, one pixel right and down with the wider pen, so that the light
 * outline drawn afterwards lies over it.
 */
#include "graphview/SquareDotView.h"

#include "graphview/DrawingTools.h"

namespace qk {

void SquareDotView::drawShape(DrawingTools& tools, std::int32_t x, std::int32_t y) {
  const std::int32_t s = s_;
  tools.penWidth = 2;
  selectPen(tools, colorDark_);
  tools.drawRectangleSelectedPen({x - s + 1, y - s + 1, x + s + 1, y + s + 1});
  tools.penWidth = 1;
  selectPen(tools, colorLight_);
  tools.drawRectangleSelectedPen({x - s, y - s, x + s, y + s});
  if (parameters_.filled) drawSquareFill(tools, x, y, false);
}

}  // namespace qk
