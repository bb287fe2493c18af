#pragma once
// qk::GdiDrawingTools: the drawing tools on wxWidgets device contexts. A context is a wxDC
// (paint, client, memory or printer) that the owner binds with init before it paints; the
// tools never own it and never touch it after the next init or releaseContexts. With the
// memory buffer enabled the tools draw into a wxMemoryDC of their own holding a wxBitmap of
// bufferSize, and copy it to the bound context.
//
// Pen, brush and font are state of the tools, applied to the context for each call and taken
// back afterwards, so nothing stays selected in a context. Outlines have no fill, fills no
// outline; polygons fill by the winding rule; text is one line, centred at the top of its
// rectangle, clipped to it, on a transparent background. Fonts are the face at size / 10
// points (fontconfig picks a fallback for a face the system lacks).
//
// Raster modes: black mode draws every figure black. XOR mode is not bitwise on this toolkit:
// a figure drawn on the screen context shows, in the colours a bitwise XOR gives over white
// (the diagram's background), and drawing the same figure (shape, place, pen)
// again erases it: its area is painted again from the view's picture (the repaint function,
// through the buffer when there is one) and the other shown figures it overlapped are drawn
// again. Text, bitmaps and icons are drawn plainly in every mode.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/graphics.h>

#include "graphview/DrawingTools.h"
#include "graphview/wx/CairoDraw.h"
#include "graphview/wx/HeldPictures.h"
#include "graphview/wx/LineRaster.h"

namespace qk {

// DJB2 over the key's bytes as signed characters (start 5381, hash * 33 + byte).
struct Djb2Hash {
  std::size_t operator()(const std::string& key) const;
};

// The font of a face at a size in tenths of a point.
wxFont createGdiFont(const std::wstring& face, std::int32_t size);

class PaintBands;

class GdiDrawingTools : public DrawingTools {
 public:
  // Keyed by the face in UTF-8 followed by the size in decimal ("Tahoma80").
  using FontCache = std::unordered_map<std::string, wxFont, Djb2Hash>;
  // Images made while drawing (icons scaled to their drawn size), kept from draw to draw;
  // emptied when it reaches maxImages.
  using ImageCache = std::unordered_map<std::string, wxBitmap>;
  static constexpr std::size_t maxImages = 512;
  // Paints the view's picture into the rectangle (logical coordinates) of the current
  // context; set by the view, used to erase XOR figures.
  using Repaint = std::function<void(Rectangle)>;

  GdiDrawingTools();
  ~GdiDrawingTools() override;

  // Binds a context (not owned) for the drawing that follows; size (0, 0) asks for a buffer
  // of the largest window size (all displays together). The buffer only grows: a larger size
  // than the buffer's makes a new one, a smaller keeps it. A null context throws
  // std::runtime_error "GdiDrawingTools::init error: incorrect device context".
  void init(wxDC* context, Size size);
  // Lets go of the pen and font selections, the buffer and the bound context.
  void releaseContexts();
  // Viewport origin (-x, -y) on the screen context and on the buffer.
  virtual void setViewportOrigin(std::int32_t x, std::int32_t y);
  // The buffer takes the screen context's viewport origin.
  virtual void syncViewportOrigin();
  // Clips the current context to the rectangle (logical coordinates) until unclip.
  void clipTo(Rectangle rectangle);
  void unclip();
  // Whether nothing drawn inside the box (logical coordinates) on the current context can
  // show, the context being clipped to an area the box does not meet.
  bool clippedAway(const Rectangle& box) const override;
  // Held lines go into the buffer, in their order, before anything else is drawn or the buffer
  // is read, moved or let go, and at endLines.
  void beginLines() override { holdLines_ = true; }
  void endLines() override;
  // Moves the pixels of the area the window shows (size) by (dx, dy) device pixels; what
  // moves out of the area is dropped, what it leaves uncovered keeps old pixels for the
  // caller to paint. Where the buffer's image has room, the area moves over its pixels
  // instead (the buffer's viewport origin follows). Nothing without a buffer.
  void scrollBuffer(std::int32_t dx, std::int32_t dy, Size size);
  // Puts the area the window shows back at the buffer's top left, its pixels left behind:
  // for a caller about to draw the whole area, whose size may have changed.
  void resetAreaShift();
  // Scrolls that moved the area over the buffer, and those that moved its pixels, since the
  // start.
  std::uint64_t areaScrolls() const { return areaScrolls_; }
  std::uint64_t pixelMoves() const { return pixelMoves_; }
  // Raised each time a new buffer is made: a caller that keeps pixels in the buffer compares
  // it to know they are still there.
  std::uint64_t bufferSerial() const { return bufferSerial_; }

