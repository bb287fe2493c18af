#pragma once
// qk::StraightEdgeView: the edge view of the graph library, one per colour (the DotView
// colour codes 0..4), drawn as a line with a lighter shade line beside it and an open
// arrow head at the second vertex, from border to border of the two vertices' shapes.
// Parallel edges (the view-level _I1 number k) bend by k x pi/10 to alternate sides; an
// edge from a vertex to itself is a loop. The edge's Name stands on one side of it, its
// Weight in brackets on the other. A bend whose angle has |cos| below 0.01 (k = -5) is
// drawn straight; no computed value that a pixel cannot hold reaches an integer.
//
// Text form: "1,<colour code>,#" (no line end). XML form: "ClassId" "1", "ClassName"
// "StraightEdgeView" and one child "Color" holding the colour's name.
#include <cstdint>
#include <string>

#include "graph/FormalProperties.h"
#include "graph/NamedProperties.h"
#include "graphview/DrawingTools.h"
#include "graphview/EdgeView.h"
#include "graphview/ShownProperty.h"

namespace qk {

class DrawingTools;

class StraightEdgeView : public EdgeView {
 public:
  static constexpr std::int32_t straightEdgeViewClass = 1;

  // std::runtime_error "Error in qk::StraightEdgeView: Incorrect color" outside 0..4.
  explicit StraightEdgeView(std::int32_t color);

  // Clears the bound flag and the Name and Weight indices (the _I1 index stays).
  void invalidate() override;
  void draw(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
            std::vector<Point>* polyline) override;
  // Keeps the edge's geometry in the layout for the two positions and the parallel number.
  void drawLaidOut(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                   std::vector<Point>* polyline, std::unique_ptr<ViewLayout>& layout) override;
  // True for an unnamed, unweighted edge between two vertices without a bend.
  bool staysNearLine(Edge& edge, GraphView& view, ActualProperties* values) override;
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

  // The points of an edge: main line, shade line (one pixel beside it), arrow heads and
  // the three points its labels are placed by.
  struct Geometry {
    Point main[4];
    Point shade[4];
    std::size_t count = 0;  // points of the main and of the shade line
    Point arrow[3];
    Point shadeArrow[3];
    Point labelPoints[3];
  };
  // k: the edge's view-level _I1; 0 without values, without _I1 in their set, or when the
  // value there is not an _I1.
  std::int32_t parallelIndex(ActualProperties* values);
  // An edge between two vertices at a and b with parallel number k.
  Geometry edgeGeometry(Edge& edge, GraphView& view, Point a, Point b, std::int32_t k) const;
  // A loop at a vertex at a with parallel number k.
  Geometry loopGeometry(Edge& edge, GraphView& view, Point a, std::int32_t k) const;
  // The rectangle of a label of the given extent beside the segment p1-p2 (p2-p3 at its
  // middle when p1 = p2), on side -1 (Name) or +1 (Weight); 0 centres it. Another side
  // throws std::runtime_error "Error in qk::StraightEdgeView: Incorrect text position".
  Rectangle labelRectangle(Point p1, Point p2, Point p3, Size extent, std::int32_t side) const;

  std::int32_t color() const { return color_; }
  RgbColor lineColor() const { return lineColor_; }
  RgbColor shadeColor() const { return shadeColor_; }
  bool indicesBound() const { return indicesBound_; }

 private:
  // The geometry for the positions: a loop when both ends are one vertex.
  Geometry geometryOf(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second);
  // Binds the Name and Weight indices once (until invalidate).
  void bindIndices(Edge& edge, GraphView& view, ActualProperties* values);
  Placed<Name>* nameOf(Edge& edge, GraphView& view, ActualProperties* values);
  Placed<Weight>* weightOf(Edge& edge, GraphView& view, ActualProperties* values);
  // Draws the geometry's lines and the labels; appends the main line to `polyline` when given.
  // With memos (two, kept with the geometry), the tools may keep the lines' pixels in them.
  void drawGeometry(GraphView& view, const Geometry& geometry, Placed<Name>* name, Placed<Weight>* weight,
                    std::vector<Point>* polyline, DrawingTools::LinesMemo* memos = nullptr);
  void drawLines(DrawingTools& tools, const Geometry& geometry, DrawingTools::LinesMemo* memos) const;
  void drawLabels(DrawingTools& tools, const Geometry& geometry, Placed<Name>* name, Placed<Weight>* weight) const;
  // The arrow wings at angle phi.
  void setArrows(Geometry& geometry, double phi, bool add) const;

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
  // The _I1 index, looked up once (absent stays absent).
  std::uint64_t parallelIndexIndex_ = noPropertyIndex;
  bool parallelIndexBound_ = false;
};

}  // namespace qk
