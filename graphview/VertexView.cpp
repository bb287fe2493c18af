#include "graphview/VertexView.h"

#include <tinyxml.h>

#include <algorithm>
#include <sstream>

#include "graph/NamedProperties.h"

namespace qk {

Point VertexView::attachPoint(Point direction, GraphView& view, Point& second) {
  return getBorderPoint(direction, view, second);
}

namespace {

std::int32_t textBytes(const Property& property) {
  std::ostringstream text;
  property.writeText(text);
  return static_cast<std::int32_t>(text.str().size());
}

}  // namespace

Rectangle VertexView::withLabelRoom(Rectangle shape, const Name* name, const Weight* weight) {
  const std::int32_t nameWidth = name != nullptr ? 6 * textBytes(*name) : 0;
  const std::int32_t weightWidth = weight != nullptr ? 6 * textBytes(*weight) + 12 : 0;
  Rectangle room = shape;
  if (nameWidth != 0 || weightWidth != 0) {
    const std::int32_t width = std::max(nameWidth, weightWidth);
    room = {room.left - width, room.top - 16, room.right + width, room.bottom + 16};
  }
  return {room.left - 2, room.top - 2, room.right + 2, room.bottom + 2};
}

void VertexView::setClassAttributes(TiXmlElement& element, std::int32_t classId, const char* className) {
  element.SetAttribute("ClassId", classId);
  element.SetAttribute("ClassName", className);
}

}  // namespace qk
