#include "graphview/wx/GdiView.h"

#include <cstdlib>

namespace qk {

namespace {

// How far a selected element's handles stand out of its rectangle (squares of 7 to 9 pixels
// centred on its corners and ends), plus the shade beside a line.
constexpr std::int32_t handleReach = 8;

// Clips the current context to the rectangle while the draw runs, also through an exception.
class DrawClip {
 public:
  DrawClip(GdiDrawingTools& tools, const Rectangle& area) : tools_(tools) { tools_.clipTo(area); }
  DrawClip(const DrawClip&) = delete;
  DrawClip& operator=(const DrawClip&) = delete;
  ~DrawClip() { tools_.unclip(); }

 private:
  GdiDrawingTools& tools_;
};

}  // namespace

GdiView::GdiView(FormalProperties* vertexViewFormal, FormalProperties* edgeViewFormal)
    : GraphView(vertexViewFormal, edgeViewFormal), tools_(std::make_unique<GdiDrawingTools>()) {
  // Erasing an XOR figure paints the view's picture again over its area.
  tools_->setRepaint([this](Rectangle area) {
    clear(area);
    draw(area);
  });
}

GdiView::~GdiView() = default;

void GdiView::record(Rectangle& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  viewOrigin = {r.left, r.top};
  viewSize = {r.right - r.left, r.bottom - r.top};
}

void GdiView::placeBuffer() { tools_->syncViewportOrigin(); }

void GdiView::clear(Rectangle rectangle) {
  record(rectangle);
  tools_->setBrushColor(tools_->getFadeColor());
  if (tools_->isMemoryContextCurrent()) placeBuffer();
  tools_->fillRectangle(rectangle);
}

void GdiView::draw(Rectangle& rectangle) {
  record(rectangle);
  if (tools_->isMemoryContextCurrent()) placeBuffer();
  if (printing) {
    GraphView::draw(rectangle);
  } else {
    // An element is drawn whole: one reaching into the rectangle from outside would paint over
    // the neighbours drawn after it there. So the drawing is clipped to the rectangle and every
    // element within reach of it is drawn, and a picture made of pieces is the picture drawn
    // at once, pixel for pixel.
    DrawClip clip(*tools_, rectangle);
    Rectangle reach{rectangle.left - handleReach, rectangle.top - handleReach, rectangle.right + handleReach,
                    rectangle.bottom + handleReach};
    GraphView::draw(reach);
  }
  if (tools_->isMemoryContextCurrent()) flush(rectangle);
}

void GdiView::flush(Rectangle r) {
  tools_->copyFromMemoryToScreen({r.left, r.top}, {r.left, r.top},
                                 {std::abs(r.right - r.left), std::abs(r.bottom - r.top)});
}

void GdiView::setSize(Size size) { viewSize = size; }

}  // namespace qk
