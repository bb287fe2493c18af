/*
 * Shows a vertex as an icon centred on its position, with its name as a label at one of the named
 * places around or inside it. The constructor checks the parameters, sets up the icon and gives
 * the view a square contour. Drawing and measuring look up the shown properties once and keep
 * their indices until invalidate() is called. The parameters also travel as a one-line text record
 * and as XML, and each reader depends on the field order of its writer.
 */
#include "graphview/IconView.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "framework/TextConversion.h"
#include "graph/NamedProperties.h"
#include "graph/PropertyText.h"
#include "graphview/Contour.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"
#include "graphview/RectContour.h"
#include "graphview/ViewXml.h"

namespace qk {

// The index of a name is its position code: writeXml looks names up by code and parseTextPos
// returns the index, so "CENTER" stands for 8. Reordering the table changes what codes mean; the
// closing null ends the search.
const char* const IconView::textPositionNames[] = {
    "N",        "NE",        "E",        "SE",        "S",        "SW",        "W",        "NW", "CENTER",
    "N_INSIDE", "NE_INSIDE", "E_INSIDE", "SE_INSIDE", "S_INSIDE", "SW_INSIDE", "W_INSIDE", "NW_INSIDE", nullptr};

namespace {

const std::wstring labelFace = L"Tahoma";
constexpr std::int32_t labelFontSize = 75;
// Stands in for a comma inside a stored name, because a comma ends the field.
constexpr char storedComma = '\3';
constexpr std::size_t nameFieldSize = 4096;
const char* const badPosition = "Error in qk::IconView::getTextRectangle: Incorrect text position";

// Relies on the codes running without a gap from N to NW_INSIDE.
bool isPosition(std::int32_t code) { return code >= IconView::N && code <= IconView::NW_INSIDE; }

// Replacing single bytes is sound in UTF-8, where the bytes of a multi-byte character are all
// above 127 and so never look like a comma.
std::string storedName(const std::wstring& name) {
  std::string text = wideToUtf8(name);
  std::replace(text.begin(), text.end(), ',', storedComma);
  return text;
}

std::wstring readName(std::istream& in) {
  std::string field = readField(in, nameFieldSize, ',');
  std::replace(field.begin(), field.end(), storedComma, ',');
  return utf8ToWide(field);
}

std::string colorText(RgbColor c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Keeps the low eight bits: "300" gives 44 and "-1" gives 255. Text that does not start with a
// number gives 0.
std::uint8_t lowByte(const std::string& text) { return static_cast<std::uint8_t>(std::atoi(text.c_str()) & 0xFF); }

// The next child of that name after `previous` (the first one when null).
const TiXmlElement& nextChild(const TiXmlElement& element, const TiXmlElement*& previous, const char* name) {
  // The search moves forward only, from the child found last. Other elements in between are passed
  // over, but a child that comes earlier than expected is reported as missing.
  previous = previous == nullptr ? element.FirstChildElement(name) : previous->NextSiblingElement(name);
  if (previous == nullptr)
    throw std::runtime_error(std::string("Error in qk::IconView::readXml: missing element \"") + name + "\"");
  return *previous;
}

// An element without text counts as an empty string, which is how an empty file or icon name comes
// back.
std::string childText(const TiXmlElement& element, const TiXmlElement*& previous, const char* name) {
  const char* text = nextChild(element, previous, name).GetText();
  return text != nullptr ? text : "";
}

}  // namespace

// Text without a comma supplies all three parts, so "128" gives the grey 128, 128, 128.
RgbColor readRgbColor(const std::string& text) {
  const std::size_t first = text.find(',');
  const std::size_t second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
  const std::string red = text.substr(0, first);
  std::string green = text, blue = text;
  if (first != std::string::npos)
    green = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) blue = text.substr(second + 1);
  return {lowByte(red), lowByte(green), lowByte(blue)};
}

IconView::IconView(const Parameters& parameters) : parameters_(parameters) {
  // The readers do not check position codes themselves. Refusing a bad one here keeps writeXml
  // from indexing past the name table.
  if (!isPosition(parameters.namePosition) || !isPosition(parameters.weightPosition))
    throw std::runtime_error(badPosition);
  setUpIcon();
  // Asks the icon, not the parameters: when setUpIcon sets no source, the icon keeps its own
  // default size of 32 whatever size was requested.
  const std::int64_t side = icon_.getSize();
  setContour(new RectContour(side, side));
}

// A file name wins over an icon name, and that over an identifier. A negative size stops the
// resource cases but not the file. Size 0 takes the overloads without a size, which leave the
// choice to the platform.
void IconView::setUpIcon() {
  const Parameters& p = parameters_;
  if (!p.fileName.empty()) {
    icon_.setIconFile(p.fileName, p.size);
  } else if (p.size < 0) {
    return;
  } else if (!p.iconName.empty()) {
    if (p.size == 0) icon_.setResourceName(p.iconName);
    else icon_.setResourceName(p.iconName, p.size);
  } else if (p.id > 0) {
    if (p.size == 0) icon_.setResource(p.id);
    else icon_.setResource(p.id, p.size);
  }
}

// Must be called when the shown properties may have changed, or the kept indices would point to
// the wrong values.
void IconView::invalidate() {
  nameIndices_.reset();
  weightIndices_.reset();
  nameLookedUp_ = false;
  weightLookedUp_ = false;
}

// Binds the name only; the weight is bound at the first getRectangle. The flag is set last, so a
// lookup that throws is tried again next time.
void IconView::bindProperties(Vertex& vertex, GraphView& view, ActualProperties* values) {
  bindShownIndices(nameIndices_, prototypeOf<Name>(), vertex, view.graph(), values);
  nameLookedUp_ = true;
}

const Placed<Name>* IconView::findName(Vertex& vertex, GraphView& view, ActualProperties* values) {
  if (!nameLookedUp_) bindProperties(vertex, view, values);
  return valueAs<Name>(findShownProperty(nameIndices_, vertex, view.graph(), values));
}

void IconView::draw(Vertex& vertex, GraphView& view, ActualProperties* values, Point) {
  DrawingTools* tools = view.getDrawingTools();
  if (tools == nullptr) return;
  const std::int32_t x = view.getX(&vertex, values), y = view.getY(&vertex, values);
  const std::int32_t i = icon_.getSize();
  // Centres the icon: with size 32 at 100, 100 the top-left corner is 84, 84.
  tools->drawIcon(icon_, {x - i / 2, y - i / 2}, {i, i});
  const Placed<Name>* name = findName(vertex, view, values);
  // Leaving here is fine for the font, as none has been selected yet; past this point restoreFont
  // must run.
  if (name == nullptr || name->empty()) return;
  tools->selectFont(labelFace, labelFontSize);
  // Measured after selectFont, because the extent is that of the selected font.
  const Size extent = tools->getTextSizeSelectedFont(name->get());
  tools->setPenColor(parameters_.nameColor);
  tools->drawTextSelectedFont(name->get(), getTextRectangle(x, y, extent, parameters_.namePosition));
  tools->restoreFont();
}

// Starts from the bare icon square and widens it by the room for the labels. Either label may be
// null.
Rectangle IconView::getRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) {
  const Rectangle shape = getShapeRectangle(vertex, view, values);
  const Placed<Name>* name = findName(vertex, view, values);
  if (!weightLookedUp_) {
    bindShownIndices(weightIndices_, prototypeOf<Weight>(), vertex, view.graph(), values);
    weightLookedUp_ = true;
  }
  const auto* weight = valueAs<Weight>(findShownProperty(weightIndices_, vertex, view.graph(), values));
  return withLabelRoom(shape, name, weight);
}

