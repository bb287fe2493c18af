/*
 * Routes message boxes through a replaceable function, falling back to the toolkit's box when none
 * is set.
 */
#include "framework/MessageBox.h"

#include <wx/msgdlg.h>

namespace {
// Built on first use, so a hook can be set even during static initialization.
MessageBoxHook& hook() {
  static MessageBoxHook instance;
  return instance;
}
}  // namespace

void setMessageBoxHook(MessageBoxHook newHook) {
  hook() = std::move(newHook);
}

int showMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
  if (hook()) return hook()(text, caption, style, parent);
  return wxMessageBox(text, caption, style, parent);
}
