#pragma once
// qk::VertexView: how a graph view draws, measures, hit-tests and stores a vertex, and
// where edges meet it. One shared object serves every vertex with the same look; it reads
// the vertex's own values (position, name, weight) each time it draws or measures.
//
// Positions and rectangles are in the graph view's logical pixels, right and bottom
// exclusive; directions are vectors (dx, dy).
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "graph/Geometry.h"
#include "graph/NamedProperties.h"
#include "graph/StringProperties.h"
#include "graphview/View.h"

class TiXmlElement;

namespace qk {

class ActualProperties;
class GraphView;
class Name;
class Property;
class Vertex;
class Weight;

// Class identifiers of the vertex views (first field of a stored view, XML "ClassId").
enum VertexViewClass : std::int32_t {
  squareDotViewClass = 1,
  circleDotViewClass = 2,
  diamondDotViewClass = 3,
  triangleDotViewClass = 4,
  iconViewClass = 5,
  diskIconViewClass = 6,
  folderIconViewClass = 7,
};

class VertexView : public View {
 public:
  // Forgets the cached property indices, so the next use looks them up again.
  virtual void invalidate() = 0;
  // Draws the vertex with the graph view's drawing tools; nothing without tools.
  virtual void draw(Vertex& vertex, GraphView& view, ActualProperties* values, Point position) = 0;
  // The same drawing, with what the view keeps for this vertex between paints in `layout`
  // (made, checked and replaced by the view); by default draw, keeping nothing.
  virtual void drawLaidOut(Vertex& vertex, GraphView& view, ActualProperties* values, Point position,
                           std::unique_ptr<ViewLayout>& layout) {
    (void)layout;
    draw(vertex, view, values, position);
  }
  // Makes the layout drawLaidOut keeps, where the view keeps one, when the draw index is
  // built: made in one pass, the layouts do not lie scattered among what the paints allocate.
  virtual void layOut(Vertex& vertex, GraphView& view, ActualProperties* values, std::unique_ptr<ViewLayout>& layout) {
    (void)vertex, (void)view, (void)values, (void)layout;
  }
  // Everything drawing covers, labels included.
  virtual Rectangle getRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) = 0;
  // The shape alone, around the vertex position.
  virtual Rectangle getShapeRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) = 0;
  // Width and height of the shape.
  virtual Size getSize() const = 0;
  // Where the ray from the centre in `direction` leaves the shape, as an offset from the
  // vertex position; `second` is a neighbouring outline point.
  virtual Point getBorderPoint(Point direction, GraphView& view, Point& second) = 0;
  // The border point; where edges attach.
  virtual Point attachPoint(Point direction, GraphView& view, Point& second);
  // Whether the point lies on the vertex drawn at `position`.
  virtual bool hitTest(Vertex& vertex, GraphView& view, ActualProperties* values, Point position, Point point) = 0;
  virtual std::int32_t classId() const = 0;
  // The view's record, without a line end.
  virtual void writeText(std::ostream& out) const = 0;
  // Sets "ClassId" and "ClassName" on the caller's element and appends the parameters.
  virtual void writeXml(TiXmlElement& element) const = 0;

 protected:
  VertexView() = default;

  // The shape rectangle widened for the labels: by the larger of the name width (6 px per
  // byte of its text form) and the weight width (6 px per byte plus 12) left and right and
  // by 16 up and down when either is not 0, then by 2 on every side.
  static Rectangle withLabelRoom(Rectangle shape, const Placed<Name>* name, const Placed<Weight>* weight);
  // The length in bytes of the value's text form.
  static std::int32_t textLength(const Property& property);
  // The ClassId and ClassName attributes, replacing existing values.
  static void setClassAttributes(TiXmlElement& element, std::int32_t classId, const char* className);
};

}  // namespace qk
