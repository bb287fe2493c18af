#pragma once
// Placing a top-level window the window manager may place elsewhere.
#include <wx/gdicmn.h>

class wxFrame;

// Moves a window just shown to `where` once the window manager has mapped it, so after the
// manager placed it: a move asked for before that (at the next idle time, on a busy machine)
// was overridden by the manager's placement (openbox put every print preview after the first
// at the screen's top-left corner).
void moveOnceMapped(wxFrame* frame, const wxPoint& where);
