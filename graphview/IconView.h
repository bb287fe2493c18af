#pragma once
// qk::IconView: a vertex drawn as an icon (from an icon file or one of the program's icon
// resources) with the vertex's Name as a label at one of seventeen positions around or
// inside it. It carries a colour and a position for a weight label too: the room for that
// label is reserved in the rectangle, but the label is not drawn.
//
// Text form (the view's record): class id 5, file name, icon name, ID, index, icon size,
// the name colour's red, green and blue, name position, the weight colour's red, green and
// blue, weight position, each followed by ",", then "#": "5,a.ico,,0,-1,32,0,0,0,1,255,0,0,2,#".
// Names are UTF-8 with every "," stored as the byte 3; a name with a line end cannot be
// written. XML form: "ClassId", "ClassName" and the children "FileName", "Name", "Id",
// "Index", "Size", "NameTextColor" ("r,g,b"), "NamePos", "WeightTextColor", "WeightPos".
#include <cstdint>
#include <iosfwd>
#include <string>

#include "graphview/Icon.h"
#include "graphview/ShownProperty.h"
#include "graphview/VertexView.h"

namespace qk {

class DrawingTools;

// The colour of "r,g,b": each part read with atoi, its low 8 bits kept. A missing second
// comma makes the rest after the first comma the green and the whole text the blue; a
// text without comma is all three ("7" is (7, 7, 7)).
RgbColor readRgbColor(const std::string& text);

class IconView : public VertexView {
 public:
  enum IconTextPos : std::int32_t {
    N = 0, NE, E, SE, S, SW, W, NW, CENTER,
    N_INSIDE, NE_INSIDE, E_INSIDE, SE_INSIDE, S_INSIDE, SW_INSIDE, W_INSIDE, NW_INSIDE,
  };

  // Everything that tells two icon views apart: the acquire arguments.
  struct Parameters {
    std::wstring fileName;
    std::wstring iconName;
    std::int32_t id = 0;
    std::int32_t index = -1;
    std::int32_t size = 32;
    RgbColor nameColor;
    std::int32_t namePosition = E;
    RgbColor weightColor;
    std::int32_t weightPosition = W;
  };

  // The position names in code order, ended by null.
  static const char* const textPositionNames[];

  // The icon comes from the file at the size when a file is named; else from the icon
  // resource of that name (at the size when it is above 0, else at the resource's default
  // size); else from the resource of an ID above 0 in the same way. A negative size, or
  // none of these, leaves the icon empty (size 32, nothing drawn). The contour is a
  // rectangle of the icon's size. A position outside 0..16 throws std::runtime_error
  // "Error in qk::IconView::getTextRectangle: Incorrect text position".
  explicit IconView(const Parameters& parameters);

  void invalidate() override;
  // The icon, then the Name label; nothing without drawing tools.
  void draw(Vertex& vertex, GraphView& view, ActualProperties* values, Point position) override;
  // The shape widened for the Name and Weight labels.
  Rectangle getRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) override;
  // (x - i/2, y - i/2, x + i/2, y + i/2), i the icon size.
  Rectangle getShapeRectangle(Vertex& vertex, GraphView& view, ActualProperties* values) override;
  Size getSize() const override;
  // The contour's border point at unit scale.
  Point getBorderPoint(Point direction, GraphView& view, Point& second) override;
  bool hitTest(Vertex& vertex, GraphView& view, ActualProperties* values, Point position, Point point) override;
  std::int32_t classId() const override { return iconViewClass; }
  // Throws std::runtime_error, before writing anything, for a name with a line end.
  void writeText(std::ostream& out) const override;
  void writeXml(TiXmlElement& element) const override;

  // The label box of a text of the extent at a position around the icon at (x, y), whose
  // half sizes are half the view size. Other positions throw std::runtime_error
  // "Error in qk::IconView::getTextRectangle: Incorrect text position".
  Rectangle getTextRectangle(std::int32_t x, std::int32_t y, Size extent, std::int32_t position) const;
  bool matches(const Parameters& parameters) const;
  // Looks the Name indices up and marks them looked up.
  void bindProperties(Vertex& vertex, GraphView& view, ActualProperties* values);

  // The parameters of a record after its class id, to the "#" and the line end. Read
  // errors throw std::runtime_error.
  static Parameters readText(std::istream& in);
  // The parameters of an XML view element: the nine children are found in order, others
  // may lie between them. A missing child, or a position without text, throws
  // std::runtime_error naming it; names and colours may be empty.
  static Parameters readXml(const TiXmlElement& element);
  // Exact, case-sensitive; std::runtime_error "Unknown IconView::IconTextPos" otherwise.
  static std::int32_t parseTextPos(const std::string& name);

  const Parameters& parameters() const { return parameters_; }
  const Icon& icon() const { return icon_; }

 private:
  void setUpIcon();
  const Placed<Name>* findName(Vertex& vertex, GraphView& view, ActualProperties* values);

  Parameters parameters_;  // as requested; the icon reports its own size
  Icon icon_;
  ShownIndices nameIndices_;
  bool nameLookedUp_ = false;
  ShownIndices weightIndices_;
  bool weightLookedUp_ = false;
};

}  // namespace qk