  void useMemoryContext() override;
  void useScreenContext() override;
  void moveTo(Point point) override;
  void lineTo(Point point) override;
  void drawLine(Point from, Point to) override;
  void drawCircle(Point centre, std::int32_t radius) override;
  void drawEllipse(Rectangle rectangle) override;
  // Honours the pixel height |height| (0: the default size), weight, italic, underline and
  // strike-out; width, orientation, the character set and the quality are ignored.
  void drawTextWithFont(const std::wstring& text, const std::wstring& face, std::int32_t height, std::int32_t width,
                        std::int32_t orientation, std::int32_t weight, bool italic, bool underline, bool strikeOut,
                        Rectangle rectangle) override;
  void drawText(const std::wstring& text, const std::wstring& face, std::int32_t size, Rectangle rectangle) override;
  // (0, 0) without a current context.
  Size getTextExtentWithFont(const std::wstring& text, const std::wstring& face, std::int32_t height,
                             std::int32_t width, std::int32_t orientation, std::int32_t weight, bool italic,
                             bool underline, bool strikeOut) override;
  Size getTextExtent(const std::wstring& text, const std::wstring& face, std::int32_t size) override;
  void drawRectangle(Rectangle rectangle) override;
  void drawDiamond(Point centre, Size halfSize) override;
  void fillRectangle(Rectangle rectangle) override;
  void fillDiamond(Point centre, Size halfSize) override;
  void fillCircle(Point centre, std::int32_t radius) override;
  void fillEllipse(Rectangle rectangle) override;
  RgbColor getPenColor() const override { return penColor_; }
  RgbColor getBrushColor() const override { return brushColor_; }
  RgbColor getFadeColor() const override { return fadeColor_; }
  void setPenColor(RgbColor color) override { penColor_ = color; }
  void setBrushColor(RgbColor color) override { brushColor_ = color; }
  void setFadeColor(RgbColor color) override { fadeColor_ = color; }
  void copyFromMemoryToScreen(Point source, Point destination, Size size) override;
  void copyFromScreenToMemory(Point source, Point destination, Size size) override;
  bool isMemoryContextCurrent() const override;
  bool isScreenContextCurrent() const override;
  void setCopyMode() override { mode_ = Mode::copy; }
  void setXorMode() override { mode_ = Mode::exclusiveOr; }
  void setBlackMode() override { mode_ = Mode::black; }
  // Only GdiBitmap objects; others are ignored.
  void selectBitmap(Bitmap* bitmap) override;
  void deselectBitmap(Bitmap* bitmap) override;
  void drawBitmapPart(Bitmap* bitmap, Point destination, Rectangle rectangle) override;
  void drawBitmap(Bitmap* bitmap, Point destination) override;
  // Gives the icon a GdiIconImpl at its first draw and loads it.
  void drawIcon(Icon& icon, Point point, Size size) override;
  void setFontQuality(std::int32_t quality) override { fontQuality_ = quality; }
  void setCharSet(std::int32_t charSet) override { charSet_ = charSet; }
  void selectPen() override;
  void restorePen() override;
  void selectFont(const std::wstring& face, std::int32_t size) override;
  void restoreFont() override;
  void selectCachedFont(const std::wstring& face, std::int32_t size) override;
  void removeCachedFont(const std::wstring& face, std::int32_t size) override;
  void deselectCachedFont() override;
  void lineToSelectedPen(Point point) override;
  void drawLineSelectedPen(Point from, Point to) override;
  void drawKeptLinesSelectedPen(const Point* ends, std::size_t lines, LinesMemo& memo) override;
  void drawCircleSelectedPen(Point centre, std::int32_t radius) override;
  void drawEllipseSelectedPen(Rectangle rectangle) override;
  void drawTextSelectedFont(const std::wstring& text, Rectangle rectangle) override;
  // Into the buffer, the memo keeps the text's picture and extent while the kept pictures
  // stay where they are.
  void drawKeptTextSelectedFont(const std::wstring& text, Rectangle rectangle, TextMemo& memo) override;
  Size getTextSizeSelectedFont(const std::wstring& text) override;
  std::int32_t getTextWidthSelectedFont(const std::wstring& text) override;
  void drawRectangleSelectedPen(Rectangle rectangle) override;
  void drawDiamondSelectedPen(Point centre, Size halfSize) override;

