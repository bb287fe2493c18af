#pragma once
// The GUI tests' wait for the screen to show what the windows have drawn: every shown
// top-level window is invalidated, and the toolkit runs until each of them has been painted
// since (a paint event for it or a window inside it), within a deadline; a few more turns of
// the toolkit's loop then hand the painted pixels to the X server.
#include <wx/app.h>
#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

// Notes the top-level windows that get a paint event while it is installed.
class PaintWatch : public wxEventFilter {
 public:
  PaintWatch() { wxEvtHandler::AddFilter(this); }
  ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_PAINT)
      if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject())) painted.insert(wxGetTopLevelParent(window));
    return Event_Skip;
  }
  std::set<wxWindow*> painted;
};

// True once every shown top-level window has painted anew and its pixels have gone to the
// X server; false when one has not within `limit`.
inline bool settleScreen(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  PaintWatch watch;
  std::vector<wxWindow*> shown;
  for (wxWindow* window : wxTopLevelWindows) {
    if (!window->IsShown()) continue;
    shown.push_back(window);
    window->Refresh();
  }
  const auto allPainted = [&] {
    for (wxWindow* window : shown)
      if (watch.painted.count(window) == 0) return false;
    return true;
  };
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    if (allPainted()) break;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int turn = 0; turn < 3; ++turn) wxTheApp->Yield(true);  // the painted buffers flushed
  return true;
}