Rectangle IconView::getShapeRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) {
  const std::int32_t x = view.getX(&vertex, values), y = view.getY(&vertex, values);
  // The division drops the remainder: an icon of size 33 has half 16 and so a rectangle 32 wide.
  const std::int32_t half = icon_.getSize() / 2;
  return {x - half, y - half, x + half, y + half};
}

Size IconView::getSize() const { return {icon_.getSize(), icon_.getSize()}; }

Point IconView::getBorderPoint(Point direction, GraphView&, Point& second) {
  Point first;
  // Without a contour, second stays as the caller passed it.
  if (contour() != nullptr) contour()->getBorderPoint(direction, first, second, 1.0, 1.0);
  return first;
}

// Tests against the position passed in, not the stored one. The border counts as a hit: with size
// 32 a distance of 16 hits and 17 misses. Widening to 64 bits keeps the difference of two far
// apart coordinates from overflowing.
bool IconView::hitTest(Vertex&, GraphView&, ActualProperties*, Point position, Point point) {
  const std::int64_t half = icon_.getSize() / 2;
  return std::llabs(static_cast<std::int64_t>(point.x) - position.x) <= half &&
         std::llabs(static_cast<std::int64_t>(point.y) - position.y) <= half;
}

// Places the label box around the centre x, y, with y growing downwards. For size 32 at 100, 100
// and a text of 40 by 10, N gives 80, 72, 121, 84 and S gives 80, 121, 121, 131.
Rectangle IconView::getTextRectangle(std::int32_t x, std::int32_t y, Size extent, std::int32_t position) const {
  const auto w = static_cast<std::int32_t>(extent.width), h = static_cast<std::int32_t>(extent.height);
  const std::int32_t hh = parameters_.size / 2, hw = hh;  // half height and width
  switch (position) {
    // The added 1 makes up for the halving of odd widths: a width of 41 spans 80 to 121, the full
    // 41.
    case N: return {x - w / 2, y - hh - 2 - h, x + w / 2 + 1, y - hh};
    case NE: return {x + hw + 4, y - hh - 2 - h, x + hw + 4 + w + 1, y - hh};
    case E: return {x + hw + 4, y - h / 2, x + hw + 4 + w + 1, y + h / 2 + 1};
    case SE: return {x + hw + 4, y + hh + 5, x + hw + 4 + w + 1, y + hh + 5 + h};
    case S: return {x - w / 2, y + hh + 5, x + w / 2 + 1, y + hh + 5 + h};
    case SW: return {x - hw - 4 - w, y + hh + 5, x - hw - 4, y + hh + 5 + h};
    case W: return {x - hw - 4 - w, y - h / 2, x - hw - 4, y + h / 2 + 1};
    case NW: return {x - hw - 4 - w, y - hh - 5 - h, x - hw - 4, y - hh};
    case CENTER: return {x - w / 2, y - h / 2, x + w / 2 + 1, y + h / 2 + 1};
    // The inside positions align the text with the icon's inner edge. A label wider than the icon
    // reaches out over the opposite side: SE_INSIDE with the 40 wide text starts at 76, while the
    // icon starts at 84.
    case N_INSIDE: return {x - w / 2, y - hh, x + w / 2 + 1, y - hh + h + 2};
    case NE_INSIDE: return {x + hw - w, y - hh, x + hw, y - hh + h + 2};
    case E_INSIDE: return {x + hw - w, y - h / 2, x + hw, y + h / 2 + 1};
    case SE_INSIDE: return {x + hw - w, y + hh - h, x + hw, y + hh + 2};
    case S_INSIDE: return {x - w / 2, y + hh - h, x + w / 2 + 1, y + hh + 2};
    case SW_INSIDE: return {x - hw, y + hh - h, x - hw + w, y + hh + 2};
    case W_INSIDE: return {x - hw, y - h / 2, x - hw + w, y + h / 2 + 1};
    case NW_INSIDE: return {x - hw, y - hh, x - hw + w, y - hh + h + 2};
    default: throw std::runtime_error(badPosition);
  }
}

