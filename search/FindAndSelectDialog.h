#pragma once
// FindAndSelectDialog: the modal dialog in which the user states a folder search: what to find,
// where to look, what to look at, optional date and size limits and how to show the results.
// It only gathers input; the launcher preloads and reads its controls. It refuses an empty
// Find what and keeps the two size fields numeric. The duplicate-files dialog reuses its
// Find what reader, its size setters and its size-field rule.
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
}

class FindAndSelectDialog : public wxDialog {
 public:
  // A given folder becomes the third "Look in:" entry (its full path, built and kept in its
  // FullPath when it had none) and is selected. The history fills the Find what list (one
  // empty entry when it is empty).
  FindAndSelectDialog(wxWindow* parent, DiskGraphView* diagram, qk::Vertex* folder,
                      const std::vector<wxString>& history);

  // A negative value empties the field, any other is written in decimal; the field's text
  // handler runs as for typing.
  void setMinSize(int kilobytes);
  void setMaxSize(int kilobytes);
  wxString getFindWhat() const;

  // A non-empty Find what (blanks count) ends the dialog with 5100; otherwise a box explains
  // and the dialog stays open.
  virtual void onFind(wxCommandEvent& event);
  // Keeps a size field numeric: a text that is not a whole number is replaced by its leading
  // number, with a beep and the caret at the end.
  void onMinSizeText(wxCommandEvent& event);
  void onMaxSizeText(wxCommandEvent& event);

  // The size-field rule. True when the text is empty or a whole number as the C library's
  // 32-bit unsigned conversion reads it (leading blanks and one sign allowed, digits to the
  // end, within 0..4294967295 in magnitude). Otherwise `repaired` is the number read from
  // the start of the text in decimal (a leading minus wraps as that conversion does), or
  // empty when the text starts with no number or the number is out of range; the repaired
  // text always passes the rule.
  static bool checkSizeText(const wxString& text, wxString& repaired);

  // The beep of a refused size character (wxBell); tests count it.
  static void (*beep)();

  DiskGraphView* diagram;
  wxComboBox* findWhat = nullptr;
  wxChoice* lookIn = nullptr;
  wxChoice* lookAt = nullptr;
  wxDatePickerCtrl* startDate = nullptr;
  wxDatePickerCtrl* endDate = nullptr;
  wxCheckBox* listResults = nullptr;
  wxCheckBox* addToDiagram = nullptr;
  wxCheckBox* showMoreDetails = nullptr;
  qk::Vertex* folder;
  wxTextCtrl* minSize = nullptr;
  wxTextCtrl* maxSize = nullptr;
  wxCheckBox* useRegEx = nullptr;

  static constexpr int minSizeId = 6068;
  static constexpr int maxSizeId = 6069;

 private:
  wxString folderPath();
  void repairSizeField(wxTextCtrl* field, const wxString& text);

  wxDECLARE_EVENT_TABLE();
};