  // The context drawing goes to, the bound one, the buffer's; null when there is none.
  wxDC* currentContext() const { return current_; }
  wxDC* screenContext() const { return screen_; }
  wxMemoryDC* memoryContext() const { return memory_.get(); }
  // Composites runs made at the buffer's scale (bitmapRuns) into the buffer with their
  // top-left corner at the point; false, with nothing drawn, when the buffer is not current or
  // not drawn pixel for pixel at that scale. The runs are shared until the held pictures are
  // drawn, and stay unchanged.
  bool drawRuns(const std::shared_ptr<const PixelRuns>& runs, double scale, Point topLeft);
  // Draws the pictures held for the buffer now: before one of them changes or goes, or
  // something else draws into the buffer. Everything the tools draw does this first.
  void drawHeldPictures();
  // The threads held pictures and lines are composited on, band by band; the process's by
  // default. Not owned.
  void setPaintBands(PaintBands* bands) { bands_ = bands; }
  // The buffer's cairo context while the buffer is the current context; empty otherwise.
  CairoTarget bufferTarget() const { return current_ != nullptr && current_ == memory_.get() ? bufferCairo_ : CairoTarget{}; }
  std::int32_t fontQuality() const { return fontQuality_; }
  std::int32_t charSet() const { return charSet_; }
  const FontCache& fontCache() const { return fontCache_; }
  ImageCache& imageCache() { return imageCache_; }
  void setRepaint(Repaint repaint) { repaint_ = std::move(repaint); }
  // The size of all displays together.
  static Size largestWindowSize();

 private:
  enum class Mode { copy, exclusiveOr, black };
  enum class Shape { line, rectangle, ellipse, diamond };
  // A solid pen or brush, or none.
  struct Paint {
    bool none = true;
    RgbColor colour;
    std::int32_t width = 1;  // pens only
    int cap = wxCAP_ROUND, join = wxJOIN_ROUND;
    bool operator==(const Paint& other) const;
    wxPen pen() const;
    wxBrush brush() const;
    CairoPen cairoPen() const;
  };
  // One figure: a shape with its pen and brush, as drawn or to be drawn again.
  struct Figure {
    Shape shape;
    std::int32_t a, b, c, d;  // line ends, or left, top, right, bottom, or centre and half sizes
    Paint pen;
    Paint brush;
    bool operator==(const Figure& other) const;
    Rectangle bounds() const;
  };