// Size is compared with that of the icon, the same value writeText stores, so parameters read back
// from a record match the view that wrote it.
bool IconView::matches(const Parameters& p) const {
  const Parameters& own = parameters_;
  auto same = [](RgbColor a, RgbColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
  return own.fileName == p.fileName && own.iconName == p.iconName && own.id == p.id && own.index == p.index &&
         icon_.getSize() == p.size && same(own.nameColor, p.nameColor) && own.namePosition == p.namePosition &&
         same(own.weightColor, p.weightColor) && own.weightPosition == p.weightPosition;
}

void IconView::writeText(std::ostream& out) const {
  const Parameters& p = parameters_;
  // A record is one line, and a reader that does not know the class skips to the line end, so a
  // line end in a name would break the file. Testing before any output leaves no partial record
  // behind.
  for (const std::wstring* name : {&p.fileName, &p.iconName})
    if (name->find_first_of(L"\r\n") != std::wstring::npos)
      throw std::runtime_error("Error in qk::IconView::writeText: an icon name with a line end cannot be stored");
  // The class number leads so that the reader can choose the class by it; readText starts at the
  // field after it.
  out << iconViewClass << ',' << storedName(p.fileName) << ',' << storedName(p.iconName) << ',' << p.id << ','
      << p.index << ',' << icon_.getSize() << ',' << colorText(p.nameColor) << ',' << p.namePosition << ','
      << colorText(p.weightColor) << ',' << p.weightPosition << ",#";
}

void IconView::writeXml(TiXmlElement& element) const {
  const Parameters& p = parameters_;
  setClassAttributes(element, iconViewClass, "IconView");
  appendTextChild(element, "FileName", wideToUtf8(p.fileName));
  appendTextChild(element, "Name", wideToUtf8(p.iconName));
  appendTextChild(element, "Id", std::to_string(p.id));
  appendTextChild(element, "Index", std::to_string(p.index));
  appendTextChild(element, "Size", std::to_string(icon_.getSize()));
  appendTextChild(element, "NameTextColor", colorText(p.nameColor));
  // Positions are stored by name here but as numbers in the text record.
  appendTextChild(element, "NamePos", textPositionNames[p.namePosition]);
  appendTextChild(element, "WeightTextColor", colorText(p.weightColor));
  appendTextChild(element, "WeightPos", textPositionNames[p.weightPosition]);
}

// Expects the class number to be consumed already. Position codes are taken as they come and
// checked when a view is built from the result.
IconView::Parameters IconView::readText(std::istream& in) {
  Parameters read;
  read.fileName = readName(in);
  read.iconName = readName(in);
  readInt(in, read.id, ',');
  readInt(in, read.index, ',');
  readInt(in, read.size, ',');
  readRgbColorFromStream(in, read.nameColor, ',');
  readInt(in, read.namePosition, ',');
  readRgbColorFromStream(in, read.weightColor, ',');
  readInt(in, read.weightPosition, ',');
  expectToken(in, "#", '\n');
  return read;
}

IconView::Parameters IconView::readXml(const TiXmlElement& element) {
  // Shared by all the reads below as the place reached so far, so they must stay in the order in
  // which writeXml appends the children.
  const TiXmlElement* child = nullptr;
  Parameters read;
  read.fileName = utf8ToWide(childText(element, child, "FileName"));
  read.iconName = utf8ToWide(childText(element, child, "Name"));
  read.id = std::atoi(childText(element, child, "Id").c_str());
  read.index = std::atoi(childText(element, child, "Index").c_str());
  read.size = std::atoi(childText(element, child, "Size").c_str());
  read.nameColor = readRgbColor(childText(element, child, "NameTextColor"));
  // Read without childText, so that an empty element is reported as such and not as an unknown
  // position.
  const char* position = nextChild(element, child, "NamePos").GetText();
  if (position == nullptr) throw std::runtime_error("Error in qk::IconView::readXml: empty element \"NamePos\"");
  read.namePosition = parseTextPos(position);
  read.weightColor = readRgbColor(childText(element, child, "WeightTextColor"));
  position = nextChild(element, child, "WeightPos").GetText();
  if (position == nullptr) throw std::runtime_error("Error in qk::IconView::readXml: empty element \"WeightPos\"");
  read.weightPosition = parseTextPos(position);
  return read;
}

// The comparison is exact: "NE" gives 1, while "ne" is refused.
std::int32_t IconView::parseTextPos(const std::string& name) {
  for (std::int32_t code = 0; textPositionNames[code] != nullptr; ++code)
    if (name == textPositionNames[code]) return code;
  throw std::runtime_error("Unknown IconView::IconTextPos");
}

}  // namespace qk
