#include "graph/SpaceFiles.h"

#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <ostream>
#include <stdexcept>

#include "graph/CrLfOutputBuffer.h"
#include "platform/RegularFiles.h"

namespace qk {

void writeTextFile(const std::string& hostPath, const std::string& shownPath,
                   const std::function<void(std::ostream&)>& write) {
  std::ofstream file;
  if (!hostPath.empty()) file.open(hostPath, std::ios::binary | std::ios::trunc);
  if (!file.is_open())
    throw std::runtime_error("qk::Space error: Failed to open output file " + shownPath + " for writing");
  bool written = false;
  {
    CrLfOutputBuffer lines(*file.rdbuf());
    std::ostream out(&lines);
    write(out);
    out.flush();
    written = !out.fail();
  }
  file.close();
  if (!written || file.fail())
    throw std::runtime_error("qk::Space error: Failed to write output file " + shownPath);
}

void writeTextToDescriptor(int fd, const std::string& shownPath, const std::function<void(std::ostream&)>& write) {
  // The buffer closes what it is given: a duplicate, so the caller's descriptor stays open.
  const int own = ::dup(fd);
  if (own < 0) throw std::runtime_error("qk::Space error: Failed to open output file " + shownPath + " for writing");
  __gnu_cxx::stdio_filebuf<char> file(own, std::ios::out | std::ios::binary, 1 << 16);
  bool written = false;
  {
    CrLfOutputBuffer lines(file);
    std::ostream out(&lines);
    write(out);
    out.flush();
    written = !out.fail();
  }
  written = file.close() != nullptr && written;
  if (!written) throw std::runtime_error("qk::Space error: Failed to write output file " + shownPath);
}

InputFile::InputFile(const std::string& hostPath, const std::string& shownPath) {
  RegularFileOpen outcome = RegularFileOpen::missing;
  const int fd = hostPath.empty() ? -1 : openRegularFile(hostPath, true, outcome);
  if (fd < 0) throw std::runtime_error("qk::Space error: Failed to open input file " + shownPath + " for reading");
  // The buffer owns the descriptor and closes it.
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary, 1 << 16);
  stream_.rdbuf(buffer_.get());
}

InputFile::~InputFile() = default;

}  // namespace qk
