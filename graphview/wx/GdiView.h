#pragma once
// qk::GdiView: the graph view painted with the toolkit back end's drawing tools. With the
// tools' memory context current, clearing and drawing paint into the back buffer at the
// viewport origin, and flush copies exactly the drawn rectangle to the bound context, so the
// window never shows a half-drawn picture; with the screen context current (printing, XOR
// figures) they paint straight into it and nothing is copied.
//
// The owner enables the tools' memory buffer before the first painting and binds a context
// with init before each one.
#include <memory>

#include "graphview/GraphView.h"
#include "graphview/wx/GdiBitmap.h"
#include "graphview/wx/GdiCursorTools.h"
#include "graphview/wx/GdiDrawingTools.h"

namespace qk {

class GdiView : public GraphView {
 public:
  GdiView(FormalProperties* vertexViewFormal, FormalProperties* edgeViewFormal);
  ~GdiView() override;

  // Normalises the rectangle, records it as viewOrigin and viewSize and fills it with the
  // tools' fade colour.
  void clear(Rectangle rectangle) override;
  // Records the rectangle as clear does, draws the graph and, with the memory context
  // current, flushes the rectangle. Unless printing, the drawing is clipped to the rectangle
  // and takes in every element within a few pixels of it, so painting a window in parts
  // gives the pixels of one whole paint.
  void draw(Rectangle& rectangle) override;
  // Copies the rectangle from the buffer to the bound context at the same place.
  void flush(Rectangle rectangle) override;
  void setSize(Size size) override;
  GdiDrawingTools* getDrawingTools() override { return tools_.get(); }
  GdiCursorTools* getCursorTools() override { return &cursorTools_; }
  GdiBitmap* getBitmap() override { return &bitmap_; }

 protected:
  // Places the buffer before painting, with the memory context current: here it takes the
  // bound context's viewport origin.
  virtual void placeBuffer();

 private:
  void record(Rectangle& rectangle);

  GdiCursorTools cursorTools_;
  std::unique_ptr<GdiDrawingTools> tools_;
  GdiBitmap bitmap_;
};

}  // namespace qk
