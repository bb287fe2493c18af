#pragma once
// qk::SpaceFormatError: a malformed space file. A std::runtime_error whose text is the
// reader's own message followed by where it met the fault: "Failed to read vertex Id
// (line 12)", or "(line 12, end of file)" when the data stopped short.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qk {

class SpaceFormatError : public std::runtime_error {
 public:
  SpaceFormatError(const std::string& reason, std::uint64_t line, bool endOfFile)
      : std::runtime_error(reason + " (line " + std::to_string(line) + (endOfFile ? ", end of file)" : ")")),
        reason_(reason),
        line_(line),
        endOfFile_(endOfFile) {}

  // The reader's message without the line.
  const std::string& reason() const { return reason_; }
  // The line (from 1) on which the fault was met.
  std::uint64_t line() const { return line_; }
  // True when the input ended before the record was complete.
  bool endOfFile() const { return endOfFile_; }

 private:
  std::string reason_;
  std::uint64_t line_;
  bool endOfFile_;
};

}  // namespace qk
