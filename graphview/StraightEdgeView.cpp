#include "graphview/StraightEdgeView.h"

#include <tinyxml.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "graphview/DotView.h"
#include "graphview/GraphView.h"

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
  if (color < DotView::Blue || color > DotView::Gray)
    throw std::runtime_error("Error in qk::StraightEdgeView: Incorrect color");
  lineColor_ = edgeColors[color][0];
  shadeColor_ = edgeColors[color][1];
}

void StraightEdgeView::invalidate() {
  indicesBound_ = false;
  nameIndices_.reset();
  weightIndices_.reset();
}

void StraightEdgeView::writeText(std::ostream& out) const { out << straightEdgeViewClass << ',' << color_ << ",#"; }

void StraightEdgeView::writeXml(TiXmlElement& element) const {
  element.SetAttribute("ClassId", straightEdgeViewClass);
  element.SetAttribute("ClassName", "StraightEdgeView");
  auto* child = new TiXmlElement("Color");
  element.LinkEndChild(child);
  child->LinkEndChild(new TiXmlText(DotView::colorNames[color_]));
}

std::int32_t StraightEdgeView::colorFromName(const std::string& name) {
  for (std::int32_t code = 0; DotView::colorNames[code] != nullptr; ++code)
    if (name == DotView::colorNames[code]) return code;
  throw std::runtime_error("Unknown StraightEdgeView");
}

// The edge geometry (attachment at the vertices' borders, bends, arrow heads, labels) is
// not built yet: an edge draws nothing, covers the box of its end positions and is never hit.
void StraightEdgeView::draw(Edge&, GraphView&, ActualProperties*, Point, Point, std::vector<Point>*) {}

Rectangle StraightEdgeView::getRectangleAt(Edge&, GraphView&, ActualProperties*, Point first, Point second) {
  return {std::min(first.x, second.x), std::min(first.y, second.y), std::max(first.x, second.x),
          std::max(first.y, second.y)};
}

Rectangle StraightEdgeView::getRectangle(Edge& edge, GraphView& view, ActualProperties* values) {
  auto positionOf = [&view](Vertex* vertex) {
    ActualProperties* vertexValues = nullptr;
    try {
      vertexValues = view.vertexProperties(vertex);
    } catch (const std::runtime_error&) {
    }
    return Point{view.getX(vertex, vertexValues), view.getY(vertex, vertexValues)};
  };
  return getRectangleAt(edge, view, values, positionOf(edge.first()), positionOf(edge.second()));
}

bool StraightEdgeView::hitTest(Edge&, GraphView&, ActualProperties*, Point, Point, Point) { return false; }

bool StraightEdgeView::hitTestFirstEnd(Edge&, GraphView&, ActualProperties*, Point, Point, Point) { return false; }

bool StraightEdgeView::hitTestSecondEnd(Edge&, GraphView&, ActualProperties*, Point, Point, Point) { return false; }

}  // namespace qk
