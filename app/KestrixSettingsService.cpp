// The settings dialog's Ignore List and Service pages, and its write into the shared block.
#include <wx/panel.h>
#include <wx/propgrid/manager.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/KestrixSettingsDialog.h"
#include "app/SettingsPageGrid.h"
#include "disk/ServiceFolder.h"
#include "disk/Settings.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "framework/LogPosting.h"
#include "platform/base/LastError.h"

// Mutable and read at each use by dialogWait, so a new value applies from the next wait on the
// shared block.
std::chrono::milliseconds KestrixSettingsDialog::lockWait{5000};
std::string KestrixSettingsDialog::blockName = "Brelvox.QEL";

namespace {

// The pieces are joined with nothing between them, so each one carries its own spaces, tabs and
// line breaks.
const char* const kIgnoreListHelp[] = {"List of names to ignore when scanning ",
                                       "disk folders.\n\n",
                                       "One name per line. Wildcard characters\n",
                                       "'*' and '?' are supported, where '*' represents ",
                                       "any number of characters and '?' ",
                                       "represents any single character.\n\n",
                                       "Examples:\n",
                                       "$*\tmatches any name beginning\n",
                                       "\twith '$'\n\n",
                                       "{*}\tmatches any name beginning\n",
                                       "\twith '{' and ending with '}'\n\n",
                                       "a??",
                                       "\tmatches any three-letter name\n",
                                       "\tbeggining with 'a'\n"};

// Turns the duration into a deadline counted from this call: with 5,000 ms, a wait begun at second
// 20 gives up at second 25. Call it afresh for each access to the block, since a stored result
// would already have used up part of its time.
BlockLockWait dialogWait() {
  return BlockLockWait::until(std::chrono::steady_clock::now() + KestrixSettingsDialog::lockWait);
}

// The row is disabled after it is appended, so the user can read the value but not edit it.
wxPGProperty* addDisabledText(wxPropertyGridPage* page, const char* label, const char* name, const wxString& value,
                              const char* help) {
  wxPGProperty* property = page->Append(new wxStringProperty(label, name, value));
  page->SetPropertyHelpString(property, help);
  property->Enable(false);
  return property;
}

}  // namespace

void KestrixSettingsDialog::buildIgnoreListPage() {
  ignoreListPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                               "panel");
  ignoreListPage->SetBackgroundColour(*wxWHITE);
  // Filled from the record's list; readIgnoreList later compares the control's text with that same
  // string to tell whether the user edited it.
  ignoreListText = new wxTextCtrl(ignoreListPage, wxID_ANY, settings_.scan.IgnoreList, wxDefaultPosition,
                                  wxSize(210, 370), wxTE_MULTILINE, wxDefaultValidator, "text");
  wxString help;
  for (const char* part : kIgnoreListHelp) help += part;
  auto* helpText = new wxStaticText(ignoreListPage, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
  helpText->SetForegroundColour(wxColour(80, 80, 80));
  helpText->SetBackgroundColour(*wxWHITE);
  wxFont font = helpText->GetFont();
  font.SetPixelSize(wxSize(0, 12));
  helpText->SetFont(font);
  helpText->SetLabel(help);  // measured in the small font
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(1);
  row->Add(ignoreListText);
  row->AddSpacer(10);
  row->Add(helpText, 0, wxEXPAND);
  row->AddSpacer(3);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(2);
  // Proportion 1 gives the row the height left between the two spacers; inside it the help text
  // expands to the full height, while the text control is added without stretching.
  column->Add(row, 1);
  column->AddSpacer(1);
  ignoreListPage->SetSizer(column);
}

// A block that did not open outranks a failed query, so only the first of the two errors is shown.
// With the block open, the query failed and the running flag set, the text is "Unknown - " plus
// the system's error, not "Running".
wxString KestrixSettingsDialog::serviceStatusText(const ServiceFacts& facts) {
  wxString text;
  if (!facts.blockOpened) {
    text = "Not running - " + wxString(facts.blockError);
  } else if (!facts.configQueried) {
    text = "Unknown - " + wxString(systemErrorText(facts.queryError));
  }
  // All three facts are needed here, and when they hold neither branch above has set a text, so
  // "Running" cannot replace an error. An open block and a good query without the flag leave the
  // text empty and end as "Not running".
  if (facts.blockOpened && facts.configQueried && facts.serviceRunning) {
    text = "Running";
  } else if (text.empty()) {
    text = "Not running";
  }
  return text;
}

