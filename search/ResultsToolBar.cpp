/*
 * Builds the bar in display order: save tool, separator, description. The text is created as a
 * child of the tool bar, which AddControl requires, and the caller keeps the pointer to set its
 * label later.
 */
#include "search/ResultsToolBar.h"

#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "resources/Art.h"

wxToolBar* createResultsToolBar(wxWindow* panel, wxStaticText*& description) {
  auto* toolBar = new wxToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_FLAT | wxTB_HORIZONTAL,
                                "toolbar");
  toolBar->SetToolBitmapSize(wxSize(16, 16));
  toolBar->AddTool(saveResultsId, "Save results", artBundle("qk_Table_Save"), artBundle("qk_Table_Save_Gray"),
                   wxITEM_NORMAL, "Save results as CSV file");
  toolBar->AddSeparator();
  description = new wxStaticText(toolBar, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  description->SetForegroundColour(wxColour(40, 40, 40));
  toolBar->AddControl(description);
  toolBar->SetRows(1);
  // Must follow the additions, as tools added afterwards need another Realize to appear.
  toolBar->Realize();
  return toolBar;
}
