#pragma once
// Drawing into the back buffer straight through its cairo context. Every operation here makes
// the cairo calls that the toolkit's own drawing (a memory context over a cairo graphics
// context) makes for the same figure, picture or bitmap, in the same order with the same
// values, so the pixels are the toolkit's; what it leaves out is the toolkit's bookkeeping
// around each call (pen and path objects, a path context per line, state copies), which cost
// far more than the drawing of a short line or a small picture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "graph/Geometry.h"
#include "graphview/wx/PixelRuns.h"

class wxBitmap;
class wxColour;
class wxFont;
class wxGraphicsContext;

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace qk {

class HeldPictures;

// The cairo context under a toolkit graphics context and the content scale it draws at.
struct CairoTarget {
  cairo_t* context = nullptr;
  double scale = 1.0;
  // Null when the graphics context is not cairo's.
  static CairoTarget of(wxGraphicsContext* graphics);
  explicit operator bool() const { return context != nullptr; }
};

// The pixels of an image target that draws pixel for pixel: its image, the transform from user
// units to its pixels (a whole scale and a whole shift, nothing turned) and its clip as boxes of
// whole pixels. What is written into the pixels straight is what cairo would write there.
struct ImagePixels {
  struct Box {
    std::int32_t left, top, right, bottom;  // right and bottom excluded
  };
  std::uint32_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;  // in pixels
  double userScale = 1, deviceScale = 1;  // the transform's scale and the surface's
  std::int64_t scale = 1, shiftX = 0, shiftY = 0;  // pixel = scale * user + shift
  std::vector<Box> clip;

  // False when the context draws with smoothing or another operator than over, its transform
  // turns or scales by a fraction of a pixel, its clip is no set of whole pixels, or its target
  // is no 32-bit image. The image is flushed: cairo has written all it was asked to.
  bool read(cairo_t* context);
  // The rows the clip spans, from top to bottom (excluded); false when it has none.
  bool clipRows(std::int32_t& top, std::int32_t& bottom) const;
};

// A solid pen: colour channels 0-255, width in logical pixels (0: one device pixel).
struct CairoPen {
  unsigned char red = 0, green = 0, blue = 0, alpha = 255;
  int width = 1;
  int cap = 0, join = 0;  // wxPenCap, wxPenJoin
};

// Lines from (x[2i], y[2i]) to (x[2i+1], y[2i+1]), given as `count` pairs of points in
// `ends` (x1, y1, x2, y2, ...), each stroked on its own as the toolkit strokes one line.
void strokeLines(const CairoTarget& target, const CairoPen& pen, const std::int32_t* ends, std::size_t count);

// A rectangle filled with a solid colour, as the toolkit fills one with a transparent pen.
void fillRectangle(const CairoTarget& target, unsigned char red, unsigned char green, unsigned char blue,
                   std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// A bitmap drawn at (x, y) through its mask or alpha, as the toolkit's memory context does.
void drawBitmap(const CairoTarget& target, const wxBitmap& bitmap, std::int32_t x, std::int32_t y);

// The pixels drawBitmap leaves when it draws the bitmap at (0, 0) of a transparent image of
// the content scale, as runs: composited at whole pixels they give what drawBitmap gives there.
// Empty when no image can be made.
PixelRuns bitmapRuns(const wxBitmap& bitmap, double scale);

// Whether moveArea moves the target's pixels: the target is an image and its scale a whole
// number of pixels.
bool movesPixels(const CairoTarget& target);
// Moves the pixels of the area (logical pixels) by (dx, dy) in place, within the whole image:
// only what would leave the image stays behind, what is uncovered keeps its old pixels. False,
// with nothing moved, where movesPixels is false.
bool moveArea(const CairoTarget& target, const Rectangle& area, std::int32_t dx, std::int32_t dy);

// A line of text as a premultiplied picture: made once for a font, colour and scale, then
// drawn again and again. It holds the pixels the toolkit's picture of the same text holds
// (drawn into an image with alpha, through an image with straight alpha, into a graphics
// bitmap), without those images, as the runs of its pixels that show.
class TextPicture {
 public:
  TextPicture() = default;
  // The text at (0, 0) of a transparent picture of width x height pixels, drawn at the scale.
  TextPicture(const wxString& line, const wxFont& font, const wxColour& colour, int width, int height, double scale);
  // The text of a coverage in an opaque colour: the pixels the text drawn in that colour holds.
  TextPicture(const Coverage& coverage, const wxColour& colour);
  TextPicture(const Coverage& coverage, const CoverageColour& colour);
  TextPicture(TextPicture&& other) noexcept = default;
  TextPicture& operator=(TextPicture&& other) noexcept = default;
  TextPicture(const TextPicture&) = delete;
  TextPicture& operator=(const TextPicture&) = delete;

  bool ok() const { return runs_.width() > 0; }
  // The picture's coverage, when it is its text drawn in white in plain glyphs (no colour
  // glyph); null otherwise.
  std::unique_ptr<Coverage> coverage() const;
  // Bytes held.
  std::size_t bytes() const;
  // Drawn with its top-left corner at (x, y), stretched to width x height logical pixels,
  // clipped to the rectangle (clipX, clipY, clipWidth, clipHeight).
  void draw(const CairoTarget& target, double x, double y, double width, double height, std::int32_t clipX,
            std::int32_t clipY, std::int32_t clipWidth, std::int32_t clipHeight) const;
  // The same pixels composited straight into the target's image, without cairo's set-up for
  // each picture, when the picture lands on whole pixels unstretched. False, with nothing
  // drawn, otherwise. The caller marks the target's surface dirty before cairo reads it again.
  bool drawInto(ImagePixels& target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth, std::int32_t clipHeight) const;
  // As drawInto, but held for drawing with the other held pictures; the picture stays
  // unchanged until they are drawn.
  bool holdFor(const ImagePixels& target, HeldPictures& held, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
               std::int32_t clipHeight) const;
  // The whole pixel scale at which the picture lands pixel for pixel when drawn at width x
  // height, 0 when at none: what holdExact needs to know.
  std::int64_t exactScale(std::int32_t width, std::int32_t height) const;
  // As holdFor, for a picture known to land pixel for pixel at the target's scale (exactScale):
  // the picture is not read until it is drawn.
  void holdExact(const ImagePixels& target, HeldPictures& held, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
                 std::int32_t clipHeight) const;

 private:
  // Where the picture lands in the target's pixels, and its clip there.
  struct Placed {
    std::int64_t left, top, clipLeft, clipTop, clipRight, clipBottom;
  };
  // False where the picture does not land pixel for pixel (see drawInto).
  bool placeIn(const ImagePixels& target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth, std::int32_t clipHeight,
               Placed& placed) const;
  // The place of a picture that lands pixel for pixel.
  static Placed place(const ImagePixels& target, std::int32_t x, std::int32_t y, std::int32_t clipX,
                      std::int32_t clipY, std::int32_t clipWidth, std::int32_t clipHeight);

  PixelRuns runs_;
};

}  // namespace qk
