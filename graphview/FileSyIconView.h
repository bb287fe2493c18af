#pragma once
// filesy::FileSyIconView: what the disk and the folder icon views share. A screen icon (one
// of the program's icon resources), and a print icon at 128 px drawn instead of it, in the
// same rectangle, when the drawing tools are in print mode; the print icon exists only
// when its name is given and differs from the screen icon's. The contour is a rectangle
// of the screen icon's size, which the diagram replaces with its own outline.
//
// Text form: class id, the screen icon's resource name (UTF-8), its ID, its index and its
// size, each followed by ",", then "#": "7,fs_Folder_Blue,0,-1,40,#". XML form: "ClassId",
// "ClassName" and the children "Name", "Id", "Index", "Size". The print icon is not stored,
// and no reader makes these views again from their records.
#include <cstdint>
#include <memory>
#include <string>

#include "graphview/Icon.h"
#include "graphview/VertexView.h"

namespace qk {
class DrawingTools;
}

namespace filesy {

class FileSyIconView : public qk::VertexView {
 public:
  // (x - h, y - h, x + h, y + h), h half the screen icon's size.
  qk::Rectangle getShapeRectangle(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values) override;
  qk::Size getSize() const override;
  // The contour's border point at unit scale.
  qk::Point getBorderPoint(qk::Point direction, qk::GraphView& view, qk::Point& second) override;
  bool hitTest(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values, qk::Point position,
               qk::Point point) override;
  void writeText(std::ostream& out) const override;
  void writeXml(TiXmlElement& element) const override;

  // Sets the half sizes from the screen icon's size.
  void updateGeometry();

  const qk::Icon& icon() const { return icon_; }
  // Null when the view has no print icon of its own.
  const qk::Icon* printIcon() const { return printIcon_.get(); }

  static constexpr std::int32_t printIconSize = 128;

 protected:
  // The screen icon is the resource at the size when the size is above 0, else at the
  // resource's default size; an empty name leaves it empty.
  FileSyIconView(const std::wstring& iconName, std::int32_t size, const std::wstring& printIconName);

  // Whether the screen icon is the resource at the size and the print icon the print
  // resource at 128 px; a view without a print icon never matches.
  bool matchesIcons(const std::wstring& iconName, std::int32_t size, const std::wstring& printIconName) const;
  // The print icon in print mode when there is one, else the screen icon, centred on
  // (x, y) at the screen icon's size.
  void drawIcon(qk::DrawingTools& tools, std::int32_t x, std::int32_t y);
  qk::Point positionOf(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values) const;
  virtual const char* className() const = 0;

  qk::Icon icon_;
  std::unique_ptr<qk::Icon> printIcon_;
  std::int32_t halfWidth_ = 0;
  std::int32_t halfHeight_ = 0;
};

}  // namespace filesy
