#pragma once
// ExitDialog: the small borderless window with a gauge shown while the main window closes.
#include <wx/dialog.h>

class wxGauge;

wxDECLARE_EVENT(EVT_EXIT_PROGRESS, wxCommandEvent);

class ExitDialog : public wxDialog {
 public:
  ExitDialog();

  wxGauge* gauge = nullptr;

 private:
  void onProgress(wxCommandEvent& event);

  wxDECLARE_EVENT_TABLE();
};
