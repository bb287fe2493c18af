#pragma once
// qk::WxView: a GDI view shown in a wxWidgets scrolled window. The back buffer is placed at
// the window's scroll position, and a notice from the graph repaints the window. The owner
// sets the window before every painting and mouse event that reaches the view.
#include "graphview/wx/GdiView.h"

class wxScrolledWindow;

namespace qk {

class WxView : public GdiView {
 public:
  using GdiView::GdiView;
  using GraphView::update;

  // The window (not owned; null until set). Cursors are set on it.
  void setWindow(wxScrolledWindow* window);
  wxScrolledWindow* window() const { return window_; }

  // Synchronises with the graph, then repaints the whole window (without erasing) when there
  // is one.
  void update(Subject* subject) override;

 protected:
  // The viewport origin is the window's scroll position in pixels; without a window the
  // bound context's, as in the GDI view.
  void placeBuffer() override;

 private:
  wxScrolledWindow* window_ = nullptr;
};

}  // namespace qk
