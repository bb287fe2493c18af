/*
 * Draws, measures, hit-tests and stores a square-based dot with a name and a weight label. The
 * constructor checks the parameters and derives the shades from them, and the other methods rely
 * on those codes being in range. draw() takes the position from the view, leaves the shape to
 * drawShape() and then places each label with getTextRectangle(). The label lookups are cached
 * until invalidate(). writeXml() and readXml() share the name tables and the order of the
 * elements.
 */
#include "graphview/DotView.h"

#include <tinyxml.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "framework/TextConversion.h"
#include "graph/NamedProperties.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"
#include "graphview/ScopedPen.h"
#include "graphview/ViewXml.h"

namespace qk {

// A name's place in the table is its colour code, also the row in shades, so the tables must
// change together. The closing null ends the search in parseName().
const char* const DotView::colorNames[] = {"Blue", "Red", "Green", "Yellow", "Gray", nullptr};
// Positions run clockwise from N = 0 to NW = 7; the constructor's range check relies on N and NW
// being the ends.
const char* const DotView::textPositionNames[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW", nullptr};

namespace {

// Light, middle and dark shade of each colour code.
constexpr RgbColor shades[5][3] = {
    {{184, 184, 255}, {130, 130, 255}, {82, 82, 255}},
    {{255, 184, 148}, {245, 130, 108}, {212, 82, 64}},
    {{128, 224, 72}, {86, 196, 36}, {24, 128, 12}},
    {{255, 228, 130}, {245, 196, 84}, {208, 148, 36}},
    {{204, 204, 204}, {130, 130, 130}, {82, 82, 82}},
};

const std::wstring labelFace = L"Tahoma";
constexpr std::int32_t labelFontSize = 75;

// Matches the exact spelling, case included: "Yellow" in the colour table gives 3, while "yellow"
// throws the caller's message.
std::int32_t parseName(const char* const* names, const std::string& name, const char* error) {
  for (std::int32_t code = 0; names[code] != nullptr; ++code)
    if (name == names[code]) return code;
  throw std::runtime_error(error);
}

// The text of the next child of that name after `previous` (the first child when null).
const char* nextChildText(const TiXmlElement& element, const TiXmlElement*& previous, const char* name) {
  // The search goes on from the previous child, so the elements must come in the order they are
  // asked for; one placed too early counts as missing. Other elements in between are skipped.
  previous = previous == nullptr ? element.FirstChildElement(name) : previous->NextSiblingElement(name);
  const char* text = previous != nullptr ? previous->GetText() : nullptr;
  if (text == nullptr)
    throw std::runtime_error(std::string("Error in qk::DotView::readXml: missing or empty element \"") + name + "\"");
  return text;
}

}  // namespace

bool DotView::Parameters::operator==(const Parameters& other) const {
  return filled == other.filled && color == other.color && innerColor == other.innerColor &&
         namePosition == other.namePosition && weightPosition == other.weightPosition && size == other.size;
}

DotView::DotView(const Parameters& parameters) : parameters_(parameters), s_(parameters.size) {
  // These checks must come before setColors(), which uses both colour codes as array indices
  // without a test. The size is not checked here.
  if (parameters.color < Blue || parameters.color > Gray || parameters.innerColor < Blue || parameters.innerColor > Gray)
    throw std::runtime_error("Error in qk::DotView : Incorrect color");
  if (parameters.namePosition < N || parameters.namePosition > NW || parameters.weightPosition < N ||
      parameters.weightPosition > NW)
    throw std::runtime_error("Error in qk::DotView::getTextRectangle: Incorrect text position");
  setColors();
}

// Must run again if a colour code changes, since drawing reads these copies and not the codes. The
// outline keeps only its light and dark shades; the middle one is used for the inside.
void DotView::setColors() {
  colorLight_ = shades[parameters_.color][0];
  colorDark_ = shades[parameters_.color][2];
  innerLight_ = shades[parameters_.innerColor][0];
  innerMiddle_ = shades[parameters_.innerColor][1];
  innerDark_ = shades[parameters_.innerColor][2];
}

void DotView::invalidate() {
  nameIndices_.reset();
  weightIndices_.reset();
}

Point DotView::positionOf(Vertex& vertex, GraphView& view, ActualProperties* values) const {
  return {view.getX(&vertex, values), view.getY(&vertex, values)};
}

void DotView::selectPen(DrawingTools& tools, RgbColor color) {
  tools.setPenColor(color);
  tools.selectPen();
}

// Nothing is drawn up to size 2, as the outline leaves no room. Size 6 gets a plain fill from x -
// 3 to x + 4. Size 10 gets a dark frame from x - 6 to x + 7, a light one from x - 5 to x + 6 and
// the fill from x - 4 to x + 5. The flag only chooses how the light frame gets its pen.
void DotView::drawSquareFill(DrawingTools& tools, std::int32_t x, std::int32_t y,
                             bool secondWithTemporaryPen) const {
  const std::int32_t s = s_;
  if (s <= 2) return;
  tools.setBrushColor(innerMiddle_);
  if (s <= 6) {
    tools.fillRectangle({x - s + 3, y - s + 3, x + s - 2, y + s - 2});
    return;
  }
  selectPen(tools, innerDark_);
  tools.drawRectangleSelectedPen({x - s + 4, y - s + 4, x + s - 3, y + s - 3});
  const Rectangle second{x - s + 5, y - s + 5, x + s - 4, y + s - 4};
  if (secondWithTemporaryPen) {
    tools.setPenColor(innerLight_);
    tools.drawRectangle(second);
  } else {
    selectPen(tools, innerLight_);
    tools.drawRectangleSelectedPen(second);
  }
  tools.fillRectangle({x - s + 6, y - s + 6, x + s - 5, y + s - 5});
}

void DotView::draw(Vertex& vertex, GraphView& view, ActualProperties* values, Point) {
  DrawingTools* tools = view.getDrawingTools();
  if (tools == nullptr) return;
  const Point at = positionOf(vertex, view, values);
  {
    // The inner block ends the ScopedPen before the labels set pen colours of their own.
    ScopedPen pen(tools);
    drawShape(*tools, at.x, at.y);
  }
  const Placed<Name>* name = findShown<Name>(nameIndices_, vertex, view.graph(), values);
  // An empty name is skipped, while a weight is drawn whenever one is found, because its brackets
  // always give it text.
  if (name != nullptr && !name->empty()) drawName(*tools, at.x, at.y, labelFontSize, *name);
  const auto* weight = findShown<Weight>(weightIndices_, vertex, view.graph(), values);
  if (weight != nullptr) drawWeight(*tools, at.x, at.y, labelFontSize, *weight);
}

void DotView::drawName(DrawingTools& tools, std::int32_t x, std::int32_t y, std::int32_t fontSize, const Placed<Name>& name) {
  tools.selectFont(labelFace, fontSize);
  // Measured while the label font is selected, so that the extent fits the text drawn below.
  const Size extent = tools.getTextSizeSelectedFont(name.get());
  tools.setPenColor(colorDark_);
  tools.drawTextSelectedFont(name.get(), getTextRectangle(x, y, extent, parameters_.namePosition));
  tools.restoreFont();
}

void DotView::drawWeight(DrawingTools& tools, std::int32_t x, std::int32_t y, std::int32_t fontSize,
                         const Placed<Weight>& weight) {
  std::ostringstream value;
  objectOf<Weight>(weight).writeText(value);
  // A weight whose text form is 5 appears as (5). Face and size go with each call here, so no font
  // is left to restore.
  const std::wstring text = L"(" + utf8ToWide(value.str()) + L")";
  const Size extent = tools.getTextExtent(text, labelFace, fontSize);
  tools.setPenColor(innerDark_);
  tools.drawText(text, labelFace, fontSize, getTextRectangle(x, y, extent, parameters_.weightPosition));
}

// With the dot at (100, 100), s = 10 and a 30 by 12 text, N gives (85, 76, 116, 90), SE gives
// (114, 115, 145, 127) and W gives (56, 94, 86, 107). Where a width or height is halved, the + 1
// makes up for the pixel lost on odd values.
Rectangle DotView::getTextRectangle(std::int32_t x, std::int32_t y, Size extent, std::int32_t position) const {
  const auto w = static_cast<std::int32_t>(extent.width), h = static_cast<std::int32_t>(extent.height);
  const std::int32_t s = s_;
  switch (position) {
    case N: return {x - w / 2, y - s - 2 - h, x + w / 2 + 1, y - s};
    case NE: return {x + s + 4, y - s - 2 - h, x + s + 4 + w + 1, y - s};
    case E: return {x + s + 4, y - h / 2, x + s + 4 + w + 1, y + h / 2 + 1};
    case SE: return {x + s + 4, y + s + 5, x + s + 4 + w + 1, y + s + 5 + h};
    case S: return {x - w / 2, y + s + 5, x + w / 2 + 1, y + s + 5 + h};
    case SW: return {x - s - 4 - w, y + s + 5, x - s - 4, y + s + 5 + h};
    case W: return {x - s - 4 - w, y - h / 2, x - s - 4, y + h / 2 + 1};
    case NW: return {x - s - 4 - w, y - s - 5 - h, x - s - 4, y - s};
    default: throw std::runtime_error("Error in qk::DotView::getTextRectangle: Incorrect text position");
  }
}

Rectangle DotView::getRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) {
  // Virtual, so a subclass with a wider shape, such as the diamond, gets its label room added
  // around its own extent.
  const Rectangle shape = getShapeRectangle(vertex, view, values);
  const Placed<Name>* name = findShown<Name>(nameIndices_, vertex, view.graph(), values);
  const auto* weight = findShown<Weight>(weightIndices_, vertex, view.graph(), values);
  return withLabelRoom(shape, name, weight);
}

Rectangle DotView::getShapeRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) {
  const Point at = positionOf(vertex, view, values);
  return {at.x - s_, at.y - s_, at.x + s_, at.y + s_};
}

