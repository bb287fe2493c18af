/*
 * A modal form that collects the pattern, place, subject, dates and sizes of a folder search and
 * checks them while the user types. The constructor builds the controls and lays them out; Find is
 * let through only when a pattern is present. Each change of a size field goes through
 * repairSizeField(), which asks checkSizeText() for a verdict and writes back a corrected text if
 * needed. That write raises the same text event again, so a corrected text must itself pass the
 * check.
 */
#include "search/FindAndSelectDialog.h"

#include <cstdint>
#include <mutex>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "diagram/DiskGraphView.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/DialogControls.h"
#include "framework/GuiHelpers.h"
#include "framework/MessageBox.h"
#include "graph/Subgraph.h"
#include "search/FullPathCache.h"

namespace {

const wxString caption = "Find & Select Folders";
constexpr int fieldWidth = 350;
constexpr int sizeFieldWidth = 90;

// A label and a control in one row.
wxSizer* row(wxWindow* parent, const wxString& text, wxWindow* control, wxWindow* extra = nullptr) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  auto* name = newLabel(parent, text);
  // The common minimum width makes the controls of successive rows start at the same position.
  name->SetMinSize(wxSize(70, -1));
  sizer->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  sizer->Add(control, 0, wxALIGN_CENTER_VERTICAL);
  if (extra != nullptr) sizer->Add(extra, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
  return sizer;
}

// A block: its heading, then two labelled controls side by side.
wxSizer* block(wxWindow* parent, const wxString& heading, const wxString& first, wxWindow* firstControl,
               const wxString& second, wxWindow* secondControl) {
  auto* line = new wxBoxSizer(wxHORIZONTAL);
  line->Add(newLabel(parent, first), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  line->Add(firstControl, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 15);
  line->Add(newLabel(parent, second), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  line->Add(secondControl, 0, wxALIGN_CENTER_VERTICAL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(newLabel(parent, heading), 0, wxBOTTOM, 4);
  sizer->Add(line);
  return sizer;
}

}  // namespace

// Called through a pointer, so the sound can be replaced without touching the code that repairs
// the fields.
void (*FindAndSelectDialog::beep)() = &wxBell;

// The handler for wxID_OK runs before the dialog's own one, which is how onFind() can keep the
// dialog open. The two size handlers are bound by control id, so the fields must be created with
// these ids.
wxBEGIN_EVENT_TABLE(FindAndSelectDialog, wxDialog)
  EVT_BUTTON(wxID_OK, FindAndSelectDialog::onFind)
  EVT_TEXT(FindAndSelectDialog::minSizeId, FindAndSelectDialog::onMinSizeText)
  EVT_TEXT(FindAndSelectDialog::maxSizeId, FindAndSelectDialog::onMaxSizeText)
wxEND_EVENT_TABLE()

FindAndSelectDialog::FindAndSelectDialog(wxWindow* parent, DiskGraphView* diagram, qk::Vertex* folder,
                                         const std::vector<wxString>& history)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialogBox"),
      diagram(diagram),
      folder(folder) {
  wxArrayString entries;
  for (const wxString& text : history) entries.Add(text);
  // Without any history the list still gets one entry, an empty one.
  if (entries.empty()) entries.Add(wxString());
  findWhat = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(fieldWidth, -1), entries, 0,
                            wxDefaultValidator, "comboBox");
  useRegEx = newCheckBox(this, "Use &Regular Expressions", false);
  wxArrayString places;
  places.Add("All folders on the current disk");
  places.Add("Folders shown in the current diagram");
  // The third place exists only when a folder was passed, and folderPath() already needs the
  // diagram and folder members set in the initializer list.
  if (folder != nullptr) places.Add(folderPath());
  lookIn = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(fieldWidth, -1), places, 0, wxDefaultValidator,
                        "choice");
  // Index 2 is the folder's own entry and is valid only if it was added above; otherwise the whole
  // disk, index 0, is preselected.
  lookIn->SetSelection(folder != nullptr ? 2 : 0);
  wxArrayString subjects;
  subjects.Add("Matching folders");
  subjects.Add("Folders containing matching files");
  subjects.Add("Matching folders and folders containing matching files");
  lookAt = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(fieldWidth, -1), subjects, 0, wxDefaultValidator,
                        "choice");
  lookAt->SetSelection(0);
  startDate = newDatePicker(this);
  endDate = newDatePicker(this);
  minSize = new wxTextCtrl(this, minSizeId, wxString(), wxDefaultPosition, wxSize(sizeFieldWidth, -1), 0,
                           wxDefaultValidator, "text");
  maxSize = new wxTextCtrl(this, maxSizeId, wxString(), wxDefaultPosition, wxSize(sizeFieldWidth, -1), 0,
                           wxDefaultValidator, "text");
  listResults = newCheckBox(this, "List results in &Output Window", true);
  addToDiagram = newCheckBox(this, "&Add matching folders to the diagram if not already shown", false);
  showMoreDetails = newCheckBox(this, "Show more &details in the progress window", false);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row(this, "Find what:", findWhat, useRegEx), 0, wxALL, 5);
  column->Add(row(this, "Look in:", lookIn), 0, wxALL, 5);
  column->Add(row(this, "Look at:", lookAt), 0, wxALL, 5);
  column->Add(block(this, "Only look at files/folders modified between dates:", "Start", startDate, "End", endDate),
              0, wxALL, 5);
  column->Add(block(this, "Only look at files/folders that have sizes (in KBytes) between:", "Minimum", minSize,
                    "Maximum", maxSize),
              0, wxALL, 5);
  for (wxCheckBox* box : {listResults, addToDiagram, showMoreDetails}) column->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 5);
  std::vector<wxButton*> buttons;
  column->Add(createButtonRow(this, {wxID_OK, wxID_CANCEL}, {"Find", "Cancel"}, buttons), 0,
              wxALIGN_RIGHT | wxALL, 10);
  // The buttons come back in the order of the ids passed above, so the front one is Find and Enter
  // triggers it.
  buttons.front()->SetDefault();
  SetSizerAndFit(column);
  findWhat->SetFocus();
}

