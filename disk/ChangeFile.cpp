/*
 * Converts between change records and their text form, and does the same for the one-line
 * publication number. Reading goes line by line under a length limit, checks both numbers and only
 * then widens the path's bytes to characters. Writing first reduces each path to a form that fits
 * one byte per character, so the narrowing that follows loses nothing. The functions keep no state
 * between calls; a reader's position is that of its stream.
 */
#include "disk/ChangeFile.h"

#include <cerrno>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>

#include "disk/PathElements.h"

namespace {

constexpr std::size_t pathLimit = 4095;
constexpr std::size_t timeLimit = 99;
constexpr std::size_t flagLimit = 29;

enum class LineRead { line, end, tooLong };

// One line of bytes without its end (LF, one CR before it dropped).
LineRead readLine(std::istream& in, std::size_t limit, std::string& line) {
  line.clear();
  // Tells the end of the input from an empty line, which is returned as a line with no characters.
  if (in.peek() == std::char_traits<char>::eof()) return LineRead::end;
  for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
    line += static_cast<char>(c);
    // The extra one leaves room for a CR that is dropped later: with a limit of 29, 29 characters
    // and a CR make 30 and pass, and the 31st byte stops the read. This also bounds the memory
    // used for input without line ends.
    if (line.size() > limit + 1) return LineRead::tooLong;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() > limit ? LineRead::tooLong : LineRead::line;
}

// A decimal integer with an optional sign, blanks around it allowed.
bool parseInteger(const std::string& text, long long low, long long high, long long& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would fail a
  // good number.
  errno = 0;
  value = std::strtoll(start, &end, 10);
  if (end == start || errno == ERANGE || value < low || value > high) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Whatever follows the blanks must be the end of the text: "12 " passes and "12x" does not.
  return *end == '\0';
}

std::wstring latin1(const std::string& bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  // Going through unsigned char keeps byte 0xE9 as U+00E9. A signed char would be negative and
  // widen to a different character.
  for (const char byte : bytes) text += static_cast<wchar_t>(static_cast<unsigned char>(byte));
  return text;
}

// One byte per character, and no line end inside: a CR or LF in a name would cut its line.
bool storable(const std::wstring& text) {
  for (const wchar_t unit : text)
    if (static_cast<std::uint32_t>(unit) > 0xFF || unit == L'\n' || unit == L'\r') return false;
  return true;
}

std::string fault(std::size_t record, const char* what) {
  // Records are counted from 0 in the code and from 1 in the message.
  return "record " + std::to_string(record + 1) + ": " + what;
}

}  // namespace

std::wstring changeFileLeafName(wchar_t letter) { return std::wstring(L"disk_") + letter + L".txt"; }

std::wstring changeFileName(const std::wstring& folder, wchar_t letter) {
  return folder + L"\\" + changeFileLeafName(letter);
}

std::wstring publicationNumberLeafName(wchar_t letter) { return std::wstring(L"disk_") + letter + L".number"; }

std::string publicationNumberText(std::uint64_t number) { return std::to_string(number) + "\r\n"; }

std::optional<std::uint64_t> parsePublicationNumber(const std::string& text) {
  std::string digits = text;
  // At most one LF and then one CR are taken off, so a second line end fails the digit test.
  if (!digits.empty() && digits.back() == '\n') digits.pop_back();
  if (!digits.empty() && digits.back() == '\r') digits.pop_back();
  // Nineteen digits always fit in 64 unsigned bits, so stoull cannot overflow. The digit test also
  // refuses the signs and leading blanks that stoull would accept.
  if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(digits);
}

bool readChangeRecords(std::istream& in, std::vector<ChangeFileRecord>& out, std::string& error) {
  std::string path, time, flag;
  for (std::size_t record = 0;; ++record) {
    const LineRead first = readLine(in, pathLimit, path);
    if (first == LineRead::end) return true;
    if (first == LineRead::tooLong) return error = fault(record, "path line too long"), false;
    if (readLine(in, timeLimit, time) != LineRead::line || readLine(in, flagLimit, flag) != LineRead::line) {
      // A last path line that is empty is a blank line at the end, not a record.
      if (path.empty() && time.empty() && in.eof()) return true;
      return error = fault(record, "record incomplete or line too long"), false;
    }
    long long timeValue = 0, flagValue = 0;
    if (!parseInteger(time, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                      timeValue))
      return error = fault(record, "time is not a number"), false;
    if (!parseInteger(flag, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                      flagValue))
      return error = fault(record, "flag is not a number"), false;
    // Tested only after all three lines are read and checked, so that the next record starts at
    // its own path line.
    if (path.empty()) continue;
    out.push_back({latin1(path), static_cast<std::int64_t>(timeValue), static_cast<std::int32_t>(flagValue)});
  }
}

void writeChangeRecords(std::ostream& out, const std::vector<ChangeFileRecord>& records) {
  for (const ChangeFileRecord& original : records) {
    const ChangeFileRecord record = storableChangeRecord(original);
    // A reduced path holds at least a backslash, so only a record that came in with an empty path
    // is dropped here.
    if (record.path.empty()) continue;
    std::string bytes;
    for (const wchar_t unit : record.path) bytes += static_cast<char>(static_cast<unsigned char>(unit));
    out << bytes << "\r\n" << record.time << "\r\n" << (record.flag != 0 ? "1" : "0") << "\r\n";
  }
}

ChangeFileRecord storableChangeRecord(const ChangeFileRecord& record) {
  if (storable(record.path)) return record;
  const PathElements elements = splitPathElements(record.path);
  std::wstring path = storable(elements.drive) ? elements.drive : std::wstring();
  path += L'\\';
  bool first = true;
  for (const std::wstring& name : elements.names) {
    // Stops at the first name that cannot be stored, since skipping it would name a different
    // folder. With names Users, Ω and x the result is the drive followed by \Users; if the first
    // name fails, only the drive's root is left.
    if (!storable(name)) break;
    if (!first) path += L'\\';
    path += name;
    first = false;
  }
  // The flag is 1 whatever it was before, because the change lies somewhere below the folder now
  // named.
  return {path, record.time, 1};
}
