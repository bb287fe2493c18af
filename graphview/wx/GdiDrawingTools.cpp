/*
 * Draws figures, bitmaps and icons into a current context, which is either the screen's or that of
 * an off-screen buffer made by init. Figures pass from outline or fill through render to paint, or
 * to toggle for exclusive-or drawing on the screen. Into the buffer, lines and pictures may be
 * held back and drawn in batches. Whatever copies or moves pixels, or changes the context, origin
 * or clip, therefore calls settle first, which draws what is held and tells cairo about pixels
 * written behind its back.
 */
#include "graphview/wx/GdiDrawingTools.h"

#include <algorithm>
#include <stdexcept>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/graphics.h>

#include <cairo.h>

#include "graphview/Icon.h"
#include "graphview/wx/GdiBitmap.h"
#include "graphview/wx/GdiIconImpl.h"
#include "graphview/wx/PaintBands.h"

namespace qk {

// Starts at 5381 and for each byte multiplies by 33 and adds it, so "a" gives 5381 * 33 + 97 =
// 177670. Bytes above 127 count as negative whatever the platform's plain char is; overflow wraps,
// as the type is unsigned.
std::size_t Djb2Hash::operator()(const std::string& key) const {
  std::size_t hash = 5381;
  for (const char c : key) hash = hash * 33 + static_cast<std::size_t>(static_cast<signed char>(c));
  return hash;
}

wxFont createGdiFont(const std::wstring& face, std::int32_t size) {
  // The size counts tenths of a point: 95 gives a font of 9.5 points.
  return wxFont(wxFontInfo(size / 10.0).FaceName(wxString(face)));
}

namespace {

wxColour wxColourOf(RgbColor color) { return wxColour(color.red, color.green, color.blue); }

Rectangle normalised(Rectangle r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Right and bottom edges are exclusive, so rectangles that only touch, such as 0 to 10 and 10 to
// 20, do not overlap.
bool overlap(const Rectangle& a, const Rectangle& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

GdiDrawingTools::GdiDrawingTools() {
  fontCache_.max_load_factor(1.0f);
  // At least eight buckets with a load of up to one, so the first eight entries cause no rehash.
  fontCache_.rehash(8);
  imageCache_.max_load_factor(1.0f);
  imageCache_.rehash(8);
  // Held pictures point into the kept labels.
  labels_.beforeTurn([this] { drawHeldPictures(); });
}

GdiDrawingTools::~GdiDrawingTools() { releaseContexts(); }

// The box around all displays: two of 1920 by 1080 side by side give 3840 by 1080. Union with the
// empty starting rectangle yields the other one, so the origin is not drawn in when no display
// covers it.
Size GdiDrawingTools::largestWindowSize() {
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  return {all.width, all.height};
}

// Makes the buffer on the first call, replaces it when scale or size no longer suit, and otherwise
// only exchanges the screen context. A width or height of zero asks for a new buffer as large as
// all displays together. The buffer, if there is one, is current afterwards.
void GdiDrawingTools::init(wxDC* context, Size size) {
  settle();
  if (context == nullptr) throw std::runtime_error("GdiDrawingTools::init error: incorrect device context");
  Size wanted = size;
  const Size largest = largestWindowSize();
  // The buffer follows the scale of the windows it is shown in; a printer's or a bitmap's
  // context keeps the buffer there is.
  const bool window = context->IsKindOf(wxCLASSINFO(wxWindowDC));
  const double scale = window || !buffer_.IsOk() ? context->GetContentScaleFactor() : buffer_.GetScaleFactor();
  if (memory_ != nullptr && buffer_.IsOk() && buffer_.GetScaleFactor() != scale) {
    // The window moved to a display of another scale: a new buffer at the new one.
    releaseContexts();
  }
  // The buffer only grows here, each side by itself: one of 800 by 600 asked for 1000 by 500
  // becomes 1000 by 600. After a change of scale the memory context is already gone, so this is
  // skipped and the size asked for counts.
  if (isMemoryContextCurrent() && (size.width > bufferSize.width || size.height > bufferSize.height)) {
    releaseContexts();
    wanted = {std::max(size.width, bufferSize.width), std::max(size.height, bufferSize.height)};
  } else if (size.width == 0 && size.height == 0 &&
             (bufferSize.width < largest.width || bufferSize.height < largest.height)) {
    releaseContexts();
    wanted = largest;
  }
  if (!initialized()) {
    bufferSize = (wanted.width == 0 || wanted.height == 0) ? largest : wanted;
    // Without a buffer, useMemoryContext below changes nothing, so this is what makes the new
    // screen context current. After releaseContexts both pointers are null and the test holds.
    if (current_ == screen_) current_ = context;
    screen_ = context;
    if (memoryBufferEnabled()) {
      // At the context's scale factor: on a display scaled by 2 every logical pixel has four,
      // so lines, text and icons are drawn sharp instead of enlarged afterwards.
      buffer_ = wxBitmap();
      // The size is in logical pixels: 800 by 600 at scale 2 makes a bitmap of 1600 by 1200.
      buffer_.CreateWithDIPSize(static_cast<int>(bufferSize.width), static_cast<int>(bufferSize.height), scale);
      ++bufferSerial_;
      memory_ = std::make_unique<wxMemoryDC>(context);
      memory_->SelectObject(buffer_);
      // Figures are drawn without smoothing, pixel for pixel; text keeps its own.
      if (wxGraphicsContext* graphics = memory_->GetGraphicsContext()) graphics->SetAntialiasMode(wxANTIALIAS_NONE);
      // Taken only after the buffer is selected, so that the target belongs to the graphics
      // context that draws into this buffer.
      bufferCairo_ = CairoTarget::of(memory_->GetGraphicsContext());
    }
    setInitialized(true);
  } else if (context != screen_) {
    // The buffer stays; a current context that was the old screen must move along, or drawing
    // would go on into a context that may be gone.
    if (current_ == screen_) current_ = context;
    screen_ = context;
  }
  useMemoryContext();
}

// Settles first, while the buffer that held lines and pictures belong to still exists. bufferSize
// is left alone because init reads it after this call to work out the grown size.
void GdiDrawingTools::releaseContexts() {
  settle();
  restorePen();
  restoreFont();
  // The bitmap leaves the context before either is deleted.
  if (memory_ != nullptr) memory_->SelectObject(wxNullBitmap);
  memory_.reset();
  // The target came from the memory context just deleted and must not outlive it.
  bufferCairo_ = {};
  buffer_ = wxNullBitmap;
  areaShift_ = wxPoint(0, 0);
  current_ = nullptr;
  screen_ = nullptr;
  setInitialized(false);
}

// Puts logical point (x, y) at the top left of the visible area. In the buffer that area itself
// starts at areaShift_: with x = 100 and a shift of 30 the origin is -70, so logical 100 lands on
// pixel column 30 at scale 1.
void GdiDrawingTools::setViewportOrigin(std::int32_t x, std::int32_t y) {
  settle();
  if (screen_ != nullptr) screen_->SetDeviceOrigin(-x, -y);
  if (memoryBufferEnabled() && memory_ != nullptr) memory_->SetDeviceOrigin(areaShift_.x - x, areaShift_.y - y);
}

// Carries an origin set on the screen context by others over to the buffer, with the area's shift
// added.
void GdiDrawingTools::syncViewportOrigin() {
  settle();
  if (!memoryBufferEnabled() || memory_ == nullptr || screen_ == nullptr) return;
  const wxPoint origin = screen_->GetDeviceOrigin();
  memory_->SetDeviceOrigin(origin.x + areaShift_.x, origin.y + areaShift_.y);
}

// Besides clipping the context, keeps the rectangle in clip_, so that clippedAway can drop figures
// without asking the context.
void GdiDrawingTools::clipTo(Rectangle r) {
  settle();
  if (current_ == nullptr) return;
  r = normalised(r);
  current_->SetClippingRegion(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // A second clip of the same context narrows the first.
  if (clipContext_ == current_) {
    r = {std::max(r.left, clip_.left), std::max(r.top, clip_.top), std::min(r.right, clip_.right),
         std::min(r.bottom, clip_.bottom)};
  }
  clipContext_ = current_;
  // With a first clip from 0 to 100 and a second from 50 to 150, this keeps 50 to 100, as the
  // context does.
  clip_ = r;
}

void GdiDrawingTools::unclip() {
  settle();
  if (current_ != nullptr) current_->DestroyClippingRegion();
  // With no clip context, clippedAway answers false for every box.
  clipContext_ = nullptr;
}

// True only if the clip was set through clipTo on the context now current; in any other case the
// box counts as visible and is drawn.
bool GdiDrawingTools::clippedAway(const Rectangle& box) const {
  return current_ != nullptr && clipContext_ == current_ && !overlap(box, clip_);
}

// Moves the area's contents by (dx, dy), positive to the right and down. Either the area slides
// over unmoved pixels, or the pixels are moved; the strip uncovered keeps whatever the buffer has
// there and is left to be painted.
void GdiDrawingTools::scrollBuffer(std::int32_t dx, std::int32_t dy, Size size) {
  settle();
  if (memory_ == nullptr || !buffer_.IsOk()) return;
  const wxSize logical = buffer_.GetLogicalSize();
  const int width = static_cast<int>(std::min<std::int64_t>(size.width, logical.x));
  const int height = static_cast<int>(std::min<std::int64_t>(size.height, logical.y));
  // The part that stays in the area, at its old place.
  const int sourceX = std::max(0, -dx), sourceY = std::max(0, -dy);
  // For a width of 800 and dx = -50, columns 50 to 799 stay: 750 of them, copied to column 0.
  const int movedWidth = width - std::abs(dx), movedHeight = height - std::abs(dy);
  // A scroll by the whole area or more leaves nothing worth moving.
  if (movedWidth <= 0 || movedHeight <= 0) return;
  if (bufferCairo_ && movesPixels(bufferCairo_)) {
    // The area moves over the buffer's pixels while the buffer has room around it, so most
    // scrolls move no pixel; at the buffer's edge the area's pixels go back to its middle.
    const wxPoint wanted(areaShift_.x - dx, areaShift_.y - dy);
    // In a buffer 1000 wide, an area of 800 at shift 100 scrolled by dx = -50 goes to shift 150
    // and ends at 950, so it fits. A further dx = -60 would end it at 1010, so it returns to the
    // middle, shift 100.
    const bool fits = wanted.x >= 0 && wanted.y >= 0 && wanted.x + size.width <= logical.x &&
                      wanted.y + size.height <= logical.y;
    const wxPoint middle(std::max(0, (logical.x - width) / 2), std::max(0, (logical.y - height) / 2));
    const wxPoint shift = fits ? wanted : middle;
    // Counts the two outcomes apart: the area slid, or its pixels were moved. In the example above
    // the second scroll moves pixels by 100 - 60 - 150 = -110 columns.
    ++(fits ? areaScrolls_ : pixelMoves_);
    if (!fits)
      moveArea(bufferCairo_, {areaShift_.x, areaShift_.y, areaShift_.x + width, areaShift_.y + height},
               shift.x + dx - areaShift_.x, shift.y + dy - areaShift_.y);
    const wxPoint origin = memory_->GetDeviceOrigin();
    // The origin follows the shift, so a logical point keeps its place relative to the area's
    // corner.
    memory_->SetDeviceOrigin(origin.x + shift.x - areaShift_.x, origin.y + shift.y - areaShift_.y);
    areaShift_ = shift;
    return;
  }
  if (!scratch_.IsOk() || scratch_.GetSize() != buffer_.GetSize() ||
      scratch_.GetScaleFactor() != buffer_.GetScaleFactor()) {
    // The scratch bitmap is kept between scrolls and made anew only when the buffer's size or
    // scale has changed.
    scratch_ = wxBitmap();
    scratch_.CreateWithDIPSize(logical, buffer_.GetScaleFactor());
  }
  // A context cannot copy onto itself where source and target overlap: through the scratch.
  const wxPoint origin = memory_->GetDeviceOrigin();
  // The blits below count from the buffer's corner, so the scroll origin is taken out and put back
  // afterwards.
  memory_->SetDeviceOrigin(0, 0);
  {
    // The inner block ends this context after the copy, which frees the scratch bitmap to be
    // selected again at the next scroll.
    wxMemoryDC scratch(scratch_);
    scratch.Blit(0, 0, movedWidth, movedHeight, memory_.get(), sourceX, sourceY);
    memory_->Blit(sourceX + dx, sourceY + dy, movedWidth, movedHeight, &scratch, 0, 0);
  }
  memory_->SetDeviceOrigin(origin.x, origin.y);
}

// Takes the shift out of the origin but moves no pixels: what was painted at the shifted place
// stays there.
void GdiDrawingTools::resetAreaShift() {
  settle();
  if (areaShift_ == wxPoint(0, 0)) return;
  if (memory_ != nullptr) {
    const wxPoint origin = memory_->GetDeviceOrigin();
    memory_->SetDeviceOrigin(origin.x - areaShift_.x, origin.y - areaShift_.y);
  }
  areaShift_ = wxPoint(0, 0);
}

// With the buffer disabled or not yet made, the current context stays as it is; init and toggle
// count on that to go on drawing on the screen.
void GdiDrawingTools::useMemoryContext() {
  settle();
  if (memoryBufferEnabled() && memory_ != nullptr) current_ = memory_.get();
}

void GdiDrawingTools::useScreenContext() {
  settle();
  current_ = screen_;
}

bool GdiDrawingTools::isMemoryContextCurrent() const { return memory_ != nullptr && current_ == memory_.get(); }

// Also true when no context is set at all.
bool GdiDrawingTools::isScreenContextCurrent() const { return !isMemoryContextCurrent(); }

// Settles first, so that held lines and pictures are in the pixels copied. A missing screen
// context throws with the caller's message, while a missing buffer makes the copy do nothing.
void GdiDrawingTools::copy(wxDC* to, wxDC* from, Point source, Point destination, Size size, const char* error) {
  settle();
  if (screen_ == nullptr || screen_ == memory_.get()) throw std::runtime_error(error);
  if (to == nullptr || from == nullptr) return;
  to->Blit(destination.x, destination.y, static_cast<wxCoord>(size.width), static_cast<wxCoord>(size.height), from,
           source.x, source.y);
}

void GdiDrawingTools::copyFromMemoryToScreen(Point source, Point destination, Size size) {
  copy(screen_, memory_.get(), source, destination, size,
       "Programming error in copyFromMemoryToScreen(): context not set");
}

void GdiDrawingTools::copyFromScreenToMemory(Point source, Point destination, Size size) {
  copy(memory_.get(), screen_, source, destination, size,
       "Programming error in copyFromScreenToMemory(): context not set");
}

// Pens, brushes and figures.

GdiDrawingTools::Paint GdiDrawingTools::temporaryPen() const {
  Paint pen;
  pen.none = false;
  pen.colour = mode_ == Mode::black ? RgbColor{} : blend(penColor_);
  pen.width = penWidth;
  return pen;
}

// The pen kept by selectPen, or without one the pen of the current context, or the stock black pen
// if there is no context either. An invalid or transparent pen becomes a paint of none, which
// draws no outline.
GdiDrawingTools::Paint GdiDrawingTools::selectedPen() const {
  if (penSelected_) return selectedPen_;
  const wxPen context = current_ != nullptr ? current_->GetPen() : *wxBLACK_PEN;
  Paint pen;
  pen.none = !context.IsOk() || context.IsTransparent();
  if (!pen.none) {
    const wxColour c = context.GetColour();
    pen.colour = {c.Red(), c.Green(), c.Blue()};
    pen.width = context.GetWidth();
    pen.cap = context.GetCap();
    pen.join = context.GetJoin();
  }
  return pen;
}

GdiDrawingTools::Paint GdiDrawingTools::solidBrush() const {
  Paint brush;
  brush.none = false;
  brush.colour = mode_ == Mode::black ? RgbColor{} : blend(brushColor_);
  return brush;
}

// Two paints of none are equal whatever colour or width they carry. Cap and join do not take part.
bool GdiDrawingTools::Paint::operator==(const Paint& other) const {
  if (none || other.none) return none == other.none;
  return colour.red == other.colour.red && colour.green == other.colour.green && colour.blue == other.colour.blue &&
         width == other.width;
}

wxPen GdiDrawingTools::Paint::pen() const {
  if (none) return *wxTRANSPARENT_PEN;
  wxPen made(wxColourOf(colour), width, wxPENSTYLE_SOLID);
  made.SetCap(static_cast<wxPenCap>(cap));
  made.SetJoin(static_cast<wxPenJoin>(join));
  return made;
}

CairoPen GdiDrawingTools::Paint::cairoPen() const {
  return {colour.red, colour.green, colour.blue, 255, width, cap, join};
}

wxBrush GdiDrawingTools::Paint::brush() const {
  return none ? *wxTRANSPARENT_BRUSH : wxBrush(wxColourOf(colour), wxBRUSHSTYLE_SOLID);
}

// Keeps a copy: later changes of pen colour, width or mode do not reach the selected pen until
// selectPen is called again.
void GdiDrawingTools::selectPen() {
  selectedPen_ = temporaryPen();
  penSelected_ = true;
}

void GdiDrawingTools::restorePen() {
  penSelected_ = false;
  selectedPen_ = Paint{};
}

// This is how toggle recognises a figure drawn a second time: same shape, coordinates and paints.
// Ends given in the opposite order make a different figure.
bool GdiDrawingTools::Figure::operator==(const Figure& other) const {
  return shape == other.shape && a == other.a && b == other.b && c == other.c && d == other.d && pen == other.pen &&
         brush.none == other.brush.none && (brush.none || brush == other.brush);
}

// A diamond is stored as centre and half size, the other shapes as two corners or ends. The margin
// is the full pen width plus one: a line from (10, 10) to (20, 10) with width 1 gives 8, 8, 22,
// 12.
Rectangle GdiDrawingTools::Figure::bounds() const {
  Rectangle r;
  if (shape == Shape::diamond) {
    r = {a - c, b - d, a + c, b + d};
  } else {
    r = normalised({a, b, c, d});
  }
  const int margin = (pen.none ? 0 : pen.width) + 1;
  return {r.left - margin, r.top - margin, r.right + margin, r.bottom + margin};
}

void GdiDrawingTools::outline(Shape shape, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                              const Paint& pen) {
  render({shape, a, b, c, d, pen, Paint{}});
}

void GdiDrawingTools::fill(Shape shape, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  render({shape, a, b, c, d, Paint{}, solidBrush()});
}

void GdiDrawingTools::render(const Figure& figure) {
  if (current_ == nullptr) return;
  // Exclusive-or is kept to the screen; in the buffer the same mode paints the figure the ordinary
  // way.
  if (mode_ == Mode::exclusiveOr && current_ == screen_) {
    toggle(figure);
  } else {
    paint(*current_, figure);
  }
}

// The lines must be drawn before holding ends.
void GdiDrawingTools::endLines() {
  drawHeldLines();
  holdLines_ = false;
}

void GdiDrawingTools::drawHeldLines() {
  if (!heldLines_.empty()) heldLines_.draw(bufferCairo_, bands());
}

void GdiDrawingTools::drawHeldPictures() {
  // Pictures are held only while the pixels read stay the buffer's.
  if (!heldPictures_.empty()) heldPictures_.draw(pixels_, bands());
}

// bufferLine draws the held pictures before a line is held, and drawRuns the held lines before a
// picture is, so the two kinds keep their drawing order.
void GdiDrawingTools::drawHeld() {
  drawHeldPictures();
  drawHeldLines();
}

PaintBands* GdiDrawingTools::bands() {
  if (bands_ == nullptr) bands_ = &PaintBands::shared();
  return bands_;
}

// Held pictures write straight to the buffer's memory, so they are drawn before cairo is told that
// its surface has changed. Clearing pixelsRead_ makes the next straightPixels read the context
// again, since callers go on to change its origin, clip or buffer.
void GdiDrawingTools::settle() {
  drawHeld();
  if (pixelsWritten_ && bufferCairo_) cairo_surface_mark_dirty(cairo_get_target(bufferCairo_.context));
  pixelsWritten_ = false;
  pixelsRead_ = false;
}

// Puts a ready picture straight into the buffer's pixels, at once or held. False means that the
// picture was not drawn and the caller has to draw it another way: the target is not the buffer,
// its pixels cannot be reached, or the scales differ.
bool GdiDrawingTools::drawRuns(const std::shared_ptr<const PixelRuns>& runs, double scale, Point topLeft) {
  if (!bufferTarget()) return false;
  drawHeldLines();
  ImagePixels* pixels = straightPixels();
  if (pixels == nullptr || pixels->userScale != 1 || pixels->deviceScale != scale) return false;
  // Far beyond 32-bit coordinates, so the last four arguments below set no limit of their own.
  constexpr std::int64_t far = std::int64_t{1} << 40;
  // From logical to buffer pixels: at scale 2 with a shift of 5, x = 10 becomes 25.
  const std::int64_t left = pixels->scale * topLeft.x + pixels->shiftX, top = pixels->scale * topLeft.y + pixels->shiftY;
  if (holdPictures_) {
    heldPictures_.hold(runs, left, top, -far, -far, far, far);
  } else {
    runs->over(*pixels, left, top, -far, -far, far, far);
  }
  // Set for a held picture too: settle draws it first and then marks the surface dirty.
  pixelsWritten_ = true;
  return true;
}

// The context is read once and the answer kept, failure included, until settle forgets it. Origin
// and clip must therefore not change without a settle.
ImagePixels* GdiDrawingTools::straightPixels() {
  if (!bufferCairo_) return nullptr;
  if (!pixelsRead_) {
    pixelsUsable_ = pixels_.read(bufferCairo_.context);
    pixelsRead_ = true;
    // Pictures are held for the paint's threads where they share the clip's rows; a thin
    // strip (a scroll's) or a single thread draws each at once, while its pixels are at hand.
    std::int32_t top = 0, bottom = 0;
    holdPictures_ = pixelsUsable_ && pixels_.clipRows(top, bottom) && bands()->splits(top, bottom);
  }
  return pixelsUsable_ ? &pixels_ : nullptr;
}

// The target is empty for any context but the buffer's. In the buffer, lines go to bufferLine and
// small figures may join the held pictures; the rest is drawn at once by drawFigure.
void GdiDrawingTools::paint(wxDC& dc, const Figure& f) {
  const CairoTarget buffer = &dc == memory_.get() ? bufferCairo_ : CairoTarget{};
  if (buffer && f.shape != Shape::line && holdFigure(dc, buffer, f)) return;
  // Held lines and pictures go first, so figures stay in the order they were drawn.
  if (!buffer || f.shape != Shape::line) drawHeld();
  if (buffer && f.shape == Shape::line) {
    bufferLine(buffer, f.pen, f.a, f.b, f.c, f.d);
    return;
  }
  drawFigure(dc, buffer, f);
}

bool GdiDrawingTools::holdFigure(wxDC& dc, const CairoTarget& buffer, const Figure& f) {
  // A small figure among held pictures (a selected folder's handles among the labels) is held
  // as a picture of its own, so the pictures before it need not be drawn first. Drawn whole-
  // pixel and unsmoothed in opaque colours, a figure sets each pixel it covers to its colour
  // and leaves the others: it is drawn where it lies over black and over white, the pixels that
  // come out the same in both are its picture, and the buffer's pixels are put back.
  if (heldPictures_.empty()) return false;
  // Reading or writing single pixels needs direct access to the surface, and joining the pictures
  // makes sense only while they are being held.
  ImagePixels* pixels = straightPixels();
  if (pixels == nullptr || !holdPictures_ || pixels->pixels == nullptr) return false;
  cairo_surface_t* surface = cairo_get_target(buffer.context);
  const Rectangle box = f.bounds();
  // The box is turned into buffer pixels and cut to the surface, so that the loops below stay
  // inside its memory.
  const std::int64_t left = std::max<std::int64_t>(pixels->scale * box.left + pixels->shiftX, 0);
  const std::int64_t top = std::max<std::int64_t>(pixels->scale * box.top + pixels->shiftY, 0);
  const std::int64_t right = std::min<std::int64_t>(pixels->scale * box.right + pixels->shiftX,
                                                    cairo_image_surface_get_width(surface));
  const std::int64_t bottom = std::min<std::int64_t>(pixels->scale * box.bottom + pixels->shiftY,
                                                     cairo_image_surface_get_height(surface));
  // Nothing of the figure falls on the surface, so it counts as done.
  if (left >= right || top >= bottom) return true;
  // The figure is drawn twice and its box copied several times, so beyond this limit it is drawn
  // directly instead.
  if ((right - left) * (bottom - top) > maxHeldFigurePixels) return false;
  const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);
  const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The stride counts pixels, not bytes, as the pointer is to 32-bit values.
  std::uint32_t* const corner = pixels->pixels + top * pixels->stride + left;
  // The buffer's pixels and the figure over black are kept here; the figure over white stays in
  // the buffer.
  figurePixels_.resize(2 * size);
  std::uint32_t* const kept = figurePixels_.data();
  std::uint32_t* const overBlack = kept + size;
  for (int y = 0; y < height; ++y) std::copy_n(corner + y * pixels->stride, width, kept + y * width);
  auto drawOver = [&](std::uint32_t background, std::uint32_t* into) {
    for (int y = 0; y < height; ++y) std::fill_n(corner + y * pixels->stride, width, background);
    // Cairo has to learn of the background written directly, and the flush after drawing makes its
    // result readable in memory.
    cairo_surface_mark_dirty(surface);
    drawFigure(dc, buffer, f);
    cairo_surface_flush(surface);
    if (into != nullptr)
      for (int y = 0; y < height; ++y) std::copy_n(corner + y * pixels->stride, width, into + y * width);
  };
  drawOver(0xFF000000u, overBlack);
  drawOver(0xFFFFFFFFu, nullptr);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = corner + y * pixels->stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t black = overBlack[y * width + x];
      // A covered pixel is the same over both backgrounds, such as 0xFFFF0000 twice, and is kept
      // opaque. An uncovered one is black in one and white in the other and becomes 0. The mask
      // leaves the top byte out of the comparison.
      row[x] = (black ^ row[x]) & 0x00FFFFFFu ? 0u : black | 0xFF000000u;
    }
  }
  // The picture is taken from the buffer itself, so this must come before the old pixels are put
  // back.
  auto picture = std::make_shared<const PixelRuns>(corner, pixels->stride, width, height);
  for (int y = 0; y < height; ++y) std::copy_n(kept + y * width, width, corner + y * pixels->stride);
  cairo_surface_mark_dirty(surface);
  constexpr std::int64_t far = std::int64_t{1} << 40;
  heldPictures_.hold(picture, left, top, -far, -far, far, far);
  pixelsWritten_ = true;
  return true;
}

// Draws one figure at once. A filled rectangle without outline goes directly to cairo when the
// target is the buffer; everything else goes through the context, whose own pen and brush come
// back when the two changers end.
void GdiDrawingTools::drawFigure(wxDC& dc, const CairoTarget& buffer, const Figure& f) {
  if (buffer && f.shape == Shape::rectangle && f.pen.none) {
    if (f.brush.none) return;
    const Rectangle r = normalised({f.a, f.b, f.c, f.d});
    qk::fillRectangle(buffer, f.brush.colour.red, f.brush.colour.green, f.brush.colour.blue, r.left, r.top,
                      r.right - r.left, r.bottom - r.top);
    return;
  }
  wxDCPenChanger pen(dc, f.pen.pen());
  wxDCBrushChanger brush(dc, f.brush.brush());
  switch (f.shape) {
    case Shape::line:
      dc.DrawLine(f.a, f.b, f.c, f.d);
      break;
    case Shape::rectangle: {
      const Rectangle r = normalised({f.a, f.b, f.c, f.d});
      dc.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
      break;
    }
    case Shape::ellipse: {
      const Rectangle r = normalised({f.a, f.b, f.c, f.d});
      dc.DrawEllipse(r.left, r.top, r.right - r.left, r.bottom - r.top);
      break;
    }
    case Shape::diamond: {
      // Centre (50, 40) with half size (10, 5) gives (40, 40), (50, 35), (60, 40), (50, 45). The
      // first point is repeated because DrawLines does not close the outline; DrawPolygon does,
      // and takes four.
      const wxPoint points[5] = {{f.a - f.c, f.b}, {f.a, f.b - f.d}, {f.a + f.c, f.b}, {f.a, f.b + f.d}, {f.a - f.c, f.b}};
      if (f.brush.none) {
        dc.DrawLines(5, points);
      } else {
        dc.DrawPolygon(4, points, 0, 0, wxWINDING_RULE);
      }
      break;
    }
  }
}

bool GdiDrawingTools::linesClippedAway(const Rectangle& ends, const Paint& pen) const {
  // Room for the pen's width and ends. The extra one below is there because overlap treats right
  // and bottom as exclusive: ends at 10 and 20 with width 1 give 7 to 24.
  const std::int32_t reach = pen.width + 2;
  return clippedAway({ends.left - reach, ends.top - reach, ends.right + reach + 1, ends.bottom + reach + 1});
}

void GdiDrawingTools::bufferLine(const CairoTarget& buffer, const Paint& pen, std::int32_t a, std::int32_t b,
                                 std::int32_t c, std::int32_t d) {
  // Tested before the held pictures are drawn, so a line outside the clip does not break up their
  // batch.
  if (pen.none || linesClippedAway({std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)}, pen)) return;
  const CairoPen cairoPen = pen.cairoPen();
  // The line comes after these pictures and must lie over them.
  drawHeldPictures();
  if (holdLines_) {
    heldLines_.hold(cairoPen, a, b, c, d);
    return;
  }
  const std::int32_t ends[4] = {a, b, c, d};
  strokeLines(buffer, cairoPen, ends, 1);
}

namespace {

// A colour as a bitwise XOR of it shows over the diagram's white background.
RgbColor overWhite(RgbColor colour) {
  return {static_cast<std::uint8_t>(255 - colour.red), static_cast<std::uint8_t>(255 - colour.green),
          static_cast<std::uint8_t>(255 - colour.blue)};
}

}  // namespace

// Changes the colours in a copy, so the figure listed in shown_ keeps those that toggle compares.
void GdiDrawingTools::paintShown(const Figure& figure) {
  Figure look = figure;
  look.pen.colour = overWhite(look.pen.colour);
  look.brush.colour = overWhite(look.brush.colour);
  paint(*current_, look);
}

// Imitates exclusive-or drawing: the first call with a figure shows it and lists it in shown_, the
// second with an equal figure takes it off the list and has the area beneath painted again.
void GdiDrawingTools::toggle(const Figure& figure) {
  const auto shown = std::find(shown_.begin(), shown_.end(), figure);
  if (shown == shown_.end()) {
    shown_.push_back(figure);
    paintShown(figure);
    return;
  }
  shown_.erase(shown);
  if (!repaint_) return;
  const Rectangle area = figure.bounds();
  // The view paints the area through the buffer (its flush reaches the screen), or straight
  // onto the screen without one; then the figures still shown there are drawn again.
  wxDC* screen = current_;
  const Mode mode = mode_;
  // In exclusive-or mode without a buffer, the repaint's own figures would come back into toggle
  // and be listed as shown.
  mode_ = Mode::copy;
  useMemoryContext();
  repaint_(area);
  current_ = screen;
  mode_ = mode;
  // The repaint has also wiped the parts of other shown figures inside the area.
  for (const Figure& other : shown_) {
    if (overlap(other.bounds(), area)) paintShown(other);
  }
}

// Shapes.

void GdiDrawingTools::moveTo(Point point) { currentPoint_ = point; }

void GdiDrawingTools::lineTo(Point point) {
  outline(Shape::line, currentPoint_.x, currentPoint_.y, point.x, point.y, temporaryPen());
  // The current point moves on even if nothing was drawn, so a chain of lines goes on from the
  // right place.
  currentPoint_ = point;
}

void GdiDrawingTools::drawLine(Point from, Point to) {
  moveTo(from);
  lineTo(to);
}

void GdiDrawingTools::drawCircle(Point centre, std::int32_t radius) {
  outline(Shape::ellipse, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, temporaryPen());
}

void GdiDrawingTools::drawEllipse(Rectangle r) { outline(Shape::ellipse, r.left, r.top, r.right, r.bottom, temporaryPen()); }

void GdiDrawingTools::drawRectangle(Rectangle r) {
  outline(Shape::rectangle, r.left, r.top, r.right, r.bottom, temporaryPen());
}

void GdiDrawingTools::drawDiamond(Point centre, Size half) {
  outline(Shape::diamond, centre.x, centre.y, static_cast<std::int32_t>(half.width),
          static_cast<std::int32_t>(half.height), temporaryPen());
}

void GdiDrawingTools::fillRectangle(Rectangle r) { fill(Shape::rectangle, r.left, r.top, r.right, r.bottom); }

void GdiDrawingTools::fillDiamond(Point centre, Size half) {
  fill(Shape::diamond, centre.x, centre.y, static_cast<std::int32_t>(half.width), static_cast<std::int32_t>(half.height));
}

void GdiDrawingTools::fillCircle(Point centre, std::int32_t radius) {
  fill(Shape::ellipse, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
}

void GdiDrawingTools::fillEllipse(Rectangle r) { fill(Shape::ellipse, r.left, r.top, r.right, r.bottom); }

void GdiDrawingTools::lineToSelectedPen(Point point) {
  // A diagram's edges are most of its lines: into the buffer while lines are held, they are
  // held at once, as render would hold them.
  if (holdLines_ && penSelected_ && current_ != nullptr && current_ == memory_.get() && bufferCairo_)
    bufferLine(bufferCairo_, selectedPen_, currentPoint_.x, currentPoint_.y, point.x, point.y);
  else
    outline(Shape::line, currentPoint_.x, currentPoint_.y, point.x, point.y, selectedPen());
  currentPoint_ = point;
}

void GdiDrawingTools::drawLineSelectedPen(Point from, Point to) {
  moveTo(from);
  lineToSelectedPen(to);
}

// Takes 2 * lines points, two for each line, and tries to hold them as one group through the memo.
// If that is not possible, the lines go one by one, with the same pen and order.
void GdiDrawingTools::drawKeptLinesSelectedPen(const Point* ends, std::size_t lines, LinesMemo& memo) {
  if (lines == 0) return;
  // Held as one figure where lineToSelectedPen would hold each line.
  if (!(holdLines_ && penSelected_ && current_ != nullptr && current_ == memory_.get() && bufferCairo_))
    return DrawingTools::drawKeptLinesSelectedPen(ends, lines, memo);
  const Paint& pen = selectedPen_;
  // Set before any early return below, so the current point ends up where single lines would have
  // left it.
  currentPoint_ = ends[2 * lines - 1];
  if (pen.none) return;
  // Culled together, as bufferLine culls each.
  Rectangle box{ends[0].x, ends[0].y, ends[0].x, ends[0].y};
  for (std::size_t i = 1; i < 2 * lines; ++i) {
    box.left = std::min(box.left, ends[i].x);
    box.top = std::min(box.top, ends[i].y);
    box.right = std::max(box.right, ends[i].x);
    box.bottom = std::max(box.bottom, ends[i].y);
  }
  // The group is dropped only when the box around all its ends lies outside the clip.
  if (linesClippedAway(box, pen)) return;
  drawHeldPictures();
  constexpr std::size_t mostLines = 16;
  if (lines <= mostLines) {
    // Four numbers a line, x and y of both ends, in a fixed array; a group of more than 16 lines
    // skips this and takes the loop below.
    std::int32_t coordinates[4 * mostLines];
    for (std::size_t i = 0; i < 2 * lines; ++i) {
      coordinates[2 * i] = ends[i].x;
      coordinates[2 * i + 1] = ends[i].y;
    }
    const ImagePixels* pixels = straightPixels();
    if (pixels != nullptr &&
        heldLines_.holdKept(*pixels, bufferCairo_.scale, pen.cairoPen(), coordinates, lines, memo))
      return;
  }
  // bufferLine tests each line against the clip again, so those outside are still dropped from a
  // group that is partly visible.
  for (std::size_t i = 0; i < lines; ++i)
    bufferLine(bufferCairo_, pen, ends[2 * i].x, ends[2 * i].y, ends[2 * i + 1].x, ends[2 * i + 1].y);
}

void GdiDrawingTools::drawCircleSelectedPen(Point centre, std::int32_t radius) {
  outline(Shape::ellipse, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, selectedPen());
}

void GdiDrawingTools::drawEllipseSelectedPen(Rectangle r) {
  outline(Shape::ellipse, r.left, r.top, r.right, r.bottom, selectedPen());
}

void GdiDrawingTools::drawRectangleSelectedPen(Rectangle r) {
  outline(Shape::rectangle, r.left, r.top, r.right, r.bottom, selectedPen());
}

void GdiDrawingTools::drawDiamondSelectedPen(Point centre, Size half) {
  outline(Shape::diamond, centre.x, centre.y, static_cast<std::int32_t>(half.width),
          static_cast<std::int32_t>(half.height), selectedPen());
}

// Bitmaps and icons.

void GdiDrawingTools::selectBitmap(Bitmap* bitmap) {
  // A null pointer or another kind of bitmap fails the cast and is ignored.
  if (auto* gdi = dynamic_cast<GdiBitmap*>(bitmap)) gdi->select(current_);
}

void GdiDrawingTools::deselectBitmap(Bitmap* bitmap) {
  if (auto* gdi = dynamic_cast<GdiBitmap*>(bitmap)) gdi->deselect();
}

void GdiDrawingTools::drawBitmapPart(Bitmap* bitmap, Point destination, Rectangle r) {
  // The blit goes straight to the context, so what was held earlier has to be drawn beneath it
  // first.
  settle();
  auto* gdi = dynamic_cast<GdiBitmap*>(bitmap);
  if (gdi == nullptr || current_ == nullptr || !gdi->bitmap().IsOk()) return;
  // Only the part inside the bitmap is copied.
  if (r.left < 0) destination.x -= r.left, r.left = 0;
  // A top of -5 with destination y = 100 becomes top 0 at y = 105, so the visible part keeps its
  // place.
  if (r.top < 0) destination.y -= r.top, r.top = 0;
  r.right = std::min(r.right, gdi->getWidth());
  r.bottom = std::min(r.bottom, gdi->getHeight());
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Declared outside the branch because source may point to it until the blit.
  wxMemoryDC temporary;
  // A bitmap can be in only one memory context at a time, so one already selected is read through
  // its own context.
  wxDC* source = gdi->context();
  if (source == nullptr) {
    temporary.SelectObjectAsSource(gdi->bitmap());
    source = &temporary;
  }
  current_->Blit(destination.x, destination.y, r.right - r.left, r.bottom - r.top, source, r.left, r.top);
}

void GdiDrawingTools::drawBitmap(Bitmap* bitmap, Point destination) {
  if (bitmap == nullptr) return;
  drawBitmapPart(bitmap, destination, {0, 0, bitmap->getWidth(), bitmap->getHeight()});
}

void GdiDrawingTools::drawIcon(Icon& icon, Point point, Size size) {
  drawHeldLines();  // pictures stay held: the icon's runs join them
  if (icon.implementation() == nullptr) {
    // Made at the first draw and set before load runs; later draws find it in place.
    icon.setImplementation(new GdiIconImpl(&icon));
    icon.load();
  }
  icon.implementation()->draw(point, size, *this);
}

}  // namespace qk
