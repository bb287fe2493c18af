/*
 * Lays out the duplicate-search form as one column of rows and keeps its input well formed while
 * it is open. Button presses and text changes arrive through the event table, which matches the
 * ids given to the controls in the constructor. A change to a size field, typed or set by code,
 * passes through one repair step that borrows its rule and beep from FindAndSelectDialog. The
 * folder's path is fetched during construction, under the diagram's mutex.
 */
#include "search/FindDupFilesDialog.h"

#include <mutex>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "diagram/DiskGraphView.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/DialogControls.h"
#include "framework/GuiHelpers.h"
#include "framework/MessageBox.h"
#include "search/FindAndSelectDialog.h"
#include "search/FullPathCache.h"

namespace {

// The event table and the button row both use these ids; a button created with another id would
// not reach its handler.
constexpr int findId = 5100;
constexpr int cancelId = 5101;
constexpr int minSizeId = 6068;
constexpr int maxSizeId = 6069;
const wchar_t* const title = L"Find Duplicate Files";

// The row's content between 5-pixel spacers.
wxSizer* spaced(wxSizer* content) {
  auto* row = new wxFlexGridSizer(1, 3, 0, 0);
  row->AddSpacer(5);
  row->Add(content);
  row->AddSpacer(5);
  return row;
}

// A label, then the controls side by side with their labels.
wxSizer* labelledLine(wxWindow* parent, const wxString& heading, const std::vector<wxWindow*>& line) {
  // The grid gets as many columns as there are windows, captions included, so all stay on one row:
  // Start, its picker, End and its picker make four.
  auto* column = new wxFlexGridSizer(2, 1, 5, 5);
  column->Add(newLabel(parent, heading));
  auto* controls = new wxFlexGridSizer(1, static_cast<int>(line.size()), 5, 5);
  for (wxWindow* window : line) controls->Add(window, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(controls);
  return spaced(column);
}

}  // namespace

wxBEGIN_EVENT_TABLE(FindDupFilesDialog, wxDialog)
  EVT_BUTTON(findId, FindDupFilesDialog::onFind)
  EVT_BUTTON(cancelId, FindDupFilesDialog::onCancel)
  EVT_TEXT(minSizeId, FindDupFilesDialog::onMinSizeText)
  EVT_TEXT(maxSizeId, FindDupFilesDialog::onMaxSizeText)
wxEND_EVENT_TABLE()

FindDupFilesDialog::FindDupFilesDialog(wxWindow* parent, DiskGraphView* diagram, qk::Vertex* folder,
                                       const std::vector<std::wstring>& history)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialogBox"),
      diagram(diagram),
      folder(folder) {
  auto* column = new wxFlexGridSizer(16, 1, 5, 5);
  column->SetMinSize(370, 100);
  column->AddSpacer(5);

  auto* findRow = new wxFlexGridSizer(3, 1, 5, 5);
  findRow->Add(newLabel(this, "Find what:"));
  wxArrayString entries;
  for (const std::wstring& entry : history) entries.Add(entry);
  if (entries.IsEmpty()) entries.Add(wxString());
  // The text starts empty even when the history has entries, so Find is refused until something is
  // typed, picked or preloaded.
  findWhatCombo = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(350, -1), entries, 0,
                                 wxDefaultValidator, "comboBox");
  findRow->Add(findWhatCombo);
  regExCheck = newCheckBox(this, "Use &Regular Expressions", false);
  findRow->Add(regExCheck);
  column->Add(spaced(findRow));

