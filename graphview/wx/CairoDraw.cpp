/*
 * Draws pen lines, solid rectangles, bitmaps and text pictures on a cairo context, either by cairo
 * calls or by writing its image's pixels. CairoTarget::of yields the context, and
 * ImagePixels::read decides whether that context's image may be written directly and records the
 * scale, shift and clip this needs. Bitmaps and text are rendered once into a temporary image and
 * kept as PixelRuns. A text picture then goes through draw, which lets cairo stretch and clip it,
 * or through drawInto and the hold methods, which need it to land on whole pixels. Direct access
 * to a surface's data comes after a flush.
 */
#include "graphview/wx/CairoDraw.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "graphview/wx/HeldPictures.h"

namespace qk {

// Gives the span from the topmost to the lowest clip row, gaps between boxes included. The
// inverted start values make an empty clip fail the final comparison, so false also means that top
// and bottom hold no usable rows.
bool ImagePixels::clipRows(std::int32_t& top, std::int32_t& bottom) const {
  top = INT32_MAX, bottom = INT32_MIN;
  for (const Box& box : clip) top = std::min(top, box.top), bottom = std::max(bottom, box.bottom);
  return top < bottom;
}

// The native context is cast to cairo_t only after the renderer is known to be cairo's; another
// renderer's context would be a different type. A null or foreign context returns the default
// target, which tests false.
CairoTarget CairoTarget::of(wxGraphicsContext* graphics) {
  CairoTarget target;
  if (graphics == nullptr || graphics->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return target;
  target.context = static_cast<cairo_t*>(graphics->GetNativeContext());
  target.scale = graphics->GetContentScaleFactor();
  return target;
}

namespace {

// Any value without a case, including 0 from a default CairoPen, becomes a butt cap.
cairo_line_cap_t capOf(int cap) {
  switch (cap) {
    case wxCAP_ROUND: return CAIRO_LINE_CAP_ROUND;
    case wxCAP_PROJECTING: return CAIRO_LINE_CAP_SQUARE;
    default: return CAIRO_LINE_CAP_BUTT;
  }
}

// Values without a case fall back to a miter join, so a default CairoPen draws mitred.
cairo_line_join_t joinOf(int join) {
  switch (join) {
    case wxJOIN_BEVEL: return CAIRO_LINE_JOIN_BEVEL;
    case wxJOIN_ROUND: return CAIRO_LINE_JOIN_ROUND;
    default: return CAIRO_LINE_JOIN_MITER;
  }
}

// The whole number the value is, or false.
bool whole(double value, std::int64_t& result) {
  // The tolerance absorbs floating-point error from multiplied scales: 2.9999999999 gives 3, while
  // 2.5 is refused. The limit of 1e9 also keeps an accepted result within 32 bits, which the clip
  // boxes in ImagePixels::read rely on when they narrow it. On false, result is left as it was.
  const double rounded = std::round(value);
  if (std::fabs(value - rounded) > 1e-9 || std::fabs(rounded) > 1e9) return false;
  result = static_cast<std::int64_t>(rounded);
  return true;
}

// The smaller of the device pixels one logical pixel spans along x and y.
double devicePixels(const CairoTarget& target) {
  // A distance, unlike a point, ignores the matrix's translation. The absolute values keep a
  // mirrored axis from giving a negative size.
  double x = target.scale, y = target.scale;
  cairo_user_to_device_distance(target.context, &x, &y);
  return std::min(std::fabs(x), std::fabs(y));
}

// Lines of odd widths are moved by half a device pixel, onto the pixels' centres, as the
// toolkit moves them on a context that draws pixel for pixel.
double lineOffset(const CairoTarget& target, int width) {
  // Width 0 skips this test and is always offset. Otherwise both the pixel size and the width must
  // be odd: width 1 at one device pixel per unit moves by 0.5, but at two device pixels per unit
  // it covers two whole pixels and stays put.
  if (width > 0) {
    double x = target.scale, y = target.scale;
    cairo_user_to_device_distance(target.context, &x, &y);
    const double least = std::min(std::fabs(x), std::fabs(y));
    if (std::fabs(std::fmod(least, 2.0) - 1.0) > 1e-9 || std::fabs(std::fmod(static_cast<double>(width), 2.0) - 1.0) > 1e-9)
      return 0.0;
  }
  // Half a device pixel expressed in logical units, because cairo_translate takes user units: at 3
  // device pixels per unit this is about 0.167.
  return 0.5 / devicePixels(target);
}

}  // namespace

// Each line gets its own stroke, so where two translucent lines cross, the colour is blended
// twice; gathering them into one path would blend it once.
void strokeLines(const CairoTarget& target, const CairoPen& pen, const std::int32_t* ends, std::size_t count) {
  cairo_t* cr = target.context;
  const double red = pen.red / 255.0, green = pen.green / 255.0, blue = pen.blue / 255.0, alpha = pen.alpha / 255.0;
  // A pen of width 0 stays one device pixel wide at any scale: at 2 device pixels per unit the
  // width is 0.5.
  const double width = pen.width > 0 ? static_cast<double>(pen.width) : 1.0 / devicePixels(target);
  const double offset = lineOffset(target, pen.width);
  const cairo_line_cap_t cap = capOf(pen.cap);
  const cairo_line_join_t join = joinOf(pen.join);
  for (std::size_t i = 0; i < count; ++i, ends += 4) {
    // The shift goes into the matrix and is taken back after the stroke; without the reverse step
    // every further line would drift by another offset.
    if (offset > 0) cairo_translate(cr, offset, offset);
    cairo_move_to(cr, ends[0], ends[1]);
    cairo_line_to(cr, ends[2], ends[3]);
    cairo_set_source_rgba(cr, red, green, blue, alpha);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    // No dashes: a pattern left on the context by earlier drawing would otherwise break up the
    // line.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_stroke(cr);
    if (offset > 0) cairo_translate(cr, -offset, -offset);
  }
}

// Checks from the cheapest to the most costly and fills the fields on the way, so after false some
// of them may already be changed and none should be used.
bool ImagePixels::read(cairo_t* context) {
  cairo_surface_t* surface = cairo_get_target(context);
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  if (cairo_get_antialias(context) != CAIRO_ANTIALIAS_NONE || cairo_get_operator(context) != CAIRO_OPERATOR_OVER)
    return false;
  cairo_matrix_t matrix;
  cairo_get_matrix(context, &matrix);
  userScale = matrix.xx;
  double scaleY = 1, offsetX = 0, offsetY = 0;
  cairo_surface_get_device_scale(surface, &deviceScale, &scaleY);
  cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
  // One factor has to serve both axes, and it must be positive, since place and the clip
  // conversion below only multiply and add. A surface offset would be a further shift that those
  // formulas do not hold.
  if (matrix.xy != 0 || matrix.yx != 0 || matrix.xx != matrix.yy || matrix.xx <= 0 || deviceScale != scaleY ||
      offsetX != 0 || offsetY != 0)
    return false;
  // Only the product must be whole, not its factors: device scale 2 with a matrix scale of 1.5
  // gives 3. Likewise a translation of 3.5 at device scale 2 is a shift of 7, while 3.25 would be
  // 6.5 and is refused.
  if (!whole(deviceScale * matrix.xx, scale) || scale < 1 || !whole(deviceScale * matrix.x0, shiftX) ||
      !whole(deviceScale * matrix.y0, shiftY))
    return false;
  // Cairo reports an error status when the clip cannot be expressed as rectangles. The list has to
  // be destroyed in that case too, so failure is carried in ok down to the release instead of
  // returning at once.
  cairo_rectangle_list_t* rectangles = cairo_copy_clip_rectangle_list(context);
  bool ok = rectangles->status == CAIRO_STATUS_SUCCESS;
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  clip.clear();
  for (int i = 0; ok && i < rectangles->num_rectangles; ++i) {
    const cairo_rectangle_t& r = rectangles->rectangles[i];
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    // The list is in user units. At scale 2 and shift 3, a rectangle from x 5 with width 10 covers
    // pixels 13 to 33, the last excluded.
    ok = whole(scale * r.x + shiftX, left) && whole(scale * r.y + shiftY, top) &&
         whole(scale * (r.x + r.width) + shiftX, right) && whole(scale * (r.y + r.height) + shiftY, bottom);
    // Cutting the boxes to the image keeps writes limited by them inside the pixel buffer.
    Box box{static_cast<std::int32_t>(std::max<std::int64_t>(left, 0)),
            static_cast<std::int32_t>(std::max<std::int64_t>(top, 0)),
            static_cast<std::int32_t>(std::min<std::int64_t>(right, width)),
            static_cast<std::int32_t>(std::min<std::int64_t>(bottom, height))};
    // Boxes wholly outside the image are dropped. A clip that ends up empty is still a success:
    // read returns true and there is simply nothing to draw.
    if (ok && box.left < box.right && box.top < box.bottom) clip.push_back(box);
  }
  cairo_rectangle_list_destroy(rectangles);
  if (!ok) return false;
  // Pending cairo drawing must reach the memory before the pointer is used, or it could later land
  // on top of pixels written directly.
  cairo_surface_flush(surface);
  pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
  // Cairo counts the stride in bytes; both accepted formats use 4 bytes a pixel.
  stride = cairo_image_surface_get_stride(surface) / 4;
  return pixels != nullptr;
}

void fillRectangle(const CairoTarget& target, unsigned char red, unsigned char green, unsigned char blue,
                   std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  // Zero sizes leave early, before the context's source colour is touched. Otherwise the colour
  // stays set on the context after the fill.
  if (width == 0 || height == 0) return;
  cairo_t* cr = target.context;
  cairo_set_source_rgba(cr, red / 255.0, green / 255.0, blue / 255.0, 1.0);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
}

void drawBitmap(const CairoTarget& target, const wxBitmap& bitmap, std::int32_t x, std::int32_t y) {
  // Saving and restoring keeps whatever state the bitmap's drawing changes, such as source or
  // matrix, from reaching later calls on the same context.
  cairo_save(target.context);
  bitmap.Draw(target.context, x, y, true);
  cairo_restore(target.context);
}

// Renders the bitmap through drawBitmap into a temporary image, so masks and alpha are handled by
// the same code as direct drawing, then turns the pixels into runs.
PixelRuns bitmapRuns(const wxBitmap& bitmap, double scale) {
  if (!bitmap.IsOk() || scale <= 0) return {};
  // Rounded up so that a partly covered last column or row is kept: 10 logical pixels at scale
  // 1.25 make 13 image pixels, not 12.
  const int width = static_cast<int>(std::ceil(bitmap.GetLogicalWidth() * scale));
  const int height = static_cast<int>(std::ceil(bitmap.GetLogicalHeight() * scale));
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return {};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  PixelRuns runs;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    // With the device scale set, drawBitmap works in logical units here as it does on a real
    // target.
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    drawBitmap({cr, scale}, bitmap, 0, 0);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Built before the surface is destroyed, as the data pointer is valid only while the surface
    // lives.
    runs = PixelRuns(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface)),
                     cairo_image_surface_get_stride(surface) / 4, width, height);
  }
  // Reached on failure as well: cairo returns an error surface rather than null, and destroying it
  // is allowed.
  cairo_surface_destroy(surface);
  return runs;
}

