/*
 * Opens the files behind the text and XML forms and turns failures into exceptions that carry the
 * shown path. Both writers run the caller's function on a stream over a CrLfOutputBuffer, flush
 * it, note whether it failed, and close the file before they judge the result. Reading goes
 * through InputFile, which keeps the descriptor's buffer and the stream over it together.
 */
#include "graph/SpaceFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "graph/CrLfOutputBuffer.h"
#include "platform/base/RegularFiles.h"

namespace qk {

void writeTextFile(const std::string& hostPath, const std::string& shownPath,
                   const std::function<void(std::ostream&)>& write) {
  std::ofstream file;
  // An empty path skips the open, so the file stays closed and the check below throws.
  if (!hostPath.empty()) file.open(hostPath, std::ios::binary | std::ios::trunc);
  if (!file.is_open())
    throw std::runtime_error("qk::Space error: Failed to open output file " + shownPath + " for writing");
  bool written = false;
  {
    // The line buffer writes straight into the file's buffer, so a failed write shows in the state
    // of out, not of file. The block ends its life before the file is closed.
    CrLfOutputBuffer lines(*file.rdbuf());
    std::ostream out(&lines);
    write(out);
    out.flush();
    written = !out.fail();
  }
  file.close();
  // Two separate faults: written covers the writes and the flush, file.fail() covers the close.
  if (!written || file.fail())
    throw std::runtime_error("qk::Space error: Failed to write output file " + shownPath);
}

void writeTextToDescriptor(int fd, const std::string& shownPath, const std::function<void(std::ostream&)>& write) {
  // The buffer closes what it is given: a duplicate, so the caller's descriptor stays open.
  const int own = ::dup(fd);
  if (own < 0) throw std::runtime_error("qk::Space error: Failed to open output file " + shownPath + " for writing");
  // From here the buffer owns the duplicate and closes it on destruction too, so an exception from
  // write leaks nothing.
  __gnu_cxx::stdio_filebuf<char> file(own, std::ios::out | std::ios::binary, 1 << 16);
  bool written = false;
  {
    CrLfOutputBuffer lines(file);
    std::ostream out(&lines);
    write(out);
    out.flush();
    written = !out.fail();
  }
  // The close comes first in the condition, so it runs even when writing has already failed.
  written = file.close() != nullptr && written;
  if (!written) throw std::runtime_error("qk::Space error: Failed to write output file " + shownPath);
}

namespace {

// Why a file that is there could not be opened for reading, as ": <why>"; empty for a
// missing file. error: errno after the open.
std::string whyNotOpened(const std::string& hostPath, RegularFileOpen outcome, int error) {
  if (outcome == RegularFileOpen::missing) return std::string();
  if (outcome == RegularFileOpen::notRegular) {
    struct stat info {};
    // stat follows links, so the answer describes the link's target. If it fails, the general text
    // below is used.
    if (::stat(hostPath.c_str(), &info) == 0) {
      if (S_ISFIFO(info.st_mode)) return ": it is a FIFO";
      if (S_ISDIR(info.st_mode)) return ": it is a folder";
      if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return ": it is a device";
      if (S_ISSOCK(info.st_mode)) return ": it is a socket";
    }
    return ": it is not a regular file";
  }
  switch (error) {
    case ELOOP:
      return ": its links make a loop";
    case EACCES:
    case EPERM:
      return ": no permission to read it";
    default:
      return std::string(": ") + std::strerror(error);
  }
}

}  // namespace

InputFile::InputFile(const std::string& hostPath, const std::string& shownPath) {
  RegularFileOpen outcome = RegularFileOpen::missing;
  // An empty path leaves the outcome at missing, so the message gets no reason.
  const int fd = hostPath.empty() ? -1 : openRegularFile(hostPath, true, outcome);
  if (fd < 0)
    throw std::runtime_error("qk::Space error: Failed to open input file " + shownPath + " for reading" +
                             whyNotOpened(hostPath, outcome, errno));
  // The buffer owns the descriptor and closes it.
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary, 1 << 16);
  // The stream was built without a buffer and is therefore in a failed state; setting the buffer
  // also clears that state.
  stream_.rdbuf(buffer_.get());
}

InputFile::~InputFile() = default;

}  // namespace qk
