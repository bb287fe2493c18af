#pragma once
// The one place where the framework's helpers show a message box, so that tests can capture
// the boxes' captions and texts instead of showing them.
#include <functional>

#include <wx/string.h>

class wxWindow;

// text, caption, style (wxYES_NO, wxICON_ERROR, ...), parent; returns the answer (wxYES, wxOK...).
using MessageBoxHook = std::function<int(const wxString&, const wxString&, long, wxWindow*)>;

// Replaces the toolkit's message box (an empty hook restores it).
void setMessageBoxHook(MessageBoxHook hook);

// Shows the box through the hook when one is set, else with the toolkit's wxMessageBox.
int showMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent);
