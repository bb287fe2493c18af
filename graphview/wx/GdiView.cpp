#include "graphview/wx/GdiView.h"

#include <cstdlib>

namespace qk {

namespace {

// Empties the image cache when the draw ends, also by an exception.
class ImageCacheReset {
 public:
  explicit ImageCacheReset(GdiDrawingTools& tools) : tools_(tools) {}
  ImageCacheReset(const ImageCacheReset&) = delete;
  ImageCacheReset& operator=(const ImageCacheReset&) = delete;
  ~ImageCacheReset() { tools_.imageCache().clear(); }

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
  ImageCacheReset reset(*tools_);
  record(rectangle);
  if (tools_->isMemoryContextCurrent()) placeBuffer();
  GraphView::draw(rectangle);
  if (tools_->isMemoryContextCurrent()) flush(rectangle);
}

void GdiView::flush(Rectangle r) {
  tools_->copyFromMemoryToScreen({r.left, r.top}, {r.left, r.top},
                                 {std::abs(r.right - r.left), std::abs(r.bottom - r.top)});
}

void GdiView::setSize(Size size) { viewSize = size; }

}  // namespace qk
