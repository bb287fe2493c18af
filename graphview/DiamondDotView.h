#pragma once
// qk::DiamondDotView: a dot drawn as a diamond with shaded edges, of half diagonal
// D = s × √2 (truncated); still hit as the square of the size.
#include "graphview/DotView.h"

namespace qk {

class DiamondDotView : public DotView {
 public:
  explicit DiamondDotView(const Parameters& parameters) : DotView(parameters) {}

  std::int32_t classId() const override { return diamondDotViewClass; }
  const char* className() const override { return "DiamondDotView"; }

  // (x - D, y - D, x + D, y + D).
  Rectangle getShapeRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) override;
  // The diamond rule: where the ray leaves the diamond, one pixel out.
  Point getBorderPoint(Point direction, GraphView& view, Point& second) override;
  // The half diagonal D.
  std::int32_t diagonal() const;

 protected:
  void drawShape(DrawingTools& tools, std::int32_t x, std::int32_t y) override;
};

}  // namespace qk