namespace {

// The image under the target when its pixels can be moved in place, with the whole number of
// image pixels per logical pixel; null otherwise.
cairo_surface_t* movableImage(const CairoTarget& target, std::int32_t& factor) {
  cairo_surface_t* surface = cairo_get_target(target.context);
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return nullptr;
  const double scale = target.scale;
  // With a fractional scale a logical pixel's edge may fall inside an image pixel, so the area
  // could not be moved as whole pixels.
  if (scale != std::floor(scale) || scale < 1) return nullptr;
  factor = static_cast<std::int32_t>(scale);
  return surface;
}

// Moves the image pixels of `area`, which lies in the image, by (dx, dy); what would leave
// the image stays behind.
void moveImagePixels(cairo_surface_t* surface, const Rectangle& area, std::int32_t dx, std::int32_t dy) {
  // Cuts the source so that its destination lies in the image. With an image 100 wide, an area
  // from 0 to 100 and dx 30, right becomes 70: columns 0 to 69 move to 30 to 99, and the rest are
  // not copied.
  const std::int32_t left = std::max(area.left, -dx), top = std::max(area.top, -dy);
  const std::int32_t right = std::min(area.right, cairo_image_surface_get_width(surface) - dx);
  const std::int32_t bottom = std::min(area.bottom, cairo_image_surface_get_height(surface) - dy);
  const std::int32_t movedWidth = right - left, movedHeight = bottom - top;
  if (movedWidth <= 0 || movedHeight <= 0) return;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(surface);
  const std::size_t bytes = static_cast<std::size_t>(movedWidth) * 4;
  // Rows moving down are taken from the bottom up, so none is overwritten before it moves.
  for (std::int32_t i = 0; i < movedHeight; ++i) {
    const std::int32_t row = dy > 0 ? movedHeight - 1 - i : i;
    unsigned char* from = data + (top + row) * stride + static_cast<std::ptrdiff_t>(left) * 4;
    // Source and destination overlap within a row when dy is 0 and dx is small, which memmove
    // allows and memcpy does not. With dy 0 the row order does not matter.
    std::memmove(from + dy * stride + static_cast<std::ptrdiff_t>(dx) * 4, from, bytes);
  }
  // Only the destination has changed, so only that rectangle is reported to cairo, which may
  // otherwise go on using what it knew of the old pixels.
  cairo_surface_mark_dirty_rectangle(surface, left + dx, top + dy, movedWidth, movedHeight);
}

}  // namespace

