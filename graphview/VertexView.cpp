#include "graphview/VertexView.h"

#include <tinyxml.h>

#include <algorithm>
#include <ostream>
#include <streambuf>

#include "graph/NamedProperties.h"

namespace qk {

Point VertexView::attachPoint(Point direction, GraphView& view, Point& second) {
  return getBorderPoint(direction, view, second);
}

namespace {

// A stream buffer that only counts what is written to it.
class CountingBuffer : public std::streambuf {
 public:
  std::streamsize count = 0;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++count;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += n;
    return n;
  }
};

// The length of the value's text form. One counting stream per thread serves every call
// (a new string stream each time costs more than the label measure itself); its format
// state is reset before each use.
std::int32_t textBytes(const Property& property) {
  thread_local CountingBuffer buffer;
  thread_local std::ostream text(&buffer);
  text.clear();
  text.flags(std::ios_base::skipws | std::ios_base::dec);  // a new stream's format state
  text.precision(6);
  text.width(0);
  text.fill(' ');
  buffer.count = 0;
  property.writeText(text);
  return static_cast<std::int32_t>(buffer.count);
}

}  // namespace

std::int32_t VertexView::textLength(const Property& property) { return textBytes(property); }

Rectangle VertexView::withLabelRoom(Rectangle shape, const Placed<Name>* name, const Placed<Weight>* weight) {
  const std::int32_t nameWidth = name != nullptr ? 6 * textBytes(objectOf<Name>(*name)) : 0;
  const std::int32_t weightWidth = weight != nullptr ? 6 * textBytes(objectOf<Weight>(*weight)) + 12 : 0;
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
