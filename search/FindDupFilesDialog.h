#pragma once
// FindDupFilesDialog: the modal dialog in which the user states what duplicate files to look
// for: the name pattern, where to look, a date and a size range, whether to confirm
// duplicates by checksum, and how to report. It only builds its controls and refuses an
// empty Find what; the launcher preloads the controls from the settings and reads them back.
#include <string>
#include <vector>

#include <wx/dialog.h>

class DiskGraphView;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxDatePickerCtrl;
class wxTextCtrl;
namespace qk {
class Vertex;
}  // namespace qk

class FindDupFilesDialog : public wxDialog {
 public:
  // The Look-in entries: "All disks", "All folders on the current disk" and, when a folder is
  // given, its full path (its FullPath, built from the canvas's drive and stored first when
  // empty). The history fills the Find what list, newest first (one empty entry when empty).
  FindDupFilesDialog(wxWindow* parent, DiskGraphView* diagram, qk::Vertex* folder,
                     const std::vector<std::wstring>& history);

  // Find: ends the dialog with wxID_OK unless Find what is empty (blanks count as text);
  // then a box says so and the dialog stays open.
  virtual void onFind(wxCommandEvent& event);
  // Cancel: the toolkit ends the dialog with wxID_CANCEL.
  virtual void onCancel(wxCommandEvent& event);

  // As the find and select dialog's: the size fields keep to its rule
  // (FindAndSelectDialog::checkSizeText), with its beep; a negative size empties the field.
  void onMinSizeText(wxCommandEvent& event);
  void onMaxSizeText(wxCommandEvent& event);
  void setMinSize(int kilobytes);
  void setMaxSize(int kilobytes);
  wxString getFindWhat() const;

  DiskGraphView* diagram;
  wxComboBox* findWhatCombo;
  wxChoice* lookInChoice;
  wxDatePickerCtrl* startDate;
  wxDatePickerCtrl* endDate;
  wxCheckBox* checksumsCheck;
  wxCheckBox* listInOutputCheck;
  wxCheckBox* addToDiagramCheck;
  wxCheckBox* moreDetailsCheck;
  qk::Vertex* folder;
  wxTextCtrl* minSizeText;
  wxTextCtrl* maxSizeText;
  wxCheckBox* regExCheck;

 private:
  // The folder's FullPath, built from the canvas's drive and stored when empty.
  wxString folderPath() const;
  void repairSizeField(wxTextCtrl* field, const wxString& text);

  wxDECLARE_EVENT_TABLE();
};