bool movesPixels(const CairoTarget& target) {
  std::int32_t factor = 1;
  return movableImage(target, factor) != nullptr;
}

// True means that the target can be moved in place, not that pixels changed: an area outside the
// image, or one moved fully out of it, also gives true.
bool moveArea(const CairoTarget& target, const Rectangle& area, std::int32_t dx, std::int32_t dy) {
  std::int32_t factor = 1;
  cairo_surface_t* surface = movableImage(target, factor);
  if (surface == nullptr) return false;
  // Scales to image pixels first and then cuts to the image, which establishes what
  // moveImagePixels requires of its area.
  const Rectangle inImage{std::max(area.left * factor, 0), std::max(area.top * factor, 0),
                         std::min(area.right * factor, cairo_image_surface_get_width(surface)),
                         std::min(area.bottom * factor, cairo_image_surface_get_height(surface))};
  if (inImage.right > inImage.left && inImage.bottom > inImage.top)
    moveImagePixels(surface, inImage, dx * factor, dy * factor);
  return true;
}

namespace {

// The straight-alpha image the toolkit keeps between drawing a picture and using it, and back
// (straightAndBack for each channel).
void throughStraightAlpha(cairo_surface_t* surface) {
  // Rewrites each pixel in place, reproducing the rounding loss of a trip through 8-bit straight
  // alpha. Skipping it would leave partly transparent pixels slightly different from the
  // toolkit's.
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  for (int y = 0; y < height; ++y) {
    auto* pixel = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x, ++pixel) {
      const std::uint32_t argb = *pixel;
      const std::uint32_t a = argb >> 24;
      if (a == 0) {
        *pixel = 0;
        continue;
      }
      // At full alpha the premultiplied and straight values are equal, so the round trip changes
      // nothing.
      if (a == 255) continue;
      auto channel = [a](std::uint32_t premultiplied) -> std::uint32_t { return straightAndBack(a, premultiplied); };
      *pixel = a << 24 | channel(argb >> 16) << 16 | channel(argb >> 8) << 8 | channel(argb);
    }
  }
}

}  // namespace

