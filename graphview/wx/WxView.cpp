/*
 * Ties the view to a scrolled window that may be null: buffer placement then falls back to the GDI
 * view, and an update only synchronises with the graph.
 */
#include "graphview/wx/WxView.h"

#include <wx/scrolwin.h>

namespace qk {

void WxView::setWindow(wxScrolledWindow* window) {
  window_ = window;
  getCursorTools()->setWindow(window);
}

void WxView::placeBuffer() {
  if (window_ == nullptr) {
    GdiView::placeBuffer();
    return;
  }
  int startX = 0, startY = 0, unitX = 0, unitY = 0;
  window_->GetViewStart(&startX, &startY);
  window_->GetScrollPixelsPerUnit(&unitX, &unitY);
  // Scroll units become pixels: a start of 3 units at 10 pixels each gives an origin of 30.
  getDrawingTools()->setViewportOrigin(startX * unitX, startY * unitY);
}

void WxView::update(Subject*) {
  GraphView::update();
  // Without erasing: the picture changed, not the elements' labels.
  if (window_ != nullptr) window_->Refresh(false);
}

}  // namespace qk
