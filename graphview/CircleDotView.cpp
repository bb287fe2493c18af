/*
 * Draws the dot as two rings, the dark one shifted a pixel right and down so that it shows as a
 * shadow behind the light one. The inside depends on the size: none up to 2, a plain disc up to 6,
 * a shaded disc above.
 */
#include "graphview/CircleDotView.h"

#include "graphview/DrawingTools.h"

namespace qk {

void CircleDotView::drawShape(DrawingTools& tools, std::int32_t x, std::int32_t y) {
  const std::int32_t s = s_;
  tools.penWidth = 2;
  selectPen(tools, colorDark_);
  tools.drawEllipseSelectedPen({x - s + 1, y - s + 1, x + s + 1, y + s + 1});
  selectPen(tools, colorLight_);
  tools.drawEllipseSelectedPen({x - s, y - s, x + s, y + s});
  // Back to one pixel before the inner rings select their pens.
  tools.penWidth = 1;
  if (!parameters_.filled || s <= 2) return;
  tools.setBrushColor(innerMiddle_);
  if (s <= 6) {
    tools.fillEllipse({x - s + 3, y - s + 3, x + s - 2, y + s - 2});
    return;
  }
  tools.fillEllipse({x - s + 5, y - s + 5, x + s - 3, y + s - 3});
  selectPen(tools, innerLight_);
  tools.drawEllipseSelectedPen({x - s + 5, y - s + 5, x + s - 4, y + s - 4});
  selectPen(tools, innerDark_);
  tools.drawEllipseSelectedPen({x - s + 4, y - s + 4, x + s - 3, y + s - 3});
}

}  // namespace qk
