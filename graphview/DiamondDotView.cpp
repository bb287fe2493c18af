/*
 * Draws a dot as a diamond and works out its extent and border from the half diagonal. The
 * drawing, the shape rectangle and the border point all take that length from diagonal(), so edges
 * keep meeting the drawn outline when the size changes.
 */
#include "graphview/DiamondDotView.h"

#include <cstdlib>

#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"

namespace qk {

// A size of 10 gives 14.14, truncated to 14.
std::int32_t DiamondDotView::diagonal() const { return static_cast<std::int32_t>(s_ * 1.414213562373); }

void DiamondDotView::drawShape(DrawingTools& tools, std::int32_t x, std::int32_t y) {
  const std::int32_t s = s_, d = diagonal();
  const Size half{d, d};
  tools.penWidth = 2;
  selectPen(tools, colorDark_);
  tools.drawDiamondSelectedPen({x, y}, half);
  tools.penWidth = 1;
  selectPen(tools, innerMiddle_);
  tools.drawDiamondSelectedPen({x, y + 1}, half);
  selectPen(tools, colorLight_);
  tools.drawDiamondSelectedPen({x, y - 1}, half);
  // Short strokes just beyond the left and right tips, in the light colour still selected.
  tools.drawLineSelectedPen({x - d - 1, y}, {x - d - 2, y});
  tools.drawLineSelectedPen({x + d + 1, y}, {x + d + 2, y});
  if (!parameters_.filled || s <= 2) return;
  tools.setBrushColor(innerMiddle_);
  if (s <= 6) {
    tools.fillDiamond({x, y}, {s - 2, s - 2});
    selectPen(tools, innerMiddle_);
    tools.drawDiamondSelectedPen({x, y}, {s - 2, s - 2});
    return;
  }
  tools.fillDiamond({x, y}, {s - 3, s - 3});
  selectPen(tools, innerLight_);
  tools.drawDiamondSelectedPen({x, y}, {s - 3, s - 3});
  selectPen(tools, innerDark_);
  tools.drawDiamondSelectedPen({x, y}, {s - 2, s - 2});
}

Rectangle DiamondDotView::getShapeRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) {
  const Point at = positionOf(vertex, view, values);
  const std::int32_t d = diagonal();
  return {at.x - d, at.y - d, at.x + d, at.y + d};
}

Point DiamondDotView::getBorderPoint(Point direction, GraphView&, Point& second) {
  const std::int32_t dx = direction.x, dy = direction.y, d = diagonal();
  Point border;
  // The axes are handled apart: below, a zero dx would count as negative and shift the point one
  // pixel sideways, and a zero direction would divide 0 by 0. Here a zero direction gives the
  // centre.
  if (dx == 0) {
    border = {0, dy > 0 ? d + 1 : dy < 0 ? -(d + 1) : 0};
    second = {1, border.y};
    return border;
  }
  if (dy == 0) {
    border = {dx > 0 ? d + 1 : -(d + 1), 0};
    second = {border.x, 1};
    return border;
  }
  const float ax = static_cast<float>(std::llabs(dx)), ay = static_cast<float>(std::llabs(dy));
  const bool xLonger = ax > ay;
  // r runs from 0 near an axis to 0.5 on the diagonal, and the two parts below share d between
  // them, so the point slides along the diamond's side. With d = 14 and direction (20, -10), r is
  // 0.25, longer 11 and shorter 4, which gives (11, -4) and second (11, -3).
  const float r = xLonger ? ay / ax / 2 : ax / ay / 2;
  const std::int32_t longer = 1 + static_cast<std::int32_t>((1.0 - static_cast<double>(r)) * d);
  const std::int32_t shorter = 1 + static_cast<std::int32_t>(r * static_cast<float>(d));
  const std::int32_t signX = dx > 0 ? 1 : -1, signY = dy > 0 ? 1 : -1;
  if (xLonger) {
    border = {signX * longer, signY * shorter};
    second = {border.x, border.y + 1};
  } else {
    border = {signX * shorter, signY * longer};
    second = {border.x + (signX == signY ? -1 : 1), border.y};
  }
  return border;
}

}  // namespace qk
