/*
 * Builds the thirteen stock cursors once, in the constructor, and lets each public operation pick
 * one by its place in that table. The operations share set, which puts the cursor on the window if
 * there is one and otherwise on the whole application.
 */
#include "graphview/wx/GdiCursorTools.h"

#include <wx/window.h>

namespace qk {

namespace {

// In the order of the operations; GTK has no up-arrow cursor.
constexpr std::array<wxStockCursor, 13> stockCursors{
    wxCURSOR_ARROW,  wxCURSOR_WAIT,     wxCURSOR_ARROWWAIT, wxCURSOR_CROSS,          wxCURSOR_SIZING,
    wxCURSOR_SIZENS, wxCURSOR_SIZEWE,   wxCURSOR_SIZENESW,  wxCURSOR_SIZENWSE,       wxCURSOR_QUESTION_ARROW,
    wxCURSOR_ARROW,  wxCURSOR_IBEAM,    wxCURSOR_NO_ENTRY};

}  // namespace

GdiCursorTools::GdiCursorTools() {
  for (std::size_t i = 0; i < stockCursors.size(); ++i) cursors_[i] = wxCursor(stockCursors[i]);
}

// The index is not checked: it must be 0 to 12, and the numbers below must keep step with the
// order of stockCursors.
void GdiCursorTools::set(std::size_t which) {
  if (window_ != nullptr) {
    window_->SetCursor(cursors_[which]);
  } else {
    wxSetCursor(cursors_[which]);
  }
}

void GdiCursorTools::setArrowCursor() { set(0); }
void GdiCursorTools::setWaitCursor() { set(1); }
void GdiCursorTools::setAppStartingCursor() { set(2); }
void GdiCursorTools::setCrossCursor() { set(3); }
void GdiCursorTools::setSizeAllCursor() { set(4); }
void GdiCursorTools::setSizeNSCursor() { set(5); }
void GdiCursorTools::setSizeWECursor() { set(6); }
void GdiCursorTools::setSizeNESWCursor() { set(7); }
void GdiCursorTools::setSizeNWSECursor() { set(8); }
void GdiCursorTools::setHelpCursor() { set(9); }
// Entry 10 is the plain arrow, the same cursor as entry 0.
void GdiCursorTools::setUpArrowCursor() { set(10); }
void GdiCursorTools::setIBeamCursor() { set(11); }
void GdiCursorTools::setNoCursor() { set(12); }

}  // namespace qk
