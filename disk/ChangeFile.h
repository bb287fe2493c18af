#pragma once
// The change file: one file per drive letter ("disk_C.txt" in the service data folder), a
// sequence of three-line records and nothing else:
//   the changed folder's path ("C:\Users\Public\"; readers also take "\Users\Public"),
//   the time in seconds since 1970 as a decimal integer,
//   the subtree flag, "1" or "0".
// One byte per character (Latin-1), written as bytes; lines end with CR LF when written, and
// a reader takes CR LF or LF alone, the last line with or without its end. A path line holds
// at most 4095 characters, a time line 99, a flag line 29; a longer line is a format error.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct ChangeFileRecord {
  std::wstring path;
  std::int64_t time = 0;
  std::int32_t flag = 0;  // as read; the writer writes "1" for any non-zero flag
};

// The file of a letter: folder + "\disk_" + letter + ".txt".
std::wstring changeFileName(const std::wstring& folder, wchar_t letter);
// "disk_" + letter + ".txt".
std::wstring changeFileLeafName(wchar_t letter);

// The service's count of a drive's publications, in a file of its own beside the change file
// ("disk_C.number") under the same ownership: the number of the latest batch it published for
// the drive, one decimal line. Each publication counts one more; a GUI that finds the count more
// than one past the last batch it took knows another GUI took what lies between.
std::wstring publicationNumberLeafName(wchar_t letter);
// "17\r\n".
std::string publicationNumberText(std::uint64_t number);
// The number of such a file's text: decimal digits and nothing else but one line end (CR LF or
// LF); nullopt for anything else.
std::optional<std::uint64_t> parsePublicationNumber(const std::string& text);

// Appends the records read, up to the end of the input. False at a format error (an over-long
// line, a time or flag that is no decimal integer in range, a record cut short): the records
// before the fault are kept and error says what and where. Records with an empty path are
// skipped.
bool readChangeRecords(std::istream& in, std::vector<ChangeFileRecord>& out, std::string& error);

// Writes each record (its storable form) with CR LF line ends; records with an empty path are
// left out.
void writeChangeRecords(std::ostream& out, const std::vector<ChangeFileRecord>& records);

// A record whose path holds a character above U+00FF, a line feed or a carriage return becomes
// its deepest ancestor that can be stored, with the subtree flag; other records stay as they are.
ChangeFileRecord storableChangeRecord(const ChangeFileRecord& record);
