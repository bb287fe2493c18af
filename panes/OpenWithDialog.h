#pragma once
// The Open With chooser: a dialog listing the desktop's applications registered for a file's
// content type (GIO's application list); the one chosen is started with the file as its one
// argument, never through a shell.
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

class wxListBox;

class OpenWithDialog : public wxDialog {
 public:
  // Lists the applications for the file at `path` (Windows form).
  OpenWithDialog(wxWindow* parent, const wxString& path);

  // The listed applications' names, in the list's order.
  std::vector<wxString> applicationNames() const;
  // Starts application `index` of the list with the file; false with the error's text.
  bool launch(int index, wxString& error);

  wxListBox* list = nullptr;

 private:
  void onOk(wxCommandEvent& event);

  std::string hostPath_;
  std::vector<std::string> ids_;  // desktop entry ids, in list order
  wxDECLARE_EVENT_TABLE();
};

// Shows the chooser modally over the owner and starts what the user chose; a failed start is
// shown in an "Error" box.
void showOpenWithDialog(wxWindow* owner, const wxString& path);
