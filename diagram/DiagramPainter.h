#pragma once
// DiagramPainter: the canvas's paint and erase through the renderer's back buffer. The buffer
// keeps the window's picture between paints; a paint draws only what went stale (moving the
// buffer's pixels first when the view scrolled) and copies the update region to the window.
// Owned by its DiskGraphView; main thread only, drawing under the diagram mutex.
#include <cstdint>

#include <wx/gdicmn.h>
#include <wx/region.h>

class DiagramHost;
class DiskGraphView;
class wxDC;
class wxEraseEvent;

class DiagramPainter {
 public:
  DiagramPainter(DiskGraphView& canvas, DiagramHost& host);
  DiagramPainter(const DiagramPainter&) = delete;
  DiagramPainter& operator=(const DiagramPainter&) = delete;

  // The paint event's work on the window's paint context.
  void paint(wxDC& dc);
  // The erase event's work: clears the area to be erased, which the next paint draws again.
  void erase(wxEraseEvent& event);
  // The area (window pixels; without one, the whole window) is drawn again into the back
  // buffer at the next paint. A whole refresh with erasing also tells the renderer that the
  // folders' labels may have changed.
  void markStale(bool eraseBackground, const wxRect* rect);

 private:
  DiskGraphView& canvas_;
  DiagramHost& host_;
  // The back buffer holds the window's picture as it was at bufferStart_ (the view start
  // in pixels) and client size bufferClient_, in the buffer bufferSerial_ names, except
  // stale_ (window pixels), which the next paint draws again.
  bool bufferKept_ = false;
  wxPoint bufferStart_;
  wxSize bufferClient_;
  std::uint64_t bufferSerial_ = 0;
  wxRegion stale_;
};
