/*
 * Holds the icon, geometry and storage code shared by views that show a vertex as a square icon.
 * The constructor loads the icons and sizes the contour; drawing, the shape rectangle, hit testing
 * and the records then all work from the screen icon's size. The half sizes are a cache that
 * updateGeometry must refresh before they are read.
 */
#include "graphview/FileSyIconView.h"

#include <tinyxml.h>

#include <cstdlib>
#include <ostream>

#include "framework/TextConversion.h"
#include "graphview/Contour.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"
#include "graphview/RectContour.h"
#include "graphview/ViewXml.h"

namespace filesy {

FileSyIconView::FileSyIconView(const std::wstring& iconName, std::int32_t size, const std::wstring& printIconName) {
  if (!iconName.empty()) {
    if (size >= 1) icon_.setResourceName(iconName, size);
    else icon_.setResourceName(iconName);
  }
  // Read only after the resource is set: with a size of 0 or less the side comes from the
  // resource, not from the argument.
  const std::int64_t side = icon_.getSize();
  setContour(new qk::RectContour(side, side));
  // Without a distinct print name printIcon_ stays null, and drawIcon then uses the screen icon in
  // print mode too.
  if (!printIconName.empty() && printIconName != iconName) {
    printIcon_ = std::make_unique<qk::Icon>();
    printIcon_->setResourceName(printIconName, printIconSize);
  }
}

bool FileSyIconView::matchesIcons(const std::wstring& iconName, std::int32_t size,
                                  const std::wstring& printIconName) const {
  auto is = [](const qk::Icon& icon, const std::wstring& name, std::int32_t side) {
    return icon.resourceName() == name && icon.id() == 0 && icon.index() == -1 && icon.getSize() == side;
  };
  return printIcon_ != nullptr && is(icon_, iconName, size) && is(*printIcon_, printIconName, printIconSize);
}

void FileSyIconView::updateGeometry() {
  // Integer division: a size of 41 gives 20, so the shape rectangle spans 40.
  halfWidth_ = icon_.getSize() / 2;
  halfHeight_ = halfWidth_;
}

qk::Point FileSyIconView::positionOf(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values) const {
  return {view.getX(&vertex, values), view.getY(&vertex, values)};
}

void FileSyIconView::drawIcon(qk::DrawingTools& tools, std::int32_t x, std::int32_t y) {
  const std::int32_t s = icon_.getSize();
  qk::Icon& shown = tools.printMode && printIcon_ != nullptr ? *printIcon_ : icon_;
  // The box follows the screen icon even in print mode: at size 40 the 128 px print icon goes into
  // a 40 by 40 box starting at (x - 20, y - 20).
  tools.drawIcon(shown, {x - s / 2, y - s / 2}, {s, s});
}

qk::Rectangle FileSyIconView::getShapeRectangle(qk::Vertex& vertex, qk::GraphView& view,
                                                qk::ActualProperties* values) {
  updateGeometry();
  const qk::Point at = positionOf(vertex, view, values);
  return {at.x - halfWidth_, at.y - halfHeight_, at.x + halfWidth_, at.y + halfHeight_};
}

qk::Size FileSyIconView::getSize() const { return {icon_.getSize(), icon_.getSize()}; }

qk::Point FileSyIconView::getBorderPoint(qk::Point direction, qk::GraphView&, qk::Point& second) {
  qk::Point first;
  if (contour() != nullptr) contour()->getBorderPoint(direction, first, second, 1.0, 1.0);
  return first;
}

bool FileSyIconView::hitTest(qk::Vertex&, qk::GraphView&, qk::ActualProperties*, qk::Point position,
                             qk::Point point) {
  // The distances are taken in 64 bits so that far apart coordinates cannot overflow. The border
  // counts as a hit: a size of 40 accepts offsets from -20 to 20.
  const std::int64_t half = icon_.getSize() / 2;
  return std::llabs(static_cast<std::int64_t>(point.x) - position.x) <= half &&
         std::llabs(static_cast<std::int64_t>(point.y) - position.y) <= half;
}

void FileSyIconView::writeText(std::ostream& out) const {
  out << classId() << ',' << wideToUtf8(icon_.resourceName()) << ',' << icon_.id() << ',' << icon_.index() << ','
      << icon_.getSize() << ",#";
}

void FileSyIconView::writeXml(TiXmlElement& element) const {
  setClassAttributes(element, classId(), className());
  qk::appendTextChild(element, "Name", wideToUtf8(icon_.resourceName()));
  qk::appendTextChild(element, "Id", std::to_string(icon_.id()));
  qk::appendTextChild(element, "Index", std::to_string(icon_.index()));
  qk::appendTextChild(element, "Size", std::to_string(icon_.getSize()));
}

}  // namespace filesy
