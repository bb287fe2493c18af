#pragma once
// qk::DotView: a vertex drawn as a small shape in one of five colours, optionally filled
// with a second colour, with the vertex's Name and Weight as labels at one of eight compass
// positions around it. The four shapes (square, circle, diamond, triangle) derive from it;
// all are shared views made by the vertex view factory.
//
// Text form (the view's record): class id, filled (1 or 0), colour, inner colour, name
// position, weight position and size, each followed by ",", then "#": "1,1,4,4,2,6,9,#".
// XML form: "ClassId", "ClassName" and the children "IsFilled" ("True"/"False"), "Color",
// "InnerColor", "NamePos", "WeightPos" (names) and "Size" (decimal), in this order.
#include <cstdint>
#include <string>

#include "graphview/ShownProperty.h"
#include "graphview/VertexView.h"

namespace qk {

class DrawingTools;

class DotView : public VertexView {
 public:
  enum DotColor : std::int32_t { Blue = 0, Red = 1, Green = 2, Yellow = 3, Gray = 4 };
  enum DotTextPos : std::int32_t { N = 0, NE = 1, E = 2, SE = 3, S = 4, SW = 5, W = 6, NW = 7 };

  // Everything that tells two dot views of one class apart.
  struct Parameters {
    bool filled = true;
    std::int32_t color = Gray;
    std::int32_t innerColor = Gray;
    std::int32_t namePosition = E;
    std::int32_t weightPosition = W;
    std::int32_t size = 9;
    bool operator==(const Parameters& other) const;
  };

  // The names in code order, each table ended by null.
  static const char* const colorNames[];
  static const char* const textPositionNames[];

  void invalidate() override;
  // Shape, fill, then the Name and Weight labels; nothing without drawing tools.
  void draw(Vertex& vertex, GraphView& view, ActualProperties* values, Point position) override;
  Rectangle getRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) override;
  // (x - s, y - s, x + s, y + s) around the vertex position.
  Rectangle getShapeRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) override;
  // (2s, 2s).
  Size getSize() const override;
  // The square rule: the point one pixel outside the square (s + 1) in the direction.
  Point getBorderPoint(Point direction, GraphView& view, Point& second) override;
  // |dx| <= s and |dy| <= s, whatever the shape.
  bool hitTest(Vertex& vertex, GraphView& view, ActualProperties* values, Point position, Point point) override;
  void writeText(std::ostream& out) const override;
  void writeXml(TiXmlElement& element) const override;

  // The rectangle of a label of the given extent at a compass position around (x, y).
  // A position outside 0..7 throws std::runtime_error
  // "Error in qk::DotView::getTextRectangle: Incorrect text position".
  Rectangle getTextRectangle(std::int32_t x, std::int32_t y, Size extent, std::int32_t position) const;
  void drawName(DrawingTools& tools, std::int32_t x, std::int32_t y, std::int32_t fontSize, const Placed<Name>& name);
  void drawWeight(DrawingTools& tools, std::int32_t x, std::int32_t y, std::int32_t fontSize, const Placed<Weight>& weight);

  // The parameters of an XML view element: the six children are found in order, others
  // may lie between them. A missing child, or one without text, throws std::runtime_error
  // naming it. "IsFilled" is false only for the text "False".
  static Parameters readXml(const TiXmlElement& element);
  // Exact, case-sensitive; std::runtime_error "Unknown DotView::DotColor" and
  // "Unknown DotView::DotTextPos" for other names.
  static std::int32_t parseColor(const std::string& name);
  static std::int32_t parseTextPos(const std::string& name);

  const Parameters& parameters() const { return parameters_; }
  virtual const char* className() const = 0;

 protected:
  // Throws std::runtime_error "Error in qk::DotView : Incorrect color" for a colour outside
  // 0..4, and for a position outside 0..7 the error its labels would raise at every draw,
  // "Error in qk::DotView::getTextRectangle: Incorrect text position".
  explicit DotView(const Parameters& parameters);

  // The outline and, when filled, the fill, centred on (x, y); the caller restores the pen.
  virtual void drawShape(DrawingTools& tools, std::int32_t x, std::int32_t y) = 0;
  // The fill of square and triangle (nothing for s <= 2). The triangle draws the second
  // outline with a temporary pen.
  void drawSquareFill(DrawingTools& tools, std::int32_t x, std::int32_t y, bool secondWithTemporaryPen) const;
  // Selects a pen of the colour at the tools' current width.
  static void selectPen(DrawingTools& tools, RgbColor color);
  Point positionOf(Vertex& vertex, GraphView& view, ActualProperties* values) const;

  const Parameters parameters_;
  const std::int32_t s_;  // half width and half height of the shape
  RgbColor colorLight_, colorDark_, innerLight_, innerMiddle_, innerDark_;

 private:
  void setColors();

  ShownIndices nameIndices_;
  ShownIndices weightIndices_;
};

}  // namespace qk
