#pragma once
// DiagramHost: what the diagram reaches of the application: the settings record, the disk
// store, the main window (null when there is none) and the events it queues there. The
// program supplies one; tests fake it.
#include <wx/event.h>
#include <wx/string.h>

class GlobalData;
class MainFrame;
class Settings;

class DiagramHost {
 public:
  virtual ~DiagramHost() = default;
  virtual Settings& settings() = 0;
  virtual GlobalData& globalData() = 0;
  virtual MainFrame* mainFrame() = 0;
  // Queues the event to the main window, which takes it; deletes it when there is none.
  virtual void queueEvent(wxEvent* event) = 0;
  // Runs the main window's automatic-fading handler at once.
  virtual void autoFadingNow(wxCommandEvent& event) = 0;
  // A verbose log line of the main window; nothing when there is none.
  virtual void logVerbose(const wxString& text) = 0;
};
