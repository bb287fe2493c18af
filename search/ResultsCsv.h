#pragma once
// The CSV files of the result tabs: UTF-8 without a byte-order mark, CR LF line ends, a field
// quoted (RFC 4180) only when it holds a comma, a quote or a line break, so a file of plain
// ASCII names is byte for byte the unquoted form.
#include <string>
#include <vector>

#include <wx/string.h>

class wxWindow;

// Asks for the target file with the save dialog (window name "filedlg", "CSV (Comma
// delimited) (*.csv)|*.csv", asking before overwriting); empty when the user cancels. Tests
// replace it.
extern wxString (*chooseCsvFile)(wxWindow* parent);

// One line with its CR LF, in UTF-8.
std::string csvLine(const std::vector<std::wstring>& fields);

// Writes the bytes to the file (any path form the platform layer takes), replacing it. False
// with the system's reason when it cannot be created or written.
bool writeCsvFile(const std::wstring& path, const std::string& bytes, std::wstring& reason);

// Asks for a file (chooseCsvFile) and writes the header and the rows to it. A cancelled dialog writes nothing; a
// file that cannot be written shows a box captioned "Save results" with the reason.
void saveCsvAs(wxWindow* parent, const std::vector<std::wstring>& header,
               const std::vector<std::vector<std::wstring>>& rows);