// Widened before doubling, so a large size cannot overflow 32 bits.
Size DotView::getSize() const { return {2 * static_cast<std::int64_t>(s_), 2 * static_cast<std::int64_t>(s_)}; }

// The ray is cut at a square one pixel outside the dot. With s = 9 the edge is 10: direction (20,
// -10) gives (10, -5) with second (10, -4), and (5, -10) gives (5, -10) with second (6, -10).
// Equal lengths take the last branch and end on a corner.
Point DotView::getBorderPoint(Point direction, GraphView&, Point& second) {
  const std::int64_t dx = direction.x, dy = direction.y, edge = s_ + 1;
  Point border;
  // Without a direction there is nothing to divide by; both points become the lower right corner.
  if (dx == 0 && dy == 0) {
    border = {static_cast<std::int32_t>(edge), static_cast<std::int32_t>(edge)};
    second = border;
  } else if (std::llabs(dx) > std::llabs(dy)) {
    const std::int64_t x = dx > 0 ? edge : -edge;
    // Multiplied before dividing, in 64 bits, so the slope is not truncated first and the product
    // has room.
    border = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(x * dy / dx)};
    second = {border.x, border.y + 1};
  } else {
    const std::int64_t y = dy > 0 ? edge : -edge;
    border = {static_cast<std::int32_t>(y * dx / dy), static_cast<std::int32_t>(y)};
    const bool sameSign = (dx > 0 && dy > 0) || (dx < 0 && dy < 0);
    second = {border.x + (sameSign ? -1 : 1), border.y};
  }
  return border;
}