  wxArrayString places;
  places.Add("All disks");
  places.Add("All folders on the current disk");
  // folderPath reads the members diagram and folder, already set by the initializer list. An empty
  // path still adds an entry, so the folder keeps index 2.
  if (folder != nullptr) places.Add(folderPath());
  lookInChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(350, -1), places, 0, wxDefaultValidator,
                              "choice");
  lookInChoice->SetSelection(0);
  auto* lookInRow = new wxFlexGridSizer(2, 1, 5, 5);
  lookInRow->Add(newLabel(this, "Look in:"));
  lookInRow->Add(lookInChoice);
  column->Add(spaced(lookInRow));

  startDate = newDatePicker(this);
  endDate = newDatePicker(this);
  column->Add(labelledLine(this, "Only look at files modified between dates:",
                           {newLabel(this, "Start"), startDate, newLabel(this, "End"), endDate}));

  minSizeText = new wxTextCtrl(this, minSizeId, wxString(), wxDefaultPosition, wxSize(90, -1), 0, wxDefaultValidator,
                               "text");
  maxSizeText = new wxTextCtrl(this, maxSizeId, wxString(), wxDefaultPosition, wxSize(90, -1), 0, wxDefaultValidator,
                               "text");
  column->Add(labelledLine(this, "Only look at files that have sizes (in KBytes) between:",
                           {newLabel(this, "Minimum"), minSizeText, newLabel(this, "Maximum"), maxSizeText}));

  auto* checks = new wxFlexGridSizer(4, 1, 10, 10);
  checksumsCheck = newCheckBox(this, "Calculate file &checksums", true);
  listInOutputCheck = newCheckBox(this, "List results in &Output Window", true);
  addToDiagramCheck = newCheckBox(this, "&Add matching folders to the diagram if not already shown", false);
  moreDetailsCheck = newCheckBox(this, "Show more &details in the progress window", false);
  for (wxCheckBox* box : {checksumsCheck, listInOutputCheck, addToDiagramCheck, moreDetailsCheck}) checks->Add(box);
  column->Add(spaced(checks));

  std::vector<wxButton*> buttons;
  column->Add(createButtonRow(this, {findId, cancelId}, {"Find", "Cancel"}, buttons), 0, wxALIGN_RIGHT);

  SetSizer(column);
  column->SetSizeHints(this);
  Fit();
  findWhatCombo->SetFocus();
  buttons[0]->SetDefault();
}

wxString FindDupFilesDialog::folderPath() const {
  DriveRecord* record = diagram != nullptr ? diagram->driveRecord() : nullptr;
  if (record == nullptr || record->store == nullptr) return wxString();
  // Held until the path is returned, since the call may also write the built path into the folder.
  std::lock_guard<std::recursive_mutex> lock(diagram->mutex());
  return cachedFullPath(folder, record->rootVertex, record->graph,
                        record->store->schema().propertyIndex[PropertySchema::vertexFullPath]);
}

wxString FindDupFilesDialog::getFindWhat() const { return findWhatCombo->GetValue(); }

// SetValue sends a text event, so the number runs through onMinSizeText as if typed: 1024 passes
// the rule and stays. Zero is written as "0", not as an empty field.
void FindDupFilesDialog::setMinSize(int kilobytes) {
  minSizeText->SetValue(kilobytes < 0 ? wxString() : wxString::Format("%i", kilobytes));
}

void FindDupFilesDialog::setMaxSize(int kilobytes) {
  maxSizeText->SetValue(kilobytes < 0 ? wxString() : wxString::Format("%i", kilobytes));
}

void FindDupFilesDialog::onMinSizeText(wxCommandEvent& event) { repairSizeField(minSizeText, event.GetString()); }

void FindDupFilesDialog::onMaxSizeText(wxCommandEvent& event) { repairSizeField(maxSizeText, event.GetString()); }

void FindDupFilesDialog::repairSizeField(wxTextCtrl* field, const wxString& text) {
  wxString repaired;
  // A valid text is left untouched, which also ends the nested call made by SetValue below. For
  // "12a" the repair is "12": the outer call beeps and sets it, the nested call finds it valid and
  // returns, so there is one beep.
  if (field == nullptr || FindAndSelectDialog::checkSizeText(text, repaired)) return;
  FindAndSelectDialog::beep();
  field->SetValue(repaired);  // runs the handler once more, with a valid text
  // Setting the value moves the caret to the start; further typing would otherwise land in front
  // of the number.
  field->SetInsertionPointEnd();
}

void FindDupFilesDialog::onFind(wxCommandEvent& event) {
  if (!getFindWhat().IsEmpty()) {
    // Skip passes the click on to the toolkit's own handling; returning without it counts the
    // click as handled and leaves the dialog open.
    event.Skip();
    return;
  }
  showMessageBox("Please enter the name of the files that you want to find.\n\nFind What field shall not be empty. "
                 "You can use wildcard characters '*' and '?'.",
                 title, wxOK | wxCENTRE, nullptr);
}

// Nothing is checked here, so the dialog can be left with Find what empty.
void FindDupFilesDialog::onCancel(wxCommandEvent& event) { event.Skip(); }
