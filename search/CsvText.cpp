/*
 * Turns records into CSV text one line at a time and writes them out, gathering open, write and
 * close failures into one check at the end.
 */
#include "search/CsvText.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <wx/string.h>

#include "framework/MessageBox.h"
#include "framework/TextConversion.h"

std::string csvLine(const std::vector<std::wstring>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) line += ',';
    const std::string text = wideToUtf8(fields[i]);
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
      line += text;
      continue;
    }
    line += '"';
    // The field a"b,c becomes "a""b,c" with its outer quotes.
    for (char c : text) line += c == '"' ? std::string("\"\"") : std::string(1, c);
    line += '"';
  }
  return line + "\r\n";
}

bool writeCsvFile(const std::string& hostPath, const std::vector<std::vector<std::wstring>>& records,
                  wxWindow* parent) {
  // Cleared so that an older error isn't reported as the reason.
  errno = 0;
  std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
  for (const auto& record : records) {
    if (!file) break;
    file << csvLine(record);
  }
  // Closing flushes the buffer, so a late write failure still shows in the test below.
  file.close();
  if (file) return true;
  const int error = errno != 0 ? errno : EIO;
  showMessageBox(wxString::FromUTF8(hostPath) + "\n\n" + wxString::FromUTF8(std::strerror(error)), "Save results",
                 wxOK | wxICON_ERROR, parent);
  return false;
}
