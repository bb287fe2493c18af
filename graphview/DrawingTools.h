#pragma once
// qk::DrawingTools: the drawing interface through which every view of the graph library
// paints: lines, outlines, filled shapes, text, colours faded toward a fade colour, raster
// modes, a memory back buffer, bitmaps and icons. Implementations bind it to a device (the
// toolkit back end); this base holds the state they share.
//
// Texts are wide strings, face names wide strings, font sizes tenths of a point. Rectangles
// are (left, top, right, bottom) with right and bottom exclusive. A "temporary pen" is a
// solid pen of the blended pen colour and penWidth made for one call; "the selected pen" is
// the one made by selectPen. selectPen/restorePen, selectFont/restoreFont and
// selectCachedFont/deselectCachedFont nest at most one level.
//
// One thread at a time uses a tools object; it holds no lock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graph/Geometry.h"

namespace qk {

class Bitmap;
class Icon;

class DrawingTools {
 public:
  DrawingTools() = default;
  DrawingTools(const DrawingTools&) = delete;
  DrawingTools& operator=(const DrawingTools&) = delete;
  virtual ~DrawingTools() = default;

  // Asks for a memory back buffer. Only before the tools are initialised: afterwards it
  // throws std::logic_error and changes nothing.
  void enableMemoryBuffer();
  bool memoryBufferEnabled() const { return memoryBufferEnabled_; }
  bool initialized() const { return initialized_; }

  // Fading: while the percent is not 0 every pen, brush and text colour is blended toward
  // the fade colour by percent / 100. The percent is clamped to 0..100, so no channel can
  // leave its range.
  void setFadePercent(std::int32_t percent);
  std::int32_t fadePercent() const { return fadePercent_; }
  double fadeRatio() const { return fadeRatio_; }
  // Channel by channel c + int((f - c) * ratio) with f the fade colour's channel; the
  // colour itself while fading is off.
  RgbColor blend(RgbColor color) const;

  // Set while drawing for a printer; icon views choose their printer forms by it.
  bool printMode = false;
  // Width of the pens the tools create.
  std::int32_t penWidth = 1;
  // Size of the back buffer.
  Size bufferSize;

