#pragma once
// The base of the settings dialog: a notebook of pages (added by the subclass) over an OK
// (5100) and a Cancel (5101) button.
#include <wx/aui/auibook.h>
#include <wx/dialog.h>

class SettingsDialog : public wxDialog {
 public:
  explicit SettingsDialog(wxWindow* parent);

  // The notebook's style: no border, scroll buttons, tabs on top (0x200101).
  virtual long getNotebookStyle() const;
  // The style of the pages' property-grid managers: no border, description box, tool tips,
  // splitter centred automatically, modified values in bold (0x2021C0).
  virtual long getPageStyle() const;
  // Nothing in the base.
  virtual void onOK(wxCommandEvent& event);
  // Ends the modal dialog with 5101.
  virtual void onCancel(wxCommandEvent& event);

  wxAuiNotebook* notebook = nullptr;
  wxWindow* page = nullptr;  // free for the subclass
};