// Every early return leaves runs_ empty, so ok() is false and the drawing methods that check it do
// nothing. The width and height are image pixels, while the text is laid out in logical units and
// enlarged by the scale.
TextPicture::TextPicture(const wxString& line, const wxFont& font, const wxColour& colour, int width, int height,
                         double scale) {
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
  if (renderer == nullptr || width <= 0 || height <= 0 || width > 65535 || height > 65535) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  {
    // The inner block ends the graphics context before cr is destroyed and the pixels are read, so
    // drawing it still holds back is finished by then.
    std::unique_ptr<wxGraphicsContext> graphics(renderer->CreateContextFromNativeContext(cr));
    if (graphics != nullptr) {
      graphics->Scale(scale, scale);
      graphics->SetFont(font, colour);
      graphics->DrawText(line, 0, 0);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Where alpha is 0 the straight image holds black, and so does the picture made from it.
  throughStraightAlpha(surface);
  runs_ = PixelRuns(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface)),
                    cairo_image_surface_get_stride(surface) / 4, width, height);
  cairo_surface_destroy(surface);
}

// Packs the colour as 0xRRGGBB, so (255, 128, 0) becomes 0xFF8000. The colour's own alpha is
// dropped.
TextPicture::TextPicture(const Coverage& coverage, const wxColour& colour)
    : TextPicture(coverage, CoverageColour(static_cast<std::uint32_t>(colour.Red()) << 16 |
                                           static_cast<std::uint32_t>(colour.Green()) << 8 | colour.Blue())) {}

TextPicture::TextPicture(const Coverage& coverage, const CoverageColour& colour) : runs_(coverage.tinted(colour)) {}

std::unique_ptr<Coverage> TextPicture::coverage() const {
  // White text is required because its colour channels carry no tint of their own, which lets the
  // result be tinted later with any colour.
  if (!ok() || !runs_.white()) return nullptr;
  return std::make_unique<Coverage>(runs_);
}

std::size_t TextPicture::bytes() const { return runs_.bytes(); }

