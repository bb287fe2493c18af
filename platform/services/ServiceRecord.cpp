/*
 * Keeps a service's last reported status in a text file and works out whether it still holds. The
 * pid and start time stored with the state are compared with the live process, and a leftover
 * active state is turned into STOPPED. The paths of the status file, control socket and lock are
 * built here, so the service's process and the manager's callers agree on them. A lock per
 * service, released by closing its descriptor, guards the removal of a service marked for
 * deletion.
 */
#include "platform/services/ServiceRecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/FileDescriptor.h"
#include "platform/base/Names.h"
#include "platform/base/RegularFiles.h"
#include "platform/base/WinError.h"
#include "platform/drives/Environment.h"

namespace {

const struct {
  DWORD state;
  const char* name;
} stateNames[] = {
    {SERVICE_STOPPED, "STOPPED"},         {SERVICE_START_PENDING, "START_PENDING"},
    {SERVICE_STOP_PENDING, "STOP_PENDING"}, {SERVICE_RUNNING, "RUNNING"},
    {SERVICE_CONTINUE_PENDING, "CONTINUE_PENDING"}, {SERVICE_PAUSE_PENDING, "PAUSE_PENDING"},
    {SERVICE_PAUSED, "PAUSED"},
};

bool parseNumber(const std::string& text, unsigned long long& value) {
  // strtoull would accept spaces and signs and turn "-1" into a huge value, so digits are checked
  // first; errno then catches numbers beyond the type's range.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return errno == 0;
}

}  // namespace

const char* serviceStateName(DWORD state) {
  for (const auto& entry : stateNames) {
    if (entry.state == state) return entry.name;
  }
  // An unknown state is written as STOPPED, while serviceStateFromName answers 0 for an unknown
  // name so that the parser can keep its default.
  return "STOPPED";
}

DWORD serviceStateFromName(const char* name) {
  for (const auto& entry : stateNames) {
    if (std::strcmp(entry.name, name) == 0) return entry.state;
  }
  return 0;
}