  Paint temporaryPen() const;
  Paint selectedPen() const;
  Paint solidBrush() const;
  void outline(Shape shape, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, const Paint& pen);
  void fill(Shape shape, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
  // Draws the figure on the current context by the raster mode.
  void render(const Figure& figure);
  void paint(wxDC& dc, const Figure& figure);
  // Holds a small figure into the buffer as a picture while pictures are held; false, with
  // nothing drawn, where it cannot.
  bool holdFigure(wxDC& dc, const CairoTarget& buffer, const Figure& figure);
  // Draws a figure that is not a line into the buffer (or another context) at once.
  void drawFigure(wxDC& dc, const CairoTarget& buffer, const Figure& figure);
  // Whether lines in the pen with their ends in the box draw nothing inside the clip: a line
  // lies within its pen's width of its ends' box.
  bool linesClippedAway(const Rectangle& ends, const Paint& pen) const;
  // A line into the back buffer: left out when it lies outside the clip, held while lines are
  // held, stroked otherwise.
  void bufferLine(const CairoTarget& buffer, const Paint& pen, std::int32_t a, std::int32_t b, std::int32_t c,
                  std::int32_t d);
  // Draws the held lines into the buffer; only lines or only pictures are held at a time.
  void drawHeldLines();
  // Both held lines and pictures drawn, before anything else is drawn into the buffer.
  void drawHeld();
  PaintBands* bands();
  // Before the buffer's clip, origin or context changes, or cairo reads the buffer: the held
  // lines and pictures drawn, the pixels written straight handed back to cairo and forgotten.
  void settle();
  // The buffer's pixels, to write into straight while nothing of the above changes; null when
  // the buffer does not draw pixel for pixel.
  ImagePixels* straightPixels();

  // XOR mode: shows the figure, or erases it when it is shown.
  void toggle(const Figure& figure);
  // Draws a shown XOR figure in the colours a bitwise XOR gives over white, so a white pen
  // shows black on the diagram.
  void paintShown(const Figure& figure);
  void drawTextLine(const std::wstring& text, const wxFont& font, Rectangle rectangle, TextMemo* memo = nullptr);
  // Changes whenever a memo's picture may have gone or its font's address name another font.
  std::uint64_t memoSerial() const { return labels_.turns() << 20 ^ fontTurns_; }
  Size measure(const std::wstring& text, const wxFont& font);
  // A number naming the font's description: fonts that describe the same face, size and style
  // share it.
  std::uint32_t fontNumber(const wxFont& font);
  // The picture of a line of text in the font and colour, transparent around the glyphs, at
  // the buffer's scale; made at its first use and kept while the pictures drawn since take
  // less than maxLabelBytes. Null when none can be made.
  const TextPicture* labelPicture(const std::wstring& text, const wxFont& font, RgbColor colour, Size extent);
  // The pixels of coverages in the colour (0xRRGGBB), worked out once for each of the colours
  // labels were tinted in lately.
  const CoverageColour& coverageColour(std::uint32_t colour);
  wxFont cachedFont(const std::wstring& face, std::int32_t size);
  // The font of createGdiFont, made once per face and size for selectFont and the texts.
  wxFont madeFont(const std::wstring& face, std::int32_t size);
  void copy(wxDC* to, wxDC* from, Point source, Point destination, Size size, const char* error);

  wxDC* current_ = nullptr;
  wxDC* screen_ = nullptr;
  std::unique_ptr<wxMemoryDC> memory_;
  // The cairo context the buffer's graphics context draws through.
  CairoTarget bufferCairo_;
  // Lines held for the buffer between beginLines and endLines.
  bool holdLines_ = false;
  LineRaster heldLines_;
  // Labels and icons held for the buffer's pixels, composited together, while the pixels read
  // are composited on several threads.
  HeldPictures heldPictures_;
  bool holdPictures_ = false;
  PaintBands* bands_ = nullptr;
  // The buffer's pixels as last read, and whether anything was written into them straight.
  ImagePixels pixels_;
  // The pixels under a figure held as a picture while it is drawn (holdFigure), at most
  // maxHeldFigurePixels of them; larger figures are drawn after the held pictures.
  static constexpr std::int64_t maxHeldFigurePixels = 128 * 128;
  std::vector<std::uint32_t> figurePixels_;
  bool pixelsRead_ = false, pixelsUsable_ = false, pixelsWritten_ = false;
  wxBitmap buffer_;
  // The buffer's pixels being moved pass through here.
  wxBitmap scratch_;
  std::uint64_t bufferSerial_ = 0;
  // Where the area the window shows lies in the buffer (logical pixels): scrolls move it.
  wxPoint areaShift_{0, 0};
  std::uint64_t areaScrolls_ = 0, pixelMoves_ = 0;
  RgbColor penColor_, brushColor_, fadeColor_;
  std::int32_t fontQuality_ = 0;
  std::int32_t charSet_ = 1;  // the default character set
  Mode mode_ = Mode::copy;
  // The area clipTo clipped clipContext_ to, while it is clipped.
  wxDC* clipContext_ = nullptr;
  Rectangle clip_{};
  Point currentPoint_;
  bool penSelected_ = false;
  Paint selectedPen_;
  bool fontSelected_ = false;
  wxFont selectedFont_;
  FontCache fontCache_;
  // The font cachedFont answered last, with its face and size.
  struct LastFont {
    std::wstring face;
    std::int32_t size = 0;
    wxFont font;
  };
  LastFont lastCached_;
  FontCache fontsMade_;
  // A text in a font, with a colour and scale for its pictures.
  struct TextKey {
    std::uint32_t font = 0;
    std::uint32_t colour = 0;
    double scale = 0;
    std::wstring text;
    bool operator==(const TextKey& other) const {
      return font == other.font && colour == other.colour && scale == other.scale && text == other.text;
    }
  };
  struct TextKeyHash {
    std::size_t operator()(const TextKey& key) const;
  };
  // Looked-up keys are built here, so a look-up that finds its entry allocates nothing.
  TextKey probe_;
  // Font descriptions by the font's shared data (each held, so its address is not reused),
  // and their numbers.
  std::unordered_map<const void*, std::pair<wxFont, std::uint32_t>> fontNumbers_;
  // Raised when fontNumbers_ lets its fonts go, so a font's address may name another.
  std::uint64_t fontTurns_ = 0;
  std::unordered_map<std::wstring, std::uint32_t> descriptionNumbers_;
  // Kept values in two generations: those used since the last turn, and those before it. A
  // value found in the older one moves to the newer with its weight; when the newer holds half
  // of the limit (in the values' weights) it becomes the older, and what was not used since is
  // let go. What a value points to stays where it is until a turn lets it go.
  template <class Value>
  class Generations {
   public:
    explicit Generations(std::size_t limit) : limit_(limit) {}
    // The value of the key, null when neither generation holds it.
    Value* find(const TextKey& key) {
      const auto found = newer_.find(key);
      if (found != newer_.end()) return &found->second.first;
      const auto older = older_.find(key);
      if (older == older_.end()) return nullptr;
      std::pair<Value, std::size_t> kept = std::move(older->second);
      older_.erase(older);
      return &add(key, std::move(kept.first), kept.second);
    }
    Value& add(const TextKey& key, Value value, std::size_t weight) {
      if (weight_ + weight > limit_ / 2) {
        if (beforeTurn_) beforeTurn_();
        older_ = std::move(newer_);
        newer_.clear();
        weight_ = 0;
        ++turns_;
      }
      weight_ += weight;
      return newer_.emplace(key, std::make_pair(std::move(value), weight)).first->second.first;
    }
    // Raised whenever values are let go: what values found before point to stays good while it
    // stays the same.
    std::uint64_t turns() const { return turns_; }
    // Called before a turn lets values go.
    void beforeTurn(std::function<void()> call) { beforeTurn_ = std::move(call); }

   private:
    std::size_t limit_;
    std::function<void()> beforeTurn_;
    std::size_t weight_ = 0;
    std::uint64_t turns_ = 1;
    std::unordered_map<TextKey, std::pair<Value, std::size_t>, TextKeyHash> newer_, older_;
  };
  // Extents of texts by font and text, at most maxExtents.
  static constexpr std::size_t maxExtents = 600000;
  Generations<Size> extents_{maxExtents};
  // Label pictures, at most maxLabelBytes of them.
  static constexpr std::size_t maxLabelBytes = std::size_t{256} << 20;
  Generations<std::unique_ptr<TextPicture>> labels_{maxLabelBytes};
  // The labels' coverages by font and text (null for text with colour glyphs), at most
  // maxCoverageBytes of them.
  static constexpr std::size_t maxCoverageBytes = std::size_t{64} << 20;
  Generations<std::unique_ptr<Coverage>> coverages_{maxCoverageBytes};
  // The pixels of coverages in the colours labels were tinted in lately, the last one used.
  static constexpr std::size_t maxColours = 64;
  std::deque<CoverageColour> colours_;
  const CoverageColour* lastColour_ = nullptr;
  ImageCache imageCache_;
  Repaint repaint_;
  std::vector<Figure> shown_;
};

}  // namespace qk
