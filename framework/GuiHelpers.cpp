/*
 * Wraps message boxes, shell calls and time conversions for the windows. Both delete questions go
 * through confirmDelete, which builds the wording from the count and the target. shellOpen opens
 * the path, looks the result up in shellErrorText and shows a box only when a text exists. The two
 * time functions run in opposite directions through the same steps, a local file time and separate
 * calendar fields.
 */
#include "framework/GuiHelpers.h"

#include <cstdio>

#include "framework/MessageBox.h"
#include "framework/SizeText.h"
#include "platform/base/LastError.h"
#include "platform/files/FileTime.h"
#include "platform/shell/Shell.h"

namespace {

// A count below 2, including 0, gets the singular wording. For 3 folders and no recycle bin the
// question is "Are you sure you want to permanently delete these 3 folders?".
int confirmDelete(size_t count, bool toRecycleBin, wxWindow* parent, const wxString& one,
                  const wxString& many, const wxString& object, const wxString& objects) {
  const wxString caption = count < 2 ? one : many;
  const wxString what = count < 2 ? object : wxString::Format("these %zu ", count) + objects;
  const wxString text = wxString("Are you sure you want to ") + (toRecycleBin ? "move " : "permanently delete ") +
                        what + (toRecycleBin ? " to Recycle Bin?" : "?");
  // Enter never deletes for good: No is the default before a permanent delete.
  return showMessageBox(text, caption, wxYES_NO | wxCENTRE | wxICON_QUESTION | (toRecycleBin ? 0 : wxNO_DEFAULT),
                        parent);
}

// Null means there is no text for the result, which includes the values above 32 that ShellExecute
// returns on success.
const char* shellErrorText(int result) {
  switch (result) {
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .exe file is invalid (non-Microsoft Win32 .exe or error in .exe image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The file name association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30:
      return "The Dynamic Data Exchange (DDE) transaction could not be completed because other DDE "
             "transactions were being processed.";
    case 31:
      return "There is no application associated with the given file name extension. This error will also "
             "be returned if you attempt to print a file that is not printable.";
    case 32: return "The specified DLL was not found.";
    default: return nullptr;
  }
}

}  // namespace

void fileTimeToDateTime(const FILETIME& fileTime, wxDateTime& dateTime) {
  FILETIME local;
  SYSTEMTIME st;
  // The shift to local time comes before the split into fields, so the day and month are already
  // the local ones.
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st)) {
    dateTime = wxDateTime::Now();
    return;
  }
  // wMonth counts from 1 but wxDateTime::Month from 0: December is 12 in st and 11 here.
  dateTime.Set(st.wDay, static_cast<wxDateTime::Month>(st.wMonth - 1), st.wYear, st.wHour, st.wMinute,
               st.wSecond, st.wMilliseconds);
}

void dateTimeToFileTime(const wxDateTime& dateTime, FILETIME& fileTime) {
  const wxDateTime::Tm tm = dateTime.GetTm();
  // The day of the week stays 0, as SystemTimeToFileTime ignores it.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm.year);
  st.wMonth = static_cast<WORD>(tm.mon + 1);
  st.wDay = static_cast<WORD>(tm.mday);
  st.wHour = static_cast<WORD>(tm.hour);
  st.wMinute = static_cast<WORD>(tm.min);
  st.wSecond = static_cast<WORD>(tm.sec);
  st.wMilliseconds = static_cast<WORD>(tm.msec);
  FILETIME local;
  if (!dateTime.IsValid() || !SystemTimeToFileTime(&st, &local)) return;
  LocalFileTimeToFileTime(&local, &fileTime);
}

int shellOpen(wxWindow* parent, const wxString& path) {
  const std::wstring file = path.ToStdWstring();
  int result = shellExecuteResult(ShellExecuteW(parent, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // The second result replaces the first, so the box below speaks of the "runas" attempt and not
  // of the first refusal.
  if (result == SE_ERR_ACCESSDENIED) {
    result = shellExecuteResult(ShellExecuteW(parent, L"runas", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  }
  if (const char* text = shellErrorText(result)) showMessageBox(text, "Error", wxOK | wxICON_ERROR, parent);
  return result;
}

wxString formatSize(ULONGLONG bytes, int precision) { return wxString(formatSizeText(bytes, precision)); }

void showLastError(const wxString& caption) {
  // Read before anything else, since later calls can overwrite the thread's last error.
  const DWORD code = GetLastError();
  std::string message;
  wxString text = win32ErrorMessage(code, message) ? wxString::FromUTF8(message)
                                                   : wxString::Format("Error %u", code);
  showMessageBox(text, caption, wxOK | wxICON_ERROR, nullptr);
}

int confirmDeleteFolders(size_t count, bool toRecycleBin, wxWindow* parent) {
  return confirmDelete(count, toRecycleBin, parent, "Delete Folder", "Delete Multiple Folders", "this folder",
                       "folders");
}

int confirmDeleteItems(size_t count, bool toRecycleBin, wxWindow* parent) {
  return confirmDelete(count, toRecycleBin, parent, "Delete File or Folder", "Delete Multiple Files or Folders",
                       "this file/folder", "files/folders");
}

bool confirmUnhide(const wxString& caption, wxWindow* parent) {
  // An answer other than Yes counts as a refusal.
  return showMessageBox("Folder is hidden. Do you want to unhide it?", caption, wxYES_NO, parent) == wxYES;
}

wxSizer* createButtonRow(wxWindow* parent, const std::vector<int>& ids, const std::vector<wxString>& labels,
                         std::vector<wxButton*>& buttons) {
  // A spacer of 5 plus a column gap of 5 puts 10 pixels at each side of the inner row.
  auto* outer = new wxFlexGridSizer(1, 3, 0, 5);
  auto* inner = new wxFlexGridSizer(1, static_cast<int>(ids.size()), 0, 5);
  for (size_t i = 0; i < ids.size(); ++i) {
    // Missing labels become empty, for which wxButton uses the stock label if the id is a stock
    // one; surplus labels are ignored.
    const wxString label = i < labels.size() ? labels[i] : wxString();
    auto* button = new wxButton(parent, ids[i], label, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    inner->Add(button);
    // The list is not cleared first, so with 2 buttons already in it the first new one is at index
    // 2.
    buttons.push_back(button);
  }
  outer->AddSpacer(5);
  outer->Add(inner);
  outer->AddSpacer(5);
  return outer;
}
