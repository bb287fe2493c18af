#pragma once
// ResultsPane: the main window's "Output" notebook. Its first page, "Log", is the output
// window; every search that found something adds a result tab. The "Log" page never shows a
// close button; a result tab shows one while it is active. The pane keeps its notebook
// notifications (and the focus of its children) to itself, so giving the focus to a control
// inside a page does not change the current page.
#include <wx/aui/auibook.h>

class ResultsPane : public wxAuiNotebook {
 public:
  // The close button on the active tab only.
  explicit ResultsPane(wxWindow* parent);

  // The "Log" page (the output window) clears the close-button style, any other page sets it.
  void onPageChanged(wxAuiNotebookEvent& event);
  // Never vetoes: the notebook closes the tab and destroys its panel.
  void onPageClose(wxAuiNotebookEvent& event);

  wxDECLARE_EVENT_TABLE();
};