// Returns an empty text when the diagram has no drive or store to read from. The path is looked up
// in the diagram's subgraph under the diagram's mutex, which is recursive, so a caller on the same
// thread may already hold it.
wxString FindAndSelectDialog::folderPath() {
  if (diagram == nullptr || diagram->driveRecord() == nullptr || diagram->driveRecord()->store == nullptr)
    return wxString();
  DriveRecord* record = diagram->driveRecord();
  std::lock_guard<std::recursive_mutex> lock(diagram->mutex());
  return cachedFullPath(folder, record->rootVertex, diagram->subgraph(),
                        record->store->schema().propertyIndex[PropertySchema::vertexFullPath]);
}

// A negative size means no bound and empties the field, while 0 is shown as "0". SetValue() sends
// a text event, so the value also passes through onMinSizeText().
void FindAndSelectDialog::setMinSize(int kilobytes) {
  minSize->SetValue(kilobytes < 0 ? wxString() : wxString::Format("%i", kilobytes));
}

void FindAndSelectDialog::setMaxSize(int kilobytes) {
  maxSize->SetValue(kilobytes < 0 ? wxString() : wxString::Format("%i", kilobytes));
}

wxString FindAndSelectDialog::getFindWhat() const { return findWhat->GetValue(); }

void FindAndSelectDialog::onFind(wxCommandEvent& event) {
  // Only a completely empty pattern is refused; a single blank passes.
  if (!getFindWhat().empty()) {
    // Skipping hands the event on to the dialog's default handling, which closes it with wxID_OK.
    // Without the skip the dialog stays open after the message.
    event.Skip();
    return;
  }
  showMessageBox(
      "Please enter the name of the file or folder you want to find.\n\nFind What field shall not be empty. You can "
      "use wildcard characters '*' and '?'.",
      caption, wxOK | wxCENTRE, nullptr);
}

void FindAndSelectDialog::onMinSizeText(wxCommandEvent& event) { repairSizeField(minSize, event.GetString()); }

void FindAndSelectDialog::onMaxSizeText(wxCommandEvent& event) { repairSizeField(maxSize, event.GetString()); }

void FindAndSelectDialog::repairSizeField(wxTextCtrl* field, const wxString& text) {
  wxString repaired;
  // The check runs first, so a valid text is left alone and the insertion point does not jump
  // while the user types.
  if (field == nullptr || checkSizeText(text, repaired)) return;
  beep();
  field->SetValue(repaired);  // runs this handler once more, with a valid text
  // SetValue() moves the insertion point, so it is put back behind the text for typing to continue
  // there.
  field->SetInsertionPointEnd();
}

// Reads blanks, an optional sign and decimal digits, and returns true if that is the whole text.
// Otherwise repaired receives the number read so far, or stays empty if there is none. "12a" gives
// "12", "abc" gives an empty text, and so does "4294967296", which is one above the 32-bit limit.
bool FindAndSelectDialog::checkSizeText(const wxString& text, wxString& repaired) {
  repaired.clear();
  if (text.empty()) return true;
  std::size_t at = 0;
  while (at < text.length() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  // The sign is consumed before the start of the digits is noted, so a lone "-" counts as having
  // no number and is cleared.
  if (at < text.length() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t digits = at;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; at < text.length() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Adding stops once the value exceeds 32 bits. Until then it is at most 4294967295, and ten
    // times that plus 9 fits easily in 64 bits, so the sum itself cannot wrap.
    if (!overflow) value = value * 10 + static_cast<std::uint64_t>(text[at].GetValue() - '0');
    overflow = overflow || value > 0xFFFFFFFFull;
  }
  if (at == digits || overflow) return false;  // no number, or one the conversion cannot hold
  // Leading blanks and a sign stay as typed: " 12" and "-5" are both accepted unchanged.
  if (at == text.length()) return true;
  // Reached only when something follows the digits. A negative number wraps to its unsigned 32-bit
  // value: "-5x" becomes "4294967291". The result has no sign and fits in 32 bits, so the second
  // check accepts it.
  const std::uint32_t read = negative ? static_cast<std::uint32_t>(0 - value) : static_cast<std::uint32_t>(value);
  repaired = wxString::Format("%lu", static_cast<unsigned long>(read));
  return false;
}
