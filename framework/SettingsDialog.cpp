/*
 * Lays out the dialog once, in the constructor: the notebook between two 5-pixel spacers, above a
 * right-aligned button row, with the window then fitted to the sizers.
 */
#include "framework/SettingsDialog.h"

#include <wx/propgrid/manager.h>
#include <wx/sizer.h>

#include "framework/GuiHelpers.h"

SettingsDialog::SettingsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Settings", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialogBox") {
  auto* outer = new wxFlexGridSizer(4, 1, 5, 5);
  auto* inner = new wxFlexGridSizer(1, 3, 5, 5);
  // During construction this virtual call reaches the base version, so a subclass's override does
  // not affect the notebook made here.
  notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(450, 400), getNotebookStyle());
  // The notebook is still empty when the sizers are fitted; the minimum keeps its space at 450 x
  // 400.
  notebook->SetMinSize(wxSize(450, 400));
  inner->AddSpacer(5);
  inner->Add(notebook);
  inner->AddSpacer(5);
  std::vector<wxButton*> buttons;
  outer->AddSpacer(5);
  outer->Add(inner);
  outer->Add(createButtonRow(this, {5100, 5101}, {"OK", "Cancel"}, buttons), 0, wxALIGN_RIGHT);
  outer->AddSpacer(1);
  SetSizerAndFit(outer);
}

long SettingsDialog::getNotebookStyle() const {
  return wxBORDER_NONE | wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_TOP;
}

long SettingsDialog::getPageStyle() const {
  return wxBORDER_NONE | wxPG_DESCRIPTION | wxPG_TOOLTIPS | wxPG_SPLITTER_AUTO_CENTER | wxPG_BOLD_MODIFIED;
}

void SettingsDialog::onOK(wxCommandEvent&) {}

void SettingsDialog::onCancel(wxCommandEvent&) {
  EndModal(5101);
}
