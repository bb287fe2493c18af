/*
 * Puts text into a newly created file on the host file system and removes such files again. A
 * Windows-form name is built first, toHostPath turns it into the host path, and the POSIX calls
 * work on that path alone. Failures from either side are reduced to a Win32 error code and then to
 * readable text.
 */
#include "framework/LogDump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/drives/Paths.h"

namespace {

// Falls back to the bare number, such as "error 5", when the code has no message. Trim cuts white
// space at the end, so the text can be embedded in a sentence.
wxString errorText(DWORD code) {
  std::string message;
  if (!win32ErrorMessage(code, message)) return wxString::Format("error %u", code);
  wxString text = wxString::FromUTF8(message);
  text.Trim();
  return text;
}

// A write may take fewer bytes than asked, so the pointer and the remaining size advance by what
// was taken. EINTR means that a signal came first, and the same bytes are tried again. On false,
// errno still holds the cause.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool writeLogDump(const wxString& folder, const wxString& text, long long seconds, wxString& fileName,
                  wxString& error) {
  const wxString base = folder + "\\qel_" + wxString::Format("%lld", seconds);
  FileDescriptor fd;
  std::string host;
  // Each turn tries one name: with seconds 5 these are qel_5.log, qel_5_1.log, qel_5_2.log. The
  // name is stored in fileName before the attempt, so the caller can name the file even after a
  // failure.
  for (int n = 0; !fd; ++n) {
    fileName = n == 0 ? base + ".log" : base + wxString::Format("_%d.log", n);
    if (!toHostPath(fileName.ToStdWstring(), host)) {
      error = errorText(GetLastError());
      return false;
    }
    fd.reset(::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Only a name that is taken leads to another turn. Any other error ends the search, as does a
    // name still taken at n = 10000, so the loop is bounded.
    if (!fd && (errno != EEXIST || n >= 10000)) {
      error = errorText(win32ErrorFromErrno(errno, true));
      return false;
    }
  }
  const wxScopedCharBuffer bytes = text.utf8_str();
  bool ok = writeAll(fd.get(), bytes.data(), bytes.length());
  // Saved before close and unlink, both of which can overwrite errno.
  int err = errno;
  // close stands first in the condition so that it runs even after a failed write. Its result
  // counts because some file systems report a write error only at close.
  ok = fd.close() == 0 && ok;
  if (ok) return true;
  error = errorText(win32ErrorFromErrno(err != 0 ? err : EIO));
  ::unlink(host.c_str());
  return false;
}

void deleteLogDump(const wxString& fileName) {
  std::string host;
  if (toHostPath(fileName.ToStdWstring(), host)) ::unlink(host.c_str());
}