// Borders count as hits: a size of 10 accepts offsets from -10 to 10, which is 21 pixels each way.
// The differences are taken in 64 bits so that distant points cannot wrap round.
bool DotView::hitTest(Vertex&, GraphView&, ActualProperties*, Point position, Point point) {
  return std::llabs(static_cast<std::int64_t>(point.x) - position.x) <= s_ &&
         std::llabs(static_cast<std::int64_t>(point.y) - position.y) <= s_;
}

// Colours and positions go out as codes. After the class id, a filled Red dot with Blue inside,
// name at N, weight at S and size 10 gives 1,1,0,0,4,10,#.
void DotView::writeText(std::ostream& out) const {
  out << classId() << ',' << (parameters_.filled ? 1 : 0) << ',' << parameters_.color << ','
      << parameters_.innerColor << ',' << parameters_.namePosition << ',' << parameters_.weightPosition << ','
      << parameters_.size << ",#";
}

// The children must stay in this order, because readXml() looks for each one only after the one
// before.
void DotView::writeXml(TiXmlElement& element) const {
  setClassAttributes(element, classId(), className());
  appendTextChild(element, "IsFilled", parameters_.filled ? "True" : "False");
  appendTextChild(element, "Color", colorNames[parameters_.color]);
  appendTextChild(element, "InnerColor", colorNames[parameters_.innerColor]);
  appendTextChild(element, "NamePos", textPositionNames[parameters_.namePosition]);
  appendTextChild(element, "WeightPos", textPositionNames[parameters_.weightPosition]);
  appendTextChild(element, "Size", std::to_string(parameters_.size));
}

DotView::Parameters DotView::readXml(const TiXmlElement& element) {
  const TiXmlElement* child = nullptr;
  Parameters read;
  // Only the exact text "False" turns filling off; any other text reads as true.
  read.filled = std::string(nextChildText(element, child, "IsFilled")) != "False";
  read.color = parseColor(nextChildText(element, child, "Color"));
  read.innerColor = parseColor(nextChildText(element, child, "InnerColor"));
  read.namePosition = parseTextPos(nextChildText(element, child, "NamePos"));
  read.weightPosition = parseTextPos(nextChildText(element, child, "WeightPos"));
  // Text that does not start with a number reads as 0, without an error.
  read.size = std::atoi(nextChildText(element, child, "Size"));
  return read;
}

std::int32_t DotView::parseColor(const std::string& name) {
  return parseName(colorNames, name, "Unknown DotView::DotColor");
}

std::int32_t DotView::parseTextPos(const std::string& name) {
  return parseName(textPositionNames, name, "Unknown DotView::DotTextPos");
}

}  // namespace qk
