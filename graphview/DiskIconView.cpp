/*
 * Draws an icon with the vertex's own Name below it and measures the area both take. draw() and
 * getRectangle() find the name through findName(), which looks up its index once and keeps it for
 * later vertices. invalidate() must therefore be called when the order of the own properties
 * changes.
 */
#include "graphview/DiskIconView.h"

#include "graph/ActualProperties.h"
#include "graph/NamedProperties.h"
#include "graph/Vertex.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"
#include "graphview/ShownProperty.h"

namespace filesy {

namespace {
const std::wstring labelFace = L"Tahoma";
constexpr std::int32_t labelFontSize = 75;
}  // namespace

DiskIconView::DiskIconView(const std::wstring& iconName, const std::wstring& printIconName)
    : FileSyIconView(iconName, iconSize, printIconName) {}

void DiskIconView::invalidate() { nameIndex_ = unset; }

bool DiskIconView::matches(const std::wstring& iconName, const std::wstring& printIconName) const {
  return matchesIcons(iconName, iconSize, printIconName);
}

void DiskIconView::bindProperties(const qk::ActualProperties& own) {
  if (nameIndex_ == unset) nameIndex_ = static_cast<std::uint32_t>(own.indexOf(qk::prototypeOf<qk::Name>()));
}

const qk::Placed<qk::Name>* DiskIconView::findName(const qk::ActualProperties* own) {
  if (own == nullptr) return nullptr;
  bindProperties(*own);
  // The cached index may come from another vertex's values, so it is checked against this vertex's
  // count before use.
  if (nameIndex_ >= own->count()) return nullptr;
  return qk::valueAs<qk::Name>(qk::propertyAt(*own, nameIndex_));
}

void DiskIconView::draw(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values, qk::Point) {
  updateGeometry();
  qk::DrawingTools* tools = view.getDrawingTools();
  if (tools == nullptr) return;
  const qk::Point at = positionOf(vertex, view, values);
  drawIcon(*tools, at.x, at.y);
  const qk::Placed<qk::Name>* name = findName(vertex.ownProperties());
  // Leaving here, before selectFont, keeps the selectFont and restoreFont calls paired.
  if (name == nullptr || name->empty()) return;
  tools->selectFont(labelFace, labelFontSize);
  const qk::Size extent = tools->getTextSizeSelectedFont(name->get());
  const auto w = static_cast<std::int32_t>(extent.width), t = static_cast<std::int32_t>(extent.height);
  tools->setPenColor({0, 0, 0});
  const std::int32_t top = at.y + static_cast<std::int32_t>(0.75 * halfHeight_);
  // Halving drops the odd pixel and the + 1 gives it back: a width of 41 spans x - 20 to x + 21.
  tools->drawTextSelectedFont(name->get(), {at.x - w / 2, top, at.x + w / 2 + 1, top + t});
  tools->restoreFont();
}

qk::Rectangle DiskIconView::getRectangle(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values) {
  qk::Rectangle r = getShapeRectangle(vertex, view, values);
  if (const qk::Placed<qk::Name>* name = findName(vertex.ownProperties())) {
    // For a text form of 10 bytes, the shape (100, 100, 188, 188) becomes (40, 84, 248, 204) here
    // and (38, 82, 250, 206) after the final margin.
    const std::int32_t grow = 6 * textLength(qk::objectOf<qk::Name>(*name));
    r = {r.left - grow, r.top - 16, r.right + grow, r.bottom + 16};
  }
  return {r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
}

}  // namespace filesy
