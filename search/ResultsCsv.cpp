/*
 * Turns rows of wide strings into CSV bytes in memory and writes them to a file the user picks.
 * saveCsvAs runs the steps in order: the dialog, csvLine for the header and each row, then
 * writeCsvFile, whose reason text ends up in the error box.
 */
#include "search/ResultsCsv.h"

#include <algorithm>

#include <wx/filedlg.h>

#include "framework/MessageBox.h"
#include "framework/TextConversion.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/drives/Paths.h"
#include "platform/files/Files.h"

namespace {

std::wstring lastErrorText() {
  // Read before anything else, because later calls may overwrite the thread's error code.
  const DWORD code = GetLastError();
  std::string message;
  if (!win32ErrorMessage(code, message)) return L"Error " + std::to_wstring(code);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return wxString::FromUTF8(message).ToStdWstring();
}

wxString askForCsvFile(wxWindow* parent) {
  wxFileDialog dialog(parent, wxString(), wxString(), wxString(), "CSV (Comma delimited) (*.csv)|*.csv",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

}  // namespace

wxString (*chooseCsvFile)(wxWindow* parent) = &askForCsvFile;

std::string csvLine(const std::vector<std::wstring>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) line += ',';
    const std::string field = wideToUtf8(fields[i]);
    // A field holding a,b"c comes out as "a,b""c", with inner quotes doubled; an empty field stays
    // empty and unquoted.
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (char c : field) line += c == '"' ? std::string("\"\"") : std::string(1, c);
    line += '"';
  }
  return line + "\r\n";
}

bool writeCsvFile(const std::wstring& path, const std::string& bytes, std::wstring& reason) {
  // CREATE_ALWAYS empties an existing file at once, so a write that fails later leaves a partial
  // file, not the old contents.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = lastErrorText();
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    DWORD written = 0;
    // Chunks of at most 1 MiB keep the length within a DWORD: 2,500,000 bytes go out as 1,048,576,
    // 1,048,576 and 402,848.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    // Writing zero bytes counts as failure, since the loop would otherwise never advance.
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written != 0;
    done += written;
  }
  // Taken before CloseHandle, which may change the error code; a close failure is reported only
  // when the writes succeeded, so the first reason is kept.
  if (!ok) reason = lastErrorText();
  if (!CloseHandle(file) && ok) {
    reason = lastErrorText();
    ok = false;
  }
  return ok;
}

void saveCsvAs(wxWindow* parent, const std::vector<std::wstring>& header,
               const std::vector<std::vector<std::wstring>>& rows) {
  const wxString chosen = chooseCsvFile(parent);
  if (chosen.empty()) return;
  std::string bytes = csvLine(header);
  for (const auto& row : rows) bytes += csvLine(row);
  const std::string hostPath = chosen.ToStdString(wxConvUTF8);
  std::wstring reason;
  if (!writeCsvFile(toWindowsPath(hostPath), bytes, reason)) showMessageBox(reason, "Save results", wxOK | wxICON_ERROR, parent);
}