RegistryKey serviceRecordKey(const std::wstring& name) {
  return RegistryKey(RegistryRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\" + name);
}

std::string servicesFolder() { return hostSystemRoot() + "/services"; }
std::string serviceStatusPath(const std::wstring& name) {
  return servicesFolder() + "/" + wideNameToHost(name) + ".status";
}
std::string serviceControlFolder() { return servicesFolder() + "/control"; }
std::string serviceControlPath(const std::wstring& name) {
  return serviceControlFolder() + "/" + wideNameToHost(name) + ".sock";
}
std::string serviceLockPath(const std::wstring& name) {
  return serviceControlFolder() + "/" + wideNameToHost(name) + ".lock";
}

bool makeServiceFolders() {
  // Parents come first, as mkdir makes one level. The umask cuts its mode (077 would turn 0755
  // into 0700), so a new folder gets chmod; an existing one keeps its mode. The control folder is
  // closed to other accounts.
  const struct {
    std::string path;
    mode_t mode;
  } folders[] = {{hostSystemRoot(), 0755}, {servicesFolder(), 0755}, {serviceControlFolder(), 0700}};
  for (const auto& folder : folders) {
    if (::mkdir(folder.path.c_str(), folder.mode) == 0) {
      ::chmod(folder.path.c_str(), folder.mode);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return true;
}

int takeServiceLock(const std::wstring& name) {
  if (!makeServiceFolders()) return -1;
  // The caller owns the descriptor. flock belongs to one open call, so two threads of one process
  // exclude each other as well. O_NOFOLLOW refuses a symbolic link at the lock's path.
  const int fd = ::open(serviceLockPath(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd;
}

StoredStatus parseStoredStatus(const std::string& content) {
  StoredStatus stored;
  std::istringstream in(content);
  std::string line;
  // Reading is lenient: lines without '=', unknown keys and bad numbers are skipped, and a
  // repeated key takes its last good value, so "exit=5\nexit=x" gives 5.
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string text = line.substr(equals + 1);
    if (key == "state") {
      const DWORD state = serviceStateFromName(text.c_str());
      if (state != 0) stored.status.dwCurrentState = state;
      continue;
    }
    unsigned long long value = 0;
    if (!parseNumber(text, value)) continue;
    const struct {
      const char* key;
      DWORD* field;
    } fields[] = {{"type", &stored.status.dwServiceType},
                  {"accepted", &stored.status.dwControlsAccepted},
                  {"exit", &stored.status.dwWin32ExitCode},
                  {"specific", &stored.status.dwServiceSpecificExitCode},
                  {"checkpoint", &stored.status.dwCheckPoint},
                  {"waithint", &stored.status.dwWaitHint}};
    for (const auto& field : fields) {
      if (key == field.key) *field.field = static_cast<DWORD>(value);
    }
    if (key == "pid") stored.pid = static_cast<pid_t>(value);
    if (key == "started") stored.started = value;
  }
  return stored;
}

// Writes the keys that parseStoredStatus reads; a key renamed in one but not the other loses its
// value on reading.
std::string storedStatusText(const StoredStatus& stored) {
  const SERVICE_STATUS& s = stored.status;
  std::ostringstream text;
  text << "state=" << serviceStateName(s.dwCurrentState) << "\ntype=" << s.dwServiceType
       << "\naccepted=" << s.dwControlsAccepted << "\nexit=" << s.dwWin32ExitCode
       << "\nspecific=" << s.dwServiceSpecificExitCode << "\ncheckpoint=" << s.dwCheckPoint
       << "\nwaithint=" << s.dwWaitHint << "\npid=" << stored.pid << "\nstarted=" << stored.started << "\n";
  return text.str();
}

StoredStatus readStoredStatus(const std::wstring& name) {
  // Never waited on, never followed: anything but a regular file reads as no status.
  std::string text;
  if (readRegularFile(serviceStatusPath(name), false, text) != RegularFileOpen::opened) text.clear();
  return parseStoredStatus(text);
}

bool writeStoredStatus(const std::wstring& name, const StoredStatus& stored) {
  if (!makeServiceFolders()) return false;
  const std::string path = serviceStatusPath(name);
  // The pid keeps two processes that write at once from sharing a temporary file.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  return replaceFileDurably(path, temp, storedStatusText(stored), 0644);
}

// Gives field 22 of /proc/PID/stat, the start time in clock ticks since boot, or 0 when the
// process is gone or its entry cannot be read.
unsigned long long processStartTime(pid_t pid) {
  if (pid <= 0) return 0;
  ::waitpid(pid, nullptr, WNOHANG);  // reaps it when it is our own child
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return 0;
  // The command name in parentheses may itself hold spaces or ')', so counting starts after the
  // last one: in "12 (a) b) S 1" close + 2 lands on S, which is field 3.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  fields >> field;  // state
  // A zombie keeps its entry and start time until it is reaped, but no longer runs.
  if (field == "Z" || field == "X") return 0;
  // Field 3 is already read, so 19 more reads end on field 22.
  for (int index = 4; index <= 22 && fields >> field; ++index) {
  }
  unsigned long long started = 0;
  return parseNumber(field, started) ? started : 0;
}

bool serviceActive(const StoredStatus& stored) { return stored.status.dwCurrentState != SERVICE_STOPPED; }

StoredStatus effectiveStatus(const std::wstring& name) {
  StoredStatus stored = readStoredStatus(name);
  // A pid can be reused, so the start times must match too: a stored pid 420 with start 900 counts
  // as dead when pid 420 now shows 5300. The correction is made in the returned copy; the file
  // stays as it is.
  if (stored.status.dwCurrentState != SERVICE_STOPPED &&
      (stored.pid <= 0 || processStartTime(stored.pid) != stored.started)) {
    stored.status.dwCurrentState = SERVICE_STOPPED;
    stored.status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
    stored.status.dwCheckPoint = 0;
    stored.status.dwWaitHint = 0;
    stored.pid = 0;
  }
  return stored;
}

namespace {

std::atomic<void (*)()> removalCheckedHook{nullptr};

bool markedForDeletion(const std::wstring& name) {
  LONG marked = 0;
  return serviceRecordKey(name).QueryValue(L"DeleteFlag", &marked) && marked != 0;
}

}  // namespace

bool removeServiceIfMarked(const std::wstring& name) {
  // This first look takes no lock, so an unmarked service costs no lock file; the second look
  // below decides.
  if (!markedForDeletion(name)) return false;
  // The check and the removal hold the service's start lock: the stopping service's process
  // and the manager's callers may both get here, and one that checked a record already
  // removed must not remove the record created again under the same name meanwhile.
  // Whoever cannot take the lock cannot write the record either.
  const FileDescriptor lock(takeServiceLock(name));
  if (!lock) return false;
  bool removed = false;
  if (markedForDeletion(name) && !serviceActive(effectiveStatus(name))) {
    // Runs after the check and before the removal, with the lock held.
    if (void (*hook)() = removalCheckedHook.load()) hook();
    ::unlink(serviceStatusPath(name).c_str());
    ::unlink(serviceControlPath(name).c_str());
    // The record goes last: it holds DeleteFlag, so a removal cut short after the unlinks can be
    // finished by a later call.
    removed = serviceRecordKey(name).DeleteSelf();
  }
  return removed;  // closing lock releases the lock
}

void setServiceRemovalCheckedHookForTests(void (*hook)()) { removalCheckedHook.store(hook); }
