#pragma once
// qk::SquareDotView: a dot drawn as a square with an offset shadow.
#include "graphview/DotView.h"

namespace qk {

class SquareDotView : public DotView {
 public:
  explicit SquareDotView(const Parameters& parameters) : DotView(parameters) {}

  std::int32_t classId() const override { return squareDotViewClass; }
  const char* className() const override { return "SquareDotView"; }

 protected:
  void drawShape(DrawingTools& tools, std::int32_t x, std::int32_t y) override;
};

}  // namespace qk
