#pragma once
// qk::StraightEdgeView: the edge view of the graph library, one per colour (the DotView
// colour codes 0..4), drawn as a line with a lighter shade line beside it.
//
// Text form: "1,<colour code>,#" (no line end). XML form: "ClassId" "1", "ClassName"
// "StraightEdgeView" and one child "Color" holding the colour's name.
#include <cstdint>
#include <string>

#include "graph/FormalProperties.h"
#include "graphview/EdgeView.h"
#include "graphview/ShownProperty.h"

namespace qk {

class StraightEdgeView : public EdgeView {
 public:
  static constexpr std::int32_t straightEdgeViewClass = 1;

  // std::runtime_error "Error in qk::StraightEdgeView: Incorrect color" outside 0..4.
  explicit StraightEdgeView(std::int32_t color);

  // Clears the bound flag and the Name and Weight indices (the _I1 index stays).
  void invalidate() override;
  void draw(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
            std::vector<Point>* polyline) override;
  Rectangle getRectangleAt(Edge& edge, GraphView& view, ActualProperties* values, Point first,
                           Point second) override;
  Rectangle getRectangle(Edge& edge, GraphView& view, ActualProperties* values) override;
  Point adjustFirstPoint(Point point) override { return point; }
  Point adjustSecondPoint(Point point) override { return point; }
  bool hitTest(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
               Point point) override;
  bool hitTestFirstEnd(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                       Point point) override;
  bool hitTestSecondEnd(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                        Point point) override;
  std::int32_t classId() const override { return straightEdgeViewClass; }
  void writeText(std::ostream& out) const override;
  void writeXml(TiXmlElement& element) const override;

  // The colour code of a DotView colour name (exact, case-sensitive); std::runtime_error
  // "Unknown StraightEdgeView" for any other name.
  static std::int32_t colorFromName(const std::string& name);

  std::int32_t color() const { return color_; }
  RgbColor lineColor() const { return lineColor_; }
  RgbColor shadeColor() const { return shadeColor_; }
  bool indicesBound() const { return indicesBound_; }

 private:
  bool indicesBound_ = false;
  std::int32_t lineWidth_ = 1;
  ShownIndices nameIndices_;
  ShownIndices weightIndices_;
  std::int32_t labelOffset_ = 4;
  std::int32_t labelOffsetX_ = 4;
  std::int32_t labelOffsetY_ = 4;
  double bendStep_ = 0.3141592653589793;
  std::int32_t color_;
  RgbColor lineColor_;
  RgbColor shadeColor_;
  std::uint64_t parallelIndexIndex_ = noPropertyIndex;
};

}  // namespace qk
