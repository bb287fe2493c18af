/*
 * Draws an edge as a shaded line with an arrow and up to two labels, and answers hit tests and
 * bounding rectangles for it. All of these start from geometryOf, which turns the two end
 * positions and the edge's parallel index into a straight line, a bent line or a four-point loop,
 * so what is drawn and what is hit follow the same path. drawLaidOut also keeps that geometry
 * between calls. The property indices are looked up once and held in the view, so they are shared
 * by the edges it draws.
 */
#include "graphview/StraightEdgeView.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "framework/TextConversion.h"
#include "graphview/DotView.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"
#include "graphview/PixelMath.h"
#include "graphview/ScopedPen.h"

namespace qk {

namespace {

// Line and shade colour of each colour code.
constexpr RgbColor edgeColors[5][2] = {
    {{82, 82, 255}, {184, 184, 255}},
    {{212, 82, 64}, {255, 184, 148}},
    {{24, 128, 12}, {128, 224, 72}},
    {{208, 148, 36}, {255, 228, 130}},
    {{142, 142, 142}, {224, 224, 224}},
};

}  // namespace

StraightEdgeView::StraightEdgeView(std::int32_t color) : color_(color) {
  // Must come before the code is used as an index into the colour table.
  if (color < DotView::Blue || color > DotView::Gray)
    throw std::runtime_error("Error in qk::StraightEdgeView: Incorrect color");
  lineColor_ = edgeColors[color][0];
  shadeColor_ = edgeColors[color][1];
}

void StraightEdgeView::invalidate() {
  // Flag and indices have to be cleared together: bindIndices returns at once while the flag is
  // set, and looks up only indices that are all absent.
  indicesBound_ = false;
  nameIndices_.reset();
  weightIndices_.reset();
}

void StraightEdgeView::writeText(std::ostream& out) const { out << straightEdgeViewClass << ',' << color_ << ",#"; }

void StraightEdgeView::writeXml(TiXmlElement& element) const {
  element.SetAttribute("ClassId", straightEdgeViewClass);
  element.SetAttribute("ClassName", "StraightEdgeView");
  // TinyXML's LinkEndChild takes ownership, so neither new node is deleted here.
  auto* child = new TiXmlElement("Color");
  element.LinkEndChild(child);
  child->LinkEndChild(new TiXmlText(DotView::colorNames[color_]));
}

std::int32_t StraightEdgeView::colorFromName(const std::string& name) {
  // The name table ends with a null entry, which stops the search.
  for (std::int32_t code = 0; DotView::colorNames[code] != nullptr; ++code)
    if (name == DotView::colorNames[code]) return code;
  throw std::runtime_error("Unknown StraightEdgeView");
}

namespace {

constexpr double pi = 3.14159265358979323846;
const std::wstring labelFace = L"Tahoma";
constexpr std::int32_t labelFontSize = 75;

Point scaled(double angle, double length) {
  return {toPixel(std::cos(angle) * length), toPixel(std::sin(angle) * length)};
}

// atan(dy / dx), with +-pi/2 for a zero dx (pi/2 when dy is 0 too).
double slope(double dx, double dy) {
  // Handles the vertical line apart, because the quotient below would divide by zero.
  if (dx == 0) return dy < 0 ? -pi / 2 : pi / 2;
  // The quotient loses the direction: (10, 10) and (-10, -10) both give pi/4. Callers compare x
  // coordinates to tell the two apart.
  return std::atan(dy / dx);
}

// The view of an end vertex; an end without one cannot place the edge and is refused as
// drawing refuses the vertex itself.
VertexView& endView(GraphView& view, Vertex* vertex) {
  VertexView* found = view.vertexView(vertex);
  if (found == nullptr) throw std::runtime_error("Error in qk::GraphView: Vertex view class is unknown");
  return *found;
}

std::wstring weightText(const Placed<Weight>& weight) {
  std::ostringstream value;
  objectOf<Weight>(weight).writeText(value);
  return utf8ToWide(value.str());
}

}  // namespace

std::int32_t StraightEdgeView::parallelIndex(ActualProperties* values) {
  // Returns before binding, so a later call that has values can still look the index up.
  if (values == nullptr) return 0;
  if (!parallelIndexBound_) {
    parallelIndexIndex_ = values->indexOf(prototypeOf<_I1>());
    parallelIndexBound_ = true;
  }
  // The index may come from another edge's values, so it is checked against this edge's count. A
  // missing number counts as 0, which means an unbent line.
  if (parallelIndexIndex_ >= values->count()) return 0;
  const auto* number = propertyAt(*values, parallelIndexIndex_).as<_I1>();
  return number != nullptr ? number->get() : 0;
}

// Builds both arrow heads from two wings of length 14, each pi/10 (18 degrees) off the last
// segment's slope. As the slope has no direction, `add` says on which side the wings lie. For a
// line running right from (0, 0) to (100, 0), phi is 0 and the wings are subtracted, so they end
// about 13 pixels left of the tip.
void StraightEdgeView::setArrows(Geometry& g, double phi, bool add) const {
  const Point w1 = scaled(phi - pi / 10, 14), w2 = scaled(phi + pi / 10, 14);
  const Point end = g.main[g.count - 1], endShade = g.shade[g.count - 1];
  auto wing = [add](Point at, Point w) { return add ? plus(at, w) : minus(at, w); };
  g.arrow[0] = wing(end, w1), g.arrow[1] = end, g.arrow[2] = wing(end, w2);
  g.shadeArrow[0] = wing(endShade, w1), g.shadeArrow[1] = endShade, g.shadeArrow[2] = wing(endShade, w2);
}

StraightEdgeView::Geometry StraightEdgeView::edgeGeometry(Edge& edge, GraphView& view, Point a, Point b,
                                                          std::int32_t k) const {
  Geometry g;
  Point startShade, endShade;
  // The vertex view answers relative to its own centre and is asked with the direction towards the
  // other end; adding the position makes the point absolute. The shade point comes back the same
  // way and is moved below.
  const Point start = plus(endView(view, edge.first()).attachPoint(minus(b, a), view, startShade), a);
  const Point end = plus(endView(view, edge.second()).getBorderPoint(minus(a, b), view, endShade), b);
  startShade = plus(startShade, a);
  endShade = plus(endShade, b);
  const double theta = slope(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  double beta = k * bendStep_;
  // Brings the bend below pi/3 (about 1.047). A product of 3.6 is first divided by 3, giving 1.2,
  // then by 4, giving 0.9, where the loop ends.
  for (int divisor = 3; beta >= pi / 3; ++divisor) beta = k * bendStep_ / divisor;
  double phi = theta;
  // The bend's distance is divided by cos(beta), so a cosine near zero would throw the bend far
  // away; such an edge is drawn straight.
  if (k == 0 || std::fabs(std::cos(beta)) < 0.01) {
    g.main[0] = start, g.main[1] = end;
    g.shade[0] = startShade, g.shade[1] = endShade;
    g.count = 2;
    // Two equal leading points tell labelRectangle to put the label halfway between start and end.
    g.labelPoints[0] = start, g.labelPoints[1] = start, g.labelPoints[2] = end;
  } else {
    const double dx = static_cast<double>(end.x) - start.x, dy = static_cast<double>(end.y) - start.y;
    // The bend is the tip of an isosceles triangle over the line, so its distance is half the
    // length divided by cos(beta). From (0, 0) to (100, 0) with beta pi/4 that is 50 / 0.707 =
    // 70.7, which puts the bend at about (50, 50).
    const double distance = std::fabs(0.5 * std::sqrt(dx * dx + dy * dy) / std::cos(beta));
    const Point offset = scaled(theta + beta, distance);
    // Subtracting for a leftward edge makes up for the direction lost in the slope. The reverse
    // edge, from (100, 0) to (0, 0) with the same beta, bends to about (50, -50), so opposite
    // edges with equal indices part to different sides.
    const Point bend = start.x <= end.x ? plus(start, offset) : minus(start, offset);
    g.main[0] = start, g.main[1] = bend, g.main[2] = end;
    // The bend has no vertex view to give it a shade point, so it borrows the start's shade
    // offset.
    g.shade[0] = startShade, g.shade[1] = plus(bend, minus(startShade, start)), g.shade[2] = endShade;
    g.count = 3;
    g.labelPoints[0] = start, g.labelPoints[1] = bend, g.labelPoints[2] = end;
    // Slope of the last segment, from bend to end, which the arrow has to follow. In the example
    // above it is -pi/4.
    phi = theta - beta;
  }
  setArrows(g, phi, b.x < a.x);
  return g;
}

StraightEdgeView::Geometry StraightEdgeView::loopGeometry(Edge& edge, GraphView& view, Point a,
                                                          std::int32_t k) const {
  Geometry g;
  VertexView* vertexView = &endView(view, edge.first());
  const Size size = vertexView->getSize();
  const double length = 8.0 * static_cast<double>(std::max(size.width, size.height));
  const double alpha = k * bendStep_ + 0.5235987755982988;
  // A loop spans half a step and the next index starts a whole step further, so loops with
  // neighbouring indices leave a gap between them.
  const double alpha2 = alpha + bendStep_ / 2;
  const Point p1 = plus(a, scaled(alpha, length)), p2 = plus(a, scaled(alpha2, length));
  Point startShade, endShade;
  // Both ends sit on the same vertex, but each is sought towards its own corner, so the loop
  // leaves and returns at different places.
  const Point start = plus(vertexView->attachPoint(minus(p1, a), view, startShade), a);
  const Point end = plus(vertexView->getBorderPoint(minus(p2, a), view, endShade), a);
  startShade = plus(startShade, a);
  endShade = plus(endShade, a);
  // Distance from shade to line at the start; taking it off both corners gives the shade the same
  // shape there.
  const Point s = minus(start, startShade);
  g.main[0] = start, g.main[1] = p1, g.main[2] = p2, g.main[3] = end;
  g.shade[0] = startShade, g.shade[1] = minus(p1, s), g.shade[2] = minus(p2, s), g.shade[3] = endShade;
  g.count = 4;
  // The doubled first point places the labels at the middle of the loop's outer side, between p1
  // and p2.
  g.labelPoints[0] = p1, g.labelPoints[1] = p1, g.labelPoints[2] = p2;
  setArrows(g, slope(static_cast<double>(a.x) - p2.x, static_cast<double>(a.y) - p2.y), p2.x < p1.x);
  return g;
}

StraightEdgeView::Geometry StraightEdgeView::geometryOf(Edge& edge, GraphView& view, ActualProperties* values,
                                                        Point first, Point second) {
  const std::int32_t k = parallelIndex(values);
  // The ends of a self-loop share one position, so there is no direction along which a line could
  // be laid.
  if (edge.first()->id() == edge.second()->id()) return loopGeometry(edge, view, first, k);
  return edgeGeometry(edge, view, first, second, k);
}

void StraightEdgeView::bindIndices(Edge& edge, GraphView& view, ActualProperties* values) {
  // The flag is needed besides allAbsent: for a property found nowhere the indices stay absent,
  // and without the flag every call would search again.
  if (indicesBound_) return;
  if (nameIndices_.allAbsent()) bindShownIndices(nameIndices_, prototypeOf<Name>(), edge, view.graph(), values);
  if (weightIndices_.allAbsent()) bindShownIndices(weightIndices_, prototypeOf<Weight>(), edge, view.graph(), values);
  indicesBound_ = true;
}

Placed<Name>* StraightEdgeView::nameOf(Edge& edge, GraphView& view, ActualProperties* values) {
  bindIndices(edge, view, values);
  return findShownProperty(nameIndices_, edge, view.graph(), values).as<Name>();
}

Placed<Weight>* StraightEdgeView::weightOf(Edge& edge, GraphView& view, ActualProperties* values) {
  bindIndices(edge, view, values);
  return findShownProperty(weightIndices_, edge, view.graph(), values).as<Weight>();
}

void StraightEdgeView::draw(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                            std::vector<Point>* polyline) {
  Placed<Name>* name = nameOf(edge, view, values);
  auto* weight = weightOf(edge, view, values);
  drawGeometry(view, geometryOf(edge, view, values, first, second), name, weight, polyline);
}

namespace {

// An edge's geometry and what it was worked out from (the end vertices' views are the same
// for as long as the draw index holding the layout).
struct StraightEdgeLayout final : ViewLayout {
  Point first, second;
  std::int32_t parallel = 0;
  StraightEdgeView::Geometry geometry;
  // The shade's lines and the main line's, as the tools keep them.
  DrawingTools::LinesMemo memos[2];
};

}  // namespace

void StraightEdgeView::drawLaidOut(Edge& edge, GraphView& view, ActualProperties* values, Point first,
                                   Point second, std::vector<Point>* polyline, std::unique_ptr<ViewLayout>& layout) {
  // Name and weight are fetched on every call and are not part of the kept layout, so a changed
  // label shows without a new geometry.
  Placed<Name>* name = nameOf(edge, view, values);
  auto* weight = weightOf(edge, view, values);
  const std::int32_t parallel = parallelIndex(values);
  auto* kept = keptLayoutAs<StraightEdgeLayout>(layout.get());
  // These are the inputs the geometry is compared by; a change in any of them replaces the whole
  // layout. The line memos go with it, so they are not carried over to different points.
  if (kept == nullptr || !samePoint(kept->first, first) || !samePoint(kept->second, second) ||
      kept->parallel != parallel) {
    auto made = std::make_unique<StraightEdgeLayout>();
    made->first = first;
    made->second = second;
    made->parallel = parallel;
    made->geometry = geometryOf(edge, view, values, first, second);
    // Taken before the move; handing over the unique_ptr leaves the object at the same address, so
    // the pointer stays valid.
    kept = made.get();
    layout = std::move(made);
  }
  drawGeometry(view, kept->geometry, name, weight, polyline, kept->memos);
}

void StraightEdgeView::drawGeometry(GraphView& view, const Geometry& geometry, Placed<Name>* name,
                                    Placed<Weight>* weight, std::vector<Point>* polyline,
                                    DrawingTools::LinesMemo* memos) {
  // Appends to what the caller already has, and does so before the check for tools, so the path is
  // delivered even when nothing can be drawn.
  if (polyline != nullptr) polyline->insert(polyline->end(), geometry.main, geometry.main + geometry.count);
  DrawingTools* tools = view.getDrawingTools();
  if (geometry.count < 2 || tools == nullptr) return;
  drawLines(*tools, geometry, memos);
  // labelRectangle reads the offsets from these members, so they have to be set before the labels
  // are drawn.
  labelOffsetX_ = labelOffset_;
  labelOffsetY_ = labelOffset_;
  drawLabels(*tools, geometry, name, weight);
}

void StraightEdgeView::drawLines(DrawingTools& tools, const Geometry& g, DrawingTools::LinesMemo* memos) const {
  const std::size_t n = g.count;
  tools.penWidth = lineWidth_;
  tools.setPenColor(shadeColor_);
  ScopedPen pen(&tools);
  tools.selectPen();
  if (memos != nullptr) {
    // The same lines, in the same order, each pen's given as one run.
    Point ends[2 * (3 + 4)];
    // The four-point loop needs the most room: two wings, three segments and one join make 6
    // lines, or 12 of the 14 points available.
    std::size_t count = 0;
    auto line = [&](Point from, Point to) {
      ends[count++] = from;
      ends[count++] = to;
    };
    line(g.shadeArrow[0], g.shadeArrow[1]);
    line(g.shadeArrow[2], g.shadeArrow[1]);
    // Runs backwards, from the end's shade to the start's. Testing before the decrement lets the
    // unsigned index reach 0 without wrapping: for n = 3 it takes 1, then 0.
    for (std::size_t i = n - 1; i-- > 0;) line(g.shade[i + 1], g.shade[i]);
    line(g.shade[0], g.main[0]);
    // Each pen's run has its own memo, 0 for the shade and 1 for the main line, because the two
    // hold different points.
    tools.drawKeptLinesSelectedPen(ends, count / 2, memos[0]);
    tools.setPenColor(lineColor_);
    tools.selectPen();
    count = 0;
    for (std::size_t i = 1; i < n; ++i) line(g.main[i - 1], g.main[i]);
    line(g.main[n - 1], g.shade[n - 1]);
    line(g.arrow[0], g.arrow[1]);
    line(g.arrow[2], g.arrow[1]);
    tools.drawKeptLinesSelectedPen(ends, count / 2, memos[1]);
    return;
  }
  tools.drawLineSelectedPen(g.shadeArrow[0], g.shadeArrow[1]);
  tools.drawLineSelectedPen(g.shadeArrow[2], g.shadeArrow[1]);
  // Sets the position after the separate arrow lines. From here one path runs back along the shade
  // to main[0], where the main line goes on in the other colour without a moveTo of its own.
  tools.moveTo(g.shade[n - 1]);
  for (std::size_t i = n - 1; i-- > 0;) tools.lineToSelectedPen(g.shade[i]);
  tools.lineToSelectedPen(g.main[0]);
  tools.setPenColor(lineColor_);
  tools.selectPen();
  for (std::size_t i = 1; i < n; ++i) tools.lineToSelectedPen(g.main[i]);
  tools.lineToSelectedPen(g.shade[n - 1]);
  tools.drawLineSelectedPen(g.arrow[0], g.arrow[1]);
  tools.drawLineSelectedPen(g.arrow[2], g.arrow[1]);
}

void StraightEdgeView::drawLabels(DrawingTools& tools, const Geometry& g, Placed<Name>* name, Placed<Weight>* weight) const {
  const Point* p = g.labelPoints;
  if (name != nullptr && !name->empty()) {
    const Size extent = tools.getTextExtent(name->get(), labelFace, labelFontSize);
    tools.setPenColor({64, 64, 64});
    // The name passes -1 and the weight +1, which puts them on opposite sides of the line so that
    // both can be shown.
    tools.drawText(name->get(), labelFace, labelFontSize, labelRectangle(p[0], p[1], p[2], extent, -1));
  }
  if (weight != nullptr) {
    const std::wstring text = L"[" + weightText(*weight) + L"]";
    const Size extent = tools.getTextExtent(text, labelFace, labelFontSize);
    tools.setPenColor({128, 128, 128});
    tools.drawText(text, labelFace, labelFontSize, labelRectangle(p[0], p[1], p[2], extent, +1));
  }
}

// Works out where a label of the given size goes: finds an anchor on the line, moves it sideways
// off the line, then hangs the rectangle on it by the side facing the line. g picks the side, and
// 0 centres the label on the anchor.
Rectangle StraightEdgeView::labelRectangle(Point p1, Point p2, Point p3, Size extent, std::int32_t g) const {
  if (g < -1 || g > 1) throw std::runtime_error("Error in qk::StraightEdgeView: Incorrect text position");
  // Equal first points mean halfway from p2 to p3; otherwise the anchor is p2 itself, the bend.
  const bool middle = samePoint(p1, p2);
  const Point base = middle ? p2 : p1, target = middle ? p3 : p2;
  const double f = middle ? 0.5 : 1.0;
  const double DX = static_cast<double>(target.x) - base.x, DY = static_cast<double>(target.y) - base.y;
  const double theta = slope(DX, DY);
  const std::int32_t dx = toPixel(DX * f), dy = toPixel(DY * f);
  Point anchor = plus(base, {dx, dy});
  const std::int32_t ox = labelOffsetX_, oy = labelOffsetY_;
  // Sine and cosine of the slope give the line's normal, so with equal offsets the label keeps
  // about the same distance at any slant.
  const std::int32_t sx = toPixel(std::sin(theta) * ox), sy = toPixel(std::cos(theta) * oy);
  // Where the anchor lies on the rectangle: -1 left/top, 0 centre, +1 right/bottom.
  int h = 0, v = 0;
  Point move{0, 0};
  // For a line from (0, 0) to (100, 0), g = -1, an offset of 5 and a 40 by 12 text, the anchor
  // moves from (50, 0) to (50, -5) and v is 1. The rectangle then runs from 29 to 71 and from -17
  // to -5, above the line. Coinciding points also take this branch.
  if (dy == 0 && dx >= 0) move = {0, g * oy}, v = -g;
  else if (dy == 0) move = {0, -g * oy}, v = g;
  else if (dx == 0 && dy > 0) move = {-g * ox, 0}, h = g;
  else if (dx == 0) move = {g * ox, 0}, h = -g;
  else if (dx > 0) move = {-g * sx, g * sy}, h = dy > 0 ? g : -g, v = -g;
  else move = {g * sx, -g * sy}, h = dy > 0 ? g : -g, v = g;
  if (g == 0) move = {0, 0}, h = 0, v = 0;
  anchor = plus(anchor, move);
  const auto W = static_cast<std::int32_t>(extent.width), H = static_cast<std::int32_t>(extent.height);
  // Halving drops the odd pixel, which the extra pixel on each side of a centred rectangle makes
  // up for: width 41 gives 20 and a span of 42.
  const std::int32_t w2 = W / 2, h2 = H / 2, ax = anchor.x, ay = anchor.y;
  Rectangle r;
  if (h < 0) r.left = ax, r.right = ax + W;
  else if (h > 0) r.left = ax - W, r.right = ax;
  else r.left = ax - w2 - 1, r.right = ax + w2 + 1;
  if (v < 0) r.top = ay, r.bottom = ay + H;
  else if (v > 0) r.top = ay - H, r.bottom = ay;
  else r.top = ay - h2 - 1, r.bottom = ay + h2 + 1;
  return r;
}

Rectangle StraightEdgeView::getRectangleAt(Edge& edge, GraphView& view, ActualProperties* values, Point first,
                                           Point second) {
  const Geometry g = geometryOf(edge, view, values, first, second);
  // Starts inside out, so that the first point covered sets all four sides.
  Rectangle r{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
              std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  auto cover = [&r](Point p) {
    r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
  };
  for (std::size_t i = 0; i < g.count; ++i) cover(g.main[i]);
  for (Point p : g.arrow) cover(p);
  const Placed<Name>* name = nameOf(edge, view, values);
  const auto* weight = weightOf(edge, view, values);
  const bool named = name != nullptr && !name->empty();
  if (named || weight != nullptr) {
    const std::int64_t nameChars = name != nullptr ? static_cast<std::int64_t>(name->get().size()) : 0;
    const std::int64_t weightChars = weight != nullptr ? static_cast<std::int64_t>(weightText(*weight).size()) : 0;
    // Label space is estimated from the longer text, at 40 units a character on either side, so no
    // drawing tools are needed to measure it. A name of 5 characters beside a weight of 2 widens
    // the rectangle by 200 each way.
    const double m = 40.0 * static_cast<double>(std::max(nameChars, weightChars));
    r = {toPixel(r.left - m), toPixel(r.top - 140.0), toPixel(r.right + m), toPixel(r.bottom + 140.0)};
  }
  return r;
}

// True only if nothing takes the drawing away from the direct line between the ends: no loop, no
// bend from a parallel index and no label.
bool StraightEdgeView::staysNearLine(Edge& edge, GraphView& view, ActualProperties* values) {
  if (edge.first()->id() == edge.second()->id() || parallelIndex(values) != 0) return false;
  const Placed<Name>* name = nameOf(edge, view, values);
  return (name == nullptr || name->empty()) && weightOf(edge, view, values) == nullptr;
}

Rectangle StraightEdgeView::getRectangle(Edge& edge, GraphView& view, ActualProperties* values) {
  return getRectangleAt(edge, view, values, view.vertexPosition(edge.first()), view.vertexPosition(edge.second()));
}

bool StraightEdgeView::hitTest(Edge& edge, GraphView& view, ActualProperties* values, Point first, Point second,
                               Point point) {
  const Geometry g = geometryOf(edge, view, values, first, second);
  const std::int64_t qx = static_cast<std::int64_t>(point.x) - 1, qy = point.y;
  for (std::size_t i = 1; i < g.count; ++i) {
    const Point p0 = g.main[i - 1], p1 = g.main[i];
    // Cheap rejection by the segment's bounding box, widened by one pixel. It also limits how far
    // past an end a point may lie and still count.
    if (qx < std::min(p0.x, p1.x) - 1LL || qx > std::max(p0.x, p1.x) + 1LL || qy < std::min(p0.y, p1.y) - 1LL ||
        qy > std::max(p0.y, p1.y) + 1LL)
      continue;
    // Products in 64 bits: the coordinates are 32-bit, so nothing overflows.
    const std::int64_t vx = static_cast<std::int64_t>(p1.x) - p0.x, vy = static_cast<std::int64_t>(p1.y) - p0.y;
    const std::int64_t wx = qx - p0.x, wy = qy - p0.y;
    // `along` is the projection onto the segment times its length. Up to 0 the first end is
    // nearest, from length2 on the second, and in between the perpendicular counts. A segment of
    // zero length gives 0 and takes the first branch, so the division below never sees it.
    const std::int64_t length2 = vx * vx + vy * vy, along = wx * vx + wy * vy;
    double d;
    if (along <= 0) {
      d = static_cast<double>(wx * wx + wy * wy);
    } else if (along >= length2) {
      const std::int64_t ex = qx - p1.x, ey = qy - p1.y;
      d = static_cast<double>(ex * ex + ey * ey);
    } else {
      // The cross product squared over the squared length is the squared distance to the line. For
      // (0, 0) to (100, 100) and qx, qy of 50, 53 it is 300 * 300 / 20000 = 4.5, a hit; with 50,
      // 54 it is 8, a miss.
      const double cross = static_cast<double>(wx * vy - wy * vx);
      d = cross * cross / static_cast<double>(length2);
    }
    // Compares squared distances, so a point counts up to about 2.5 pixels away.
    if (d <= 6.5) return true;
  }
  return false;
}

namespace {

// Accepts differences of -4 to 4 on both axes, a square of 9 by 9 pixels around the end. The
// subtraction is widened to 64 bits so that far-apart coordinates cannot overflow.
bool grabs(Point end, Point point) {
  return std::llabs(static_cast<std::int64_t>(point.x) - end.x) < 5 &&
         std::llabs(static_cast<std::int64_t>(point.y) - end.y) < 5;
}

}  // namespace

bool StraightEdgeView::hitTestFirstEnd(Edge& edge, GraphView& view, ActualProperties* values, Point first,
                                       Point second, Point point) {
  const Geometry g = geometryOf(edge, view, values, first, second);
  // Tests the point where the line starts at the vertex's outline, not the vertex position passed
  // in.
  return g.count >= 2 && grabs(g.main[0], point);
}

bool StraightEdgeView::hitTestSecondEnd(Edge& edge, GraphView& view, ActualProperties* values, Point first,
                                        Point second, Point point) {
  const Geometry g = geometryOf(edge, view, values, first, second);
  // The last point moves with the shape: index 1 for a straight line, 2 for a bent one and 3 for a
  // loop.
  return g.count >= 2 && grabs(g.main[g.count - 1], point);
}

}  // namespace qk
