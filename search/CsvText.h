#pragma once
// CSV files of the result tabs: UTF-8 without a byte-order mark, CR LF line ends, and a field
// that holds a comma, a quote or a line break quoted with its quotes doubled (RFC 4180), so
// a file of plain fields is byte for byte the unquoted form.
#include <string>
#include <vector>

class wxWindow;

// One record as a line, its line end included.
std::string csvLine(const std::vector<std::wstring>& fields);

// Writes the records to the file at the host path, replacing it. False when the file cannot
// be opened or written; a box captioned "Save results" over parent then gives the reason.
bool writeCsvFile(const std::string& hostPath, const std::vector<std::vector<std::wstring>>& records,
                  wxWindow* parent);
