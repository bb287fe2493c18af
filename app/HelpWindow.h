#pragma once
// Finding and raising another top-level window by its exact title, as the help command does
// with the help viewer's window.
#include <wx/string.h>

// On X11: looks for a top-level window titled `title` (_NET_WM_NAME, else WM_NAME) among the
// root window's children and their children, raises it and asks the window manager to
// activate it. True when one was found; always false on other back ends.
bool raiseTopLevelWindow(const wxString& title);