  virtual void useMemoryContext() = 0;
  virtual void useScreenContext() = 0;
  virtual void moveTo(Point point) = 0;
  virtual void lineTo(Point point) = 0;
  virtual void drawLine(Point from, Point to) = 0;
  virtual void drawCircle(Point centre, std::int32_t radius) = 0;
  virtual void drawEllipse(Rectangle rectangle) = 0;
  virtual void drawTextWithFont(const std::wstring& text, const std::wstring& face, std::int32_t height,
                                std::int32_t width, std::int32_t orientation, std::int32_t weight, bool italic,
                                bool underline, bool strikeOut, Rectangle rectangle) = 0;
  virtual void drawText(const std::wstring& text, const std::wstring& face, std::int32_t size,
                        Rectangle rectangle) = 0;
  virtual Size getTextExtentWithFont(const std::wstring& text, const std::wstring& face, std::int32_t height,
                                     std::int32_t width, std::int32_t orientation, std::int32_t weight, bool italic,
                                     bool underline, bool strikeOut) = 0;
  virtual Size getTextExtent(const std::wstring& text, const std::wstring& face, std::int32_t size) = 0;
  virtual void drawRectangle(Rectangle rectangle) = 0;
  // The closed path (cx - w, cy), (cx, cy - h), (cx + w, cy), (cx, cy + h), (cx - w, cy).
  virtual void drawDiamond(Point centre, Size halfSize) = 0;
  virtual void fillRectangle(Rectangle rectangle) = 0;
  virtual void fillDiamond(Point centre, Size halfSize) = 0;
  virtual void fillCircle(Point centre, std::int32_t radius) = 0;
  virtual void fillEllipse(Rectangle rectangle) = 0;
  virtual RgbColor getPenColor() const = 0;
  virtual RgbColor getBrushColor() const = 0;
  virtual RgbColor getFadeColor() const = 0;
  virtual void setPenColor(RgbColor color) = 0;
  virtual void setBrushColor(RgbColor color) = 0;
  virtual void setFadeColor(RgbColor color) = 0;
  // Throw std::runtime_error "Programming error in copyFromMemoryToScreen(): context not
  // set" (copyFromScreenToMemory likewise) without a separate screen context.
  virtual void copyFromMemoryToScreen(Point source, Point destination, Size size) = 0;
  virtual void copyFromScreenToMemory(Point source, Point destination, Size size) = 0;
  virtual bool isMemoryContextCurrent() const = 0;
  virtual bool isScreenContextCurrent() const = 0;
  virtual void setCopyMode() = 0;
  virtual void setXorMode() = 0;
  virtual void setBlackMode() = 0;
  virtual void selectBitmap(Bitmap* bitmap) = 0;
  virtual void deselectBitmap(Bitmap* bitmap) = 0;
  // Copies the part of the rectangle that lies inside the bitmap to the point.
  virtual void drawBitmapPart(Bitmap* bitmap, Point destination, Rectangle rectangle) = 0;
  virtual void drawBitmap(Bitmap* bitmap, Point destination) = 0;
  // An icon that cannot be loaded draws nothing and raises no error.
  virtual void drawIcon(Icon& icon, Point point, Size size) = 0;
  virtual void setFontQuality(std::int32_t quality) = 0;
  virtual void setCharSet(std::int32_t charSet) = 0;
  virtual void selectPen() = 0;
  virtual void restorePen() = 0;
  virtual void selectFont(const std::wstring& face, std::int32_t size) = 0;
  virtual void restoreFont() = 0;
  virtual void selectCachedFont(const std::wstring& face, std::int32_t size) = 0;
  virtual void removeCachedFont(const std::wstring& face, std::int32_t size) = 0;
  virtual void deselectCachedFont() = 0;
  virtual void lineToSelectedPen(Point point) = 0;
  virtual void drawLineSelectedPen(Point from, Point to) = 0;
  // What tools may keep of lines drawn through drawKeptLinesSelectedPen, so the same lines
  // drawn again, wherever they lie, need not be worked out line by line: the tools' own,
  // opaque to the caller, who keeps one per run of lines. A new memo knows nothing.
  struct LinesMemo {
    const void* owner = nullptr;
    std::uint64_t serial = 0;
    std::uint64_t form = 0;
    std::uint32_t first = 0, count = 0;
    std::int32_t top = 0, bottom = 0;
  };
  // The lines from ends[2i] to ends[2i + 1], as drawLineSelectedPen draws each in turn, for a
  // caller that draws them at every paint; the current point is left at the last end.
  virtual void drawKeptLinesSelectedPen(const Point* ends, std::size_t lines, LinesMemo& memo) {
    (void)memo;
    for (std::size_t i = 0; i < lines; ++i) drawLineSelectedPen(ends[2 * i], ends[2 * i + 1]);
  }
  virtual void drawCircleSelectedPen(Point centre, std::int32_t radius) = 0;
  virtual void drawEllipseSelectedPen(Rectangle rectangle) = 0;
  virtual void drawTextSelectedFont(const std::wstring& text, Rectangle rectangle) = 0;
  // What tools may keep of a text drawn through drawKeptTextSelectedFont, so the same text
  // drawn again in the same font and colour needs no look-up: the tools' own, opaque to the
  // caller, who keeps one per text. A new memo knows nothing.
  struct TextMemo {
    const void* kept = nullptr;
    const void* font = nullptr;
    std::uint64_t fonts = 0;
    std::uint64_t serial = 0;
    std::uint32_t colour = 0;
    double scale = 0;
    Size extent;
    std::int64_t exactScale = 0;
  };
  // As drawTextSelectedFont, for a caller that draws the text at every paint.
  virtual void drawKeptTextSelectedFont(const std::wstring& text, Rectangle rectangle, TextMemo& memo) {
    (void)memo;
    drawTextSelectedFont(text, rectangle);
  }
  // (0, 0) and 0 without a current context.
  virtual Size getTextSizeSelectedFont(const std::wstring& text) = 0;
  virtual std::int32_t getTextWidthSelectedFont(const std::wstring& text) = 0;
  virtual void drawRectangleSelectedPen(Rectangle rectangle) = 0;
  virtual void drawDiamondSelectedPen(Point centre, Size halfSize) = 0;
  // Whether nothing drawn inside the box (logical coordinates) can show, the drawing being
  // clipped to an area the box does not meet; views skip such parts. False unless the tools
  // know.
  virtual bool clippedAway(const Rectangle& box) const {
    (void)box;
    return false;
  }
  // Between these two, lines may be held and drawn together, in the order they came, when
  // anything else is drawn and at endLines: for runs of many lines, such as a diagram's edges.
  virtual void beginLines() {}
  virtual void endLines() {}

 protected:
  // Set by the implementation when it binds its first context, cleared when it lets go.
  void setInitialized(bool initialized) { initialized_ = initialized; }

 private:
  bool memoryBufferEnabled_ = false;
  bool initialized_ = false;
  std::int32_t fadePercent_ = 0;
  double fadeRatio_ = 0.0;
};

}  // namespace qk
