#include "app/WindowPlacement.h"

#include <glib-object.h>

#include <wx/frame.h>

namespace {

// Asks again for the position of a window that has been shown and laid out. Shown at once (the
// toolkit defers only a window whose border sizes it does not know yet), a window ended at the
// screen's top-left corner whatever position was set before showing it (openbox, every print
// preview after the first). A move of the window once it is up is followed; the toolkit asks
// only for a changed position, hence the step aside first.
void moveWhereShown(wxFrame* frame, const wxPoint& where) {
  frame->Move(where + wxPoint(1, 0));
  frame->Move(where);
}

// A move waiting for its window to be mapped.
struct MoveWhenMapped {
  wxFrame* frame;
  wxPoint where;
  gulong handler = 0;
};

gboolean onMapped(gpointer widget, gpointer /*event*/, gpointer data) {
  auto* pending = static_cast<MoveWhenMapped*>(data);
  wxFrame* frame = pending->frame;
  const wxPoint where = pending->where;
  g_signal_handler_disconnect(widget, pending->handler);  // once only; frees `pending`
  frame->CallAfter([frame, where] { moveWhereShown(frame, where); });
  return FALSE;
}

}  // namespace

void moveOnceMapped(wxFrame* frame, const wxPoint& where) {
  auto* pending = new MoveWhenMapped{frame, where};
  pending->handler = g_signal_connect_data(
      frame->GetHandle(), "map-event", G_CALLBACK(onMapped), pending,
      [](gpointer data, GClosure*) { delete static_cast<MoveWhenMapped*>(data); }, G_CONNECT_AFTER);
}
