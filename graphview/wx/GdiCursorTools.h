#pragma once
// qk::GdiCursorTools: the toolkit's stock cursors for the gestures of a graph view. Each
// operation sets its cursor on the window when one is given, else process-wide.
#include <array>

#include <wx/cursor.h>

#include "graphview/CursorTools.h"

class wxWindow;

namespace qk {

class GdiCursorTools : public CursorTools {
 public:
  GdiCursorTools();

  // The window whose cursor the operations set (not owned); null sets it process-wide.
  void setWindow(wxWindow* window) { window_ = window; }
  wxWindow* window() const { return window_; }

  void setArrowCursor() override;
  void setWaitCursor() override;
  void setAppStartingCursor() override;
  void setCrossCursor() override;
  void setSizeAllCursor() override;
  void setSizeNSCursor() override;
  void setSizeWECursor() override;
  void setSizeNESWCursor() override;
  void setSizeNWSECursor() override;
  void setHelpCursor() override;
  void setUpArrowCursor() override;
  void setIBeamCursor() override;
  void setNoCursor() override;

 private:
  void set(std::size_t which);

  std::array<wxCursor, 13> cursors_;
  wxWindow* window_ = nullptr;
};

}  // namespace qk