// The general path: it accepts fractional positions and any stretch, at the price of building an
// image for every call.
void TextPicture::draw(const CairoTarget& target, double x, double y, double width, double height,
                       std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth, std::int32_t clipHeight) const {
  if (!ok()) return;
  // The picture's image, made again from its runs for this draw.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, runs_.width(), runs_.height());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  // Writing behind cairo's back takes this pair: flush before the pixels are touched, mark dirty
  // after, so that the pattern reads the new contents.
  cairo_surface_flush(surface);
  runs_.copyInto(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                 cairo_image_surface_get_stride(surface) / 4);
  cairo_surface_mark_dirty(surface);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_t* cr = target.context;
  cairo_save(cr);
  // A clip that holds the whole picture changes no pixel: it is left out.
  if (x < clipX || y < clipY || x + width > clipX + clipWidth || y + height > clipY + clipHeight) {
    // The clip is set before the translation and scaling below, because its rectangle is in the
    // target's logical units.
    cairo_rectangle(cr, clipX, clipY, clipWidth, clipHeight);
    cairo_clip(cr);
  }
  cairo_translate(cr, x, y);
  // From here one user unit is one picture pixel. A picture 200 pixels wide drawn at width 100 is
  // scaled by 0.5, which on a target with scale 2 comes out pixel for pixel.
  cairo_scale(cr, width / runs_.width(), height / runs_.height());
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, 0, 0, runs_.width(), runs_.height());
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

bool TextPicture::placeIn(const ImagePixels& target, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
                          std::int32_t clipHeight, Placed& placed) const {
  if (!ok() || target.pixels == nullptr) return false;
  const std::int64_t scale = target.scale;
  // Only a picture drawn at its own size lands pixel for pixel.
  if (width * scale != runs_.width() || height * scale != runs_.height()) return false;
  // placed is written only on success.
  placed = place(target, x, y, clipX, clipY, clipWidth, clipHeight);
  return true;
}

// Applies pixel = scale * user + shift to the corner and the clip. At scale 2 and shift 3, x 10
// lands at 23, and a clip from 10 with width 20 ends at 63. The clip's edge is summed in 64 bits,
// so a very wide clip cannot overflow.
TextPicture::Placed TextPicture::place(const ImagePixels& target, std::int32_t x, std::int32_t y, std::int32_t clipX,
                                       std::int32_t clipY, std::int32_t clipWidth, std::int32_t clipHeight) {
  const std::int64_t scale = target.scale;
  return {scale * x + target.shiftX,
          scale * y + target.shiftY,
          scale * clipX + target.shiftX,
          scale * clipY + target.shiftY,
          scale * (static_cast<std::int64_t>(clipX) + clipWidth) + target.shiftX,
          scale * (static_cast<std::int64_t>(clipY) + clipHeight) + target.shiftY};
}

bool TextPicture::drawInto(ImagePixels& target, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
                           std::int32_t clipHeight) const {
  Placed at;
  if (!placeIn(target, x, y, width, height, clipX, clipY, clipWidth, clipHeight, at)) return false;
  runs_.over(target, at.left, at.top, at.clipLeft, at.clipTop, at.clipRight, at.clipBottom);
  return true;
}

std::int64_t TextPicture::exactScale(std::int32_t width, std::int32_t height) const {
  if (!ok() || width <= 0) return 0;
  // Integer division proposes a scale and the products confirm it: 300 pixels at width 100 give 3,
  // but 250 give 2, whose 200 does not match, so the result is 0. A picture narrower than the
  // width also gives 0.
  const std::int64_t scale = runs_.width() / width;
  return scale >= 1 && width * scale == runs_.width() && height * scale == runs_.height() ? scale : 0;
}

void TextPicture::holdExact(const ImagePixels& target, HeldPictures& held, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height, std::int32_t clipX, std::int32_t clipY,
                            std::int32_t clipWidth, std::int32_t clipHeight) const {
  // Makes none of placeIn's checks. The caller must already know that exactScale for this size
  // equals target.scale; the pixel size is worked out from the arguments instead of being asked of
  // the runs.
  const Placed at = place(target, x, y, clipX, clipY, clipWidth, clipHeight);
  held.holdSized(runs_, width * target.scale, height * target.scale, at.left, at.top, at.clipLeft, at.clipTop,
                 at.clipRight, at.clipBottom);
}

bool TextPicture::holdFor(const ImagePixels& target, HeldPictures& held, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height, std::int32_t clipX, std::int32_t clipY,
                          std::int32_t clipWidth, std::int32_t clipHeight) const {
  Placed at;
  // Unlike holdExact, this compares the picture's real size with the target now, and on false
  // nothing is added to held, leaving the caller free to use draw instead.
  if (!placeIn(target, x, y, width, height, clipX, clipY, clipWidth, clipHeight, at)) return false;
  held.hold(runs_, at.left, at.top, at.clipLeft, at.clipTop, at.clipRight, at.clipBottom);
  return true;
}

}  // namespace qk
