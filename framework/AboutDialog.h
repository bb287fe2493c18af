#pragma once
// The base of the About dialog: title "About...", the default dialog style.
#include <wx/dialog.h>

class AboutDialog : public wxDialog {
 public:
  explicit AboutDialog(wxWindow* parent);
};
