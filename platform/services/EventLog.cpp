/*
 * Turns each reported event into one tab-separated line of text and appends it to a log file that
 * several processes may share. A registered source is a heap object holding its name, and the
 * handle is a pointer to it: reporting reads it and deregistering deletes it, so a handle is dead
 * after that. A report builds its complete line in memory, then opens and locks the file, rotates
 * it if the line would not fit, writes and closes it again. No descriptor is kept between reports,
 * and writers are ordered by the file lock.
 */
#include "platform/services/EventLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <string>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/drives/Environment.h"

namespace {

std::atomic<std::size_t> logLimit{10u * 1024u * 1024u};

struct EventSource {
  std::wstring name;
};

// Takes one wchar_t as a whole code point; surrogates and values past 0x10FFFF become U+FFFD, so
// the output stays valid UTF-8. For example, 0x20AC takes the three-byte branch and gives E2 82
// AC.
void appendUtf8(std::string& out, wchar_t unit) {
  auto code = static_cast<std::uint32_t>(unit);
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Escaping keeps an event on one line and its fields apart. The backslash is escaped too, so a
// literal "\n" in the text differs from a line feed. Null text adds nothing.
void appendEscaped(std::string& out, const wchar_t* text) {
  for (; text != nullptr && *text != L'\0'; ++text) {
    switch (*text) {
      case L'\\': out += "\\\\"; break;
      case L'\n': out += "\\n"; break;
      case L'\r': out += "\\r"; break;
      case L'\t': out += "\\t"; break;
      default: appendUtf8(out, *text);
    }
  }
}

// The type is compared whole, not tested bit by bit, so any value but the two named ones,
// EVENTLOG_SUCCESS included, reads as INFORMATION.
const char* typeName(WORD type) {
  if (type == EVENTLOG_ERROR_TYPE) return "ERROR";
  if (type == EVENTLOG_WARNING_TYPE) return "WARNING";
  return "INFORMATION";
}

std::string eventLine(const EventSource& source, WORD type, WORD count, LPCWSTR* strings) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = std::string(stamp) + "\t" + typeName(type) + "\t";
  appendEscaped(line, source.name.c_str());
  // A null array adds no fields whatever the count; a null string inside the array still gets its
  // TAB, so the later strings keep their positions.
  for (WORD i = 0; i < count && strings != nullptr; ++i) {
    line += '\t';
    appendEscaped(line, strings[i]);
  }
  return line + "\n";
}

// Opened without blocking and without following a link: a FIFO planted as the log is never
// waited on, and anything but a regular file is refused.
FileDescriptor openLog(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644));
  struct stat info {};
  if (fd && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) {
    // errno is set after the reset because closing may change it, and ReportEventW turns it into
    // the last error.
    fd.reset();
    errno = EINVAL;
    return fd;
  }
  // The umask narrows the mode given to open: with 077 a new log would be 0600. The mode is put
  // right here, when this user owns the file.
  if (fd && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0644) ::fchmod(fd.get(), 0644);
  return fd;
}

// Appends under the log's lock, moving a full log aside first.
bool appendLine(const std::string& line) {
  const std::string path = hostSystemRoot() + "/eventlog.txt";
  FileDescriptor fd = openLog(path);
  if (!fd) return false;
  while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat info {};
  struct stat named {};
  // Another writer may have rotated the log between our open and our lock.
  while (::fstat(fd.get(), &info) == 0 && (::lstat(path.c_str(), &named) != 0 || named.st_ino != info.st_ino)) {
    // The lock just taken belongs to a file that has lost its name, so it is dropped and the
    // current file opened and locked instead; the line would otherwise land in the rotated log.
    fd.reset();
    fd = openLog(path);
    if (!fd) return false;
    while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  // With a limit of 100, a log of 90 bytes takes a line of 10 but is moved aside for one of 20. An
  // empty log is never moved, so a line longer than the limit is still written.
  if (static_cast<std::size_t>(info.st_size) + line.size() > logLimit.load() && info.st_size > 0) {
    ::rename(path.c_str(), (path + ".1").c_str());
    FileDescriptor fresh = openLog(path);
    fd = std::move(fresh);  // releases the old file's lock after the new file exists
    if (!fd) return false;
  }
  return ::write(fd.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace

HANDLE RegisterEventSourceW(LPCWSTR server, LPCWSTR sourceName) {
  if ((server != nullptr && *server != L'\0') || sourceName == nullptr || *sourceName == L'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The caller owns the source and gives it back through DeregisterEventSource.
  return new EventSource{sourceName};
}

BOOL ReportEventW(HANDLE eventLog, WORD type, WORD /*category*/, DWORD /*eventId*/, void* /*userSid*/,
                  WORD stringCount, DWORD /*dataSize*/, LPCWSTR* strings, void* /*rawData*/) {
  if (eventLog == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!appendLine(eventLine(*static_cast<EventSource*>(eventLog), type, stringCount, strings))) {
    setLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL DeregisterEventSource(HANDLE eventLog) {
  if (eventLog == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<EventSource*>(eventLog);
  return TRUE;
}

void setEventLogLimitForTests(std::size_t bytes) { logLimit.store(bytes); }
