#pragma once
// qk::EdgeView: how a graph view draws, measures, hit-tests and stores an edge. Edge views
// are shared like vertex views: one object per look, made by the edge view factory.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "graph/Geometry.h"
#include "graphview/View.h"

class TiXmlElement;

namespace qk {

class ActualProperties;
class Edge;
class GraphView;

class EdgeView : public View {
 public:
  // Forgets the cached property indices.
  virtual void invalidate() = 0;
  // Draws the edge between the two end positions; appends the main line's points to
  // `polyline` when given.
  virtual void draw(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                    std::vector<Point>* polyline) = 0;
  // The same drawing, with what the view keeps for this edge between paints in `layout`
  // (made, checked and replaced by the view); by default draw, keeping nothing.
  virtual void drawLaidOut(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                           std::vector<Point>* polyline, std::unique_ptr<ViewLayout>& layout) {
    (void)layout;
    draw(edge, view, values, first, second, polyline);
  }
  // The area covered by the edge and its labels between the two positions.
  virtual Rectangle getRectangleAt(Edge& edge, GraphView& view, ActualProperties* values, Point first,
                                   Point second) = 0;
  // The same at the end vertices' current positions.
  virtual Rectangle getRectangle(Edge& edge, GraphView& view, ActualProperties* values) = 0;
  // Whether everything draw paints for the edge between these points lies within 8 pixels of
  // the straight line joining them (no bend, loop or label); false unless a view knows.
  virtual bool staysNearLine(Edge&, GraphView&, ActualProperties*) { return false; }
  // Hooks that may move an end point; they return it unchanged.
  virtual Point adjustFirstPoint(Point point) = 0;
  virtual Point adjustSecondPoint(Point point) = 0;
  virtual bool hitTest(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                       Point point) = 0;
  // Whether the point grabs the start (end) of the edge.
  virtual bool hitTestFirstEnd(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                               Point point) = 0;
  virtual bool hitTestSecondEnd(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                                Point point) = 0;
  virtual std::int32_t classId() const = 0;
  // The view's record, without a line end.
  virtual void writeText(std::ostream& out) const = 0;
  // Sets "ClassId" and "ClassName" on the caller's element and appends the parameters.
  virtual void writeXml(TiXmlElement& element) const = 0;

 protected:
  EdgeView() = default;
};

}  // namespace qk
