#pragma once
// qk::TriangleDotView: a dot drawn as a bevelled square.
#include "graphview/DotView.h"

namespace qk {

class TriangleDotView : public DotView {
 public:
  explicit TriangleDotView(const Parameters& parameters) : DotView(parameters) {}

  std::int32_t classId() const override { return triangleDotViewClass; }
  const char* className() const override { return "TriangleDotView"; }

 protected:
  void drawShape(DrawingTools& tools, std::int32_t x, std::int32_t y) override;
};

}  // namespace qk
