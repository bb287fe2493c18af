#pragma once
// The files of the space's text and XML forms: opened at a host path, named in errors by
// the path the caller gave.
#include <fstream>
#include <functional>
#include <iosfwd>
#include <istream>
#include <memory>
#include <string>

namespace qk {

// Creates or truncates the file and lets `write` fill it through a stream that stores
// every "\n" as CR LF. Throws std::runtime_error "qk::Space error: Failed to open output
// file <shownPath> for writing" when it cannot be opened (an empty host path included)
// and "qk::Space error: Failed to write output file <shownPath>" when a write or the
// close fails. Exceptions of `write` pass on; the file is then incomplete.
void writeTextFile(const std::string& hostPath, const std::string& shownPath,
                   const std::function<void(std::ostream&)>& write);

// As writeTextFile, into a file the caller opened for writing and still owns (it syncs and
// closes it): the text is written and flushed, the descriptor left open.
void writeTextToDescriptor(int fd, const std::string& shownPath, const std::function<void(std::ostream&)>& write);

// A file open for reading (binary: readers drop the CR of CR LF themselves). It is opened
// without blocking and must be a regular file (a link is followed). A missing file throws
// std::runtime_error "qk::Space error: Failed to open input file <shownPath> for reading";
// anything else that cannot be opened throws the same text followed by why (": it is a FIFO",
// ": it is a folder", ": it is a device", ": its links make a loop", ": no permission to read
// it", or the system's text).
class InputFile {
 public:
  InputFile(const std::string& hostPath, const std::string& shownPath);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  std::istream& stream() { return stream_; }

 private:
  std::unique_ptr<std::streambuf> buffer_;
  std::istream stream_{nullptr};
};

}  // namespace qk
