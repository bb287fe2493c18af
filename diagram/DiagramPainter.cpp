// The canvas's paint and erase through the renderer's back buffer.
#include "diagram/DiagramPainter.h"

#include <mutex>

#include <wx/dc.h>
#include <wx/event.h>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "disk/Settings.h"
#include "graph/Subgraph.h"
#include "graphview/wx/GdiDrawingTools.h"

// Keeps a record of outdated window areas beside the renderer's back buffer, so that most of a
// picture can be copied instead of redrawn. erase and markStale add to stale_, and paint uses it
// up: it decides whether the buffer can be kept, must be shifted after a scroll or is wholly
// outdated, then draws the stale parts and copies the others. stale_ is in window pixels while the
// renderer works in diagram coordinates, so rectangles pass through toDiagram on the way.
DiagramPainter::DiagramPainter(DiskGraphView& canvas, DiagramHost& host) : canvas_(canvas), host_(host) {}

void DiagramPainter::erase(wxEraseEvent& event) {
  // Without a context (the usual case on this toolkit) the paint clears what it draws.
  wxDC* dc = event.GetDC();
  if (canvas_.renderer() == nullptr || dc == nullptr || !dc->IsOk()) return;
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  const wxRect box = canvas_.GetUpdateRegion().GetBox();
  canvas_.prepareRenderer(*dc);
  // Clearing paints into the back buffer: what it covers is drawn again.
  if (box.width > 0 && box.height > 0) {
    const qk::Point corner = canvas_.toDiagram(box.GetTopLeft());
    // Only the corner is converted; width and height carry over unchanged, as one window pixel is
    // one diagram unit here.
    canvas_.renderer()->clear({corner.x, corner.y, corner.x + box.width, corner.y + box.height});
    stale_.Union(box);
  } else {
    const qk::Point corner = canvas_.toDiagram(wxPoint(0, 0));
    const wxSize client = canvas_.GetClientSize();
    canvas_.renderer()->clear({corner.x, corner.y, corner.x + client.x, corner.y + client.y});
    // With an empty update region the whole client area was cleared, so the old stale region is
    // replaced, not extended.
    stale_ = wxRegion(wxRect(client));
  }
}

void DiagramPainter::markStale(bool eraseBackground, const wxRect* rect) {
  if (rect != nullptr) {
    stale_.Union(*rect);
  } else {
    stale_ = wxRegion(wxRect(canvas_.GetClientSize()));
    if (eraseBackground && canvas_.renderer() != nullptr) {
      std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
      canvas_.renderer()->drawing().invalidateDrawIndex();
    }
  }
}

void DiagramPainter::paint(wxDC& dc) {
  if (canvas_.renderer() == nullptr || canvas_.subgraph() == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  const wxSize client = canvas_.GetClientSize();
  const Settings::FadingSettings& fading = host_.settings().fading;
  // Printing, fading and zoom values are set afresh at each paint, so nothing left in the renderer
  // by other drawing reaches the screen.
  canvas_.renderer()->printing = false;
  canvas_.renderer()->getDrawingTools()->printMode = false;
  canvas_.renderer()->fading().fadingMaximum = fading.AutoFading_Max;
  canvas_.renderer()->fading().fadingLevels =
      fading.AutoFadingEnabled ? static_cast<std::uint64_t>(fading.AutoFading_DOF) : qk::fadingOff;
  canvas_.renderer()->getDrawingTools()->setFadePercent(0);
  canvas_.renderer()->zoomX = 1.0f;
  canvas_.renderer()->zoomY = 1.0f;
  canvas_.prepareRenderer(dc);
  canvas_.renderer()->setGraph(canvas_.subgraph());
  qk::GdiDrawingTools& tools = *canvas_.renderer()->getDrawingTools();
  auto areaOf = [this](const wxRect& r) {
    const qk::Point corner = canvas_.toDiagram(r.GetTopLeft());
    return qk::Rectangle{corner.x, corner.y, corner.x + r.width, corner.y + r.height};
  };
  const wxRect window(client);
  const wxRect box = canvas_.GetUpdateRegion().GetBox();
  // Without a memory context there is no picture to keep: the area is drawn directly, and the
  // buffer's bookkeeping and stale_ stay untouched.
  if (!tools.isMemoryContextCurrent()) {
    qk::Rectangle area = areaOf(box.width <= 0 || box.height <= 0 ? window : box);
    canvas_.renderer()->clear(area);
    canvas_.renderer()->draw(area);
    return;
  }
  const wxPoint start = canvas_.CalcUnscrolledPosition(wxPoint(0, 0));
  // A first paint, another buffer or a new client size makes the kept picture useless, so the
  // whole window becomes stale.
  if (!bufferKept_ || tools.bufferSerial() != bufferSerial_ || client != bufferClient_) {
    tools.resetAreaShift();
    stale_ = wxRegion(window);
  } else if (start != bufferStart_) {
    // Scrolled: the picture's pixels move with it, and only what comes into view is drawn.
    const int dx = bufferStart_.x - start.x, dy = bufferStart_.y - start.y;
    // Scrolling from y 40 to y 100 gives dy -60, so the pixels move up by 60. In a window 300 high
    // the moved picture then ends at 240, and rows 240 to 299 are uncovered.
    tools.scrollBuffer(dx, dy, {client.x, client.y});
    // Old stale areas move with the pixels they describe. This must precede the union below, or
    // the newly uncovered strip would be shifted as well.
    if (!stale_.IsEmpty()) stale_.Offset(dx, dy);
    wxRegion uncovered(window);
    uncovered.Subtract(wxRect(dx, dy, client.x, client.y));
    stale_.Union(uncovered);
  }
  // Drops what the shift has pushed outside the window.
  stale_.Intersect(window);
  bufferKept_ = true;
  bufferStart_ = start;
  bufferClient_ = client;
  bufferSerial_ = tools.bufferSerial();
  // Each stale rectangle is drawn into the buffer and copied to the window; the rest of the
  // update region is copied as it is.
  wxRegion copied(box.width <= 0 || box.height <= 0 ? wxRegion(window) : canvas_.GetUpdateRegion());
  // The stale parts reach the window through the drawing loop, so they are left out of the plain
  // copy.
  if (!stale_.IsEmpty()) copied.Subtract(stale_);
  for (wxRegionIterator part(stale_); part; ++part) {
    qk::Rectangle area = areaOf(part.GetRect());
    canvas_.renderer()->clear(area);
    canvas_.renderer()->draw(area);
  }
  stale_.Clear();
  tools.setViewportOrigin(start.x, start.y);
  for (wxRegionIterator part(copied); part; ++part) canvas_.renderer()->flush(areaOf(part.GetRect()));
}