// Combines three sources: whether the shared block opens, what the service manager answers, and
// the status read from the block under its lock. Each can fail by itself, and the rows that depend
// on it are then left out, while "Status" is present in every case.
void KestrixSettingsDialog::buildServicePage() {
  servicePage = new SettingsPageGrid(notebook, wxSize(450, 370),
                                     wxBORDER_NONE | wxPG_DESCRIPTION | wxPG_TOOLTIPS | wxPG_BOLD_MODIFIED);
  wxPropertyGridPage* page = servicePage->AddPage("Service");
  page->SetPropertyHelpString(page->Append(new wxPropertyCategory("Service Info")), "Service information");

  ServiceFacts facts;
  SharedMemory memory(blockName);
  facts.blockOpened = memory.open(facts.blockError);
  std::uint32_t startType = 0, errorControl = 0;
  std::wstring path, name, account, group, dependencies, description;
  facts.configQueried = queryServiceConfig(startType, errorControl, path, name, account, group, dependencies, description);
  // Read straight after the failed query, before another system call can replace the thread's last
  // error.
  if (!facts.configQueried) facts.queryError = GetLastError();
  ServiceStatus status;
  if (facts.blockOpened) {
    status = readServiceStatus(memory, dialogWait());
    if (!status.held) logBrownLine("Settings: the service's shared block stayed locked; its parameters are not shown");
    facts.serviceRunning = status.serviceRunning;
  }

  addDisabledText(page, "Status", "Status", serviceStatusText(facts),
                  "Service status information (requires administrator privileges)");
  // These strings are filled by the query, so the rows exist only when it succeeded.
  if (facts.configQueried) {
    addDisabledText(page, "Name", "Name", name, "Name of the service");
    addDisabledText(page, "Account", "Account", account, "Windows service account type");
    addDisabledText(page, "Location", "Location", path, "Service executable file location");
  }
  // The parameters come from the running service's block, so a closed block, a lock not taken or a
  // stopped service leaves the page without "Polling Frequency"; pollingValue then returns
  // nothing.
  if (facts.blockOpened && status.held && status.serviceRunning) {
    // Every account may write the block: a period it may not hold is not shown as the service's.
    int polling = status.pollingFrequency;
    const std::wstring fault = pollingPeriodFault(polling);
    if (!fault.empty()) {
      // The substitute becomes the property's value, so OK writes 10 back unless the user enters
      // another period.
      polling = 10;
      logBrownLine("Settings: polling period in the shared block refused: " + wxString(fault) + "; the page shows 10 s");
    }
    page->SetPropertyHelpString(page->Append(new wxPropertyCategory("Parameters")), "Runtime parameters");
    // pollingValue finds this property by its label, not by its name "PollingFrequency"; changing
    // the label here alone would make that lookup fail.
    page->SetPropertyHelpString(page->Append(new wxIntProperty("Polling Frequency", "PollingFrequency", polling)),
                                "Polling frequency in seconds");
  }
  applyGridColours(servicePage);
}

// Does nothing when the page was not built. The mark is set here and not cleared when a later text
// is unchanged, so writeServiceSettings goes on sending the list.
void KestrixSettingsDialog::readIgnoreList() {
  if (ignoreListText == nullptr) return;
  const std::wstring text = ignoreListText->GetValue().ToStdWstring();
  if (text == settings_.scan.IgnoreList) return;
  settings_.scan.IgnoreList = text;
  settings_.scan.ignoreListChanged = true;
}

std::optional<long long> KestrixSettingsDialog::pollingValue() const {
  wxPGProperty* property = servicePage != nullptr ? servicePage->GetPropertyByLabel("Polling Frequency") : nullptr;
  if (property == nullptr) return std::nullopt;
  // The grid keeps a number past the range of long as a long long.
  const wxVariant value = property->GetValue();
  // The variant's type has to be tested first, because a long long is held under another type than
  // the one GetLong reads.
  if (value.GetType() == "longlong") return value.GetLongLong().GetValue();
  // An emptied cell has a null value and counts as 0.
  return value.IsNull() ? 0 : value.GetLong();
}

// The list is checked first, so when both values are bad the message is about the Ignore List
// page. A missing period is not checked: no value and a valid list give ServicePage::none, while
// 700 with the same list gives ServicePage::service.
KestrixSettingsDialog::ServiceValuesProblem KestrixSettingsDialog::serviceValuesProblem(std::optional<long long> polling,
                                                                                        const std::wstring& ignoreList) {
  const std::wstring listFault = ignoreListFault(ignoreList);
  if (!listFault.empty()) {
    return {ServicePage::ignoreList, "The ignore list cannot be used: " + wxString(listFault) +
                                         ".\n\nEach line holds at most 255 characters, the list at most 1,023, "
                                         "and no control character but the line break."};
  }
  // Keeps the cast below from losing digits. With a 32-bit long, 4,294,967,306 would shrink to 10
  // and pass the check.
  static_assert(sizeof(long) == sizeof(long long), "the period's rule takes the grid's whole number");
  const std::wstring pollingFault = polling ? pollingPeriodFault(static_cast<long>(*polling)) : std::wstring();
  if (!pollingFault.empty()) return {ServicePage::service, "Polling Frequency cannot be used: " + wxString(pollingFault) + "."};
  return {};
}

// Relies on serviceValuesProblem having accepted the values, because the period is narrowed to 16
// bits on the way out: 65,546 would arrive as 10, while 0 to 600 pass unchanged. The leading ::
// picks the free function of the same name that does the writing.
void KestrixSettingsDialog::writeServiceSettings() {
  // Without the property on the page, the period written is 10, the same figure the page shows in
  // place of a refused one.
  const long polling = static_cast<long>(pollingValue().value_or(10));
  SharedMemory memory(blockName);
  std::wstring error;
  if (!memory.open(error)) return;
  // Null stands for an unchanged list, which is then not written. Otherwise this points into the
  // record itself, so the string must stay in place until the call returns.
  const std::wstring* list = settings_.scan.ignoreListChanged ? &settings_.scan.IgnoreList : nullptr;
  // The verbose flag stays as the service set it.
  if (!::writeServiceSettings(memory, static_cast<std::int16_t>(static_cast<std::uint16_t>(polling)), std::nullopt,
                              list, dialogWait())) {
    logBrownLine("Settings: the service's shared block stayed locked; the service's settings were not written");
  }
}
