#pragma once
// qk::CursorTools: sets the mouse cursor for the gestures of a graph view (cross while a
// rubber band or line is drawn, size-all while an edge end is dragged, arrow afterwards).
namespace qk {

class CursorTools {
 public:
  CursorTools() = default;
  CursorTools(const CursorTools&) = delete;
  CursorTools& operator=(const CursorTools&) = delete;
  virtual ~CursorTools() = default;

  virtual void setArrowCursor() = 0;
  virtual void setWaitCursor() = 0;
  virtual void setAppStartingCursor() = 0;
  virtual void setCrossCursor() = 0;
  virtual void setSizeAllCursor() = 0;
  virtual void setSizeNSCursor() = 0;
  virtual void setSizeWECursor() = 0;
  virtual void setSizeNESWCursor() = 0;
  virtual void setSizeNWSECursor() = 0;
  virtual void setHelpCursor() = 0;
  virtual void setUpArrowCursor() = 0;
  virtual void setIBeamCursor() = 0;
  virtual void setNoCursor() = 0;
};

}  // namespace qk
