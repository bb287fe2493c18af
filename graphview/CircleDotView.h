#pragma once
// qk::CircleDotView: a dot drawn as a circle with an offset shadow; measured and hit as a
// square.
#include "graphview/DotView.h"

namespace qk {

class CircleDotView : public DotView {
 public:
  explicit CircleDotView(const Parameters& parameters) : DotView(parameters) {}

  std::int32_t classId() const override { return circleDotViewClass; }
  const char* className() const override { return "CircleDotView"; }

 protected:
  void drawShape(DrawingTools& tools, std::int32_t x, std::int32_t y) override;
};

}  // namespace qk
