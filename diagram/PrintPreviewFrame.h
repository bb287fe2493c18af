#pragma once
// QelPrintPreviewFrame: the print preview window of the diagram. Closing it stores its size and
// whether it was maximised in the application's values, so the next preview opens alike.
#include <wx/prntbase.h>

class QelPrintPreviewFrame : public wxPreviewFrame {
 public:
  // Takes ownership of the preview, as the toolkit's frame does.
  QelPrintPreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title, const wxPoint& position,
                       const wxSize& size, long style);

  void onClose(wxCloseEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};
