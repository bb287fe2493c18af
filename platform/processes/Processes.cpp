#include "platform/processes/Processes.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/drives/Environment.h"
#include "platform/drives/Paths.h"
#include "platform/processes/ProcessTable.h"

extern char** environ;

namespace {

// A started child, shared by its process and thread handles. Whoever sees it end reaps it; a
// child still running when the last handle goes is reaped by a thread of its own, so no
// zombie is left behind.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid), pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~Child() {
    if (!reaped_) {
      const pid_t pid = pid_;
      std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
  }

  // The exit code once the child was reaped here: its exit status, 128 + the signal that
  // ended it, or 0 when another waiter reaped it first.
  int exitCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    return exitCode_;
  }

  DWORD wait(DWORD ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reaped_) return WAIT_OBJECT_0;
    if (pidfd_) {
      pollfd p{pidfd_.get(), POLLIN, 0};
      const int timeout = ms == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF));
      int ready;
      do ready = ::poll(&p, 1, timeout);
      while (ready < 0 && errno == EINTR);
      if (ready == 0) return WAIT_TIMEOUT;
      return reap(0) ? WAIT_OBJECT_0 : WAIT_FAILED;
    }
    // Without process descriptors: poll the child's state.
    for (DWORD waited = 0;; waited += 10) {
      if (reap(WNOHANG)) return WAIT_OBJECT_0;
      if (ms != INFINITE && waited >= ms) return WAIT_TIMEOUT;
      ::usleep(10000);
    }
  }

 private:
  bool reap(int options) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, options);
    if (done == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done == pid_ || (done < 0 && errno == ECHILD)) reaped_ = true;
    return reaped_;
  }

  pid_t pid_;
  FileDescriptor pidfd_;
  std::mutex mutex_;
  bool reaped_ = false;
  int exitCode_ = 0;
};

class ProcessObject : public KernelObject {
 public:
  explicit ProcessObject(std::shared_ptr<Child> child) : child_(std::move(child)) {}
  DWORD wait(DWORD ms) override { return child_->wait(ms); }

 private:
  std::shared_ptr<Child> child_;
};

class ProcessSnapshot : public KernelObject {
 public:
  explicit ProcessSnapshot(std::vector<ProcessFacts> processes) : processes_(std::move(processes)) {}
  // Fills entry with the process at the cursor and advances; false at the end.
  bool fill(size_t index, PROCESSENTRY32W& entry);
  size_t next_ = 0;

 private:
  std::vector<ProcessFacts> processes_;
};

bool ProcessSnapshot::fill(size_t index, PROCESSENTRY32W& entry) {
  if (index >= processes_.size()) return false;
  const ProcessFacts& facts = processes_[index];
  const DWORD size = entry.dwSize;
  std::memset(&entry, 0, sizeof entry);
  entry.dwSize = size;
  entry.th32ProcessID = facts.processId;
  entry.th32ParentProcessID = facts.parentProcessId;
  entry.cntThreads = facts.threadCount;
  entry.startTime = facts.startTime;
  const size_t length = hostNameToWide(facts.executableName, entry.szExeFile, MAX_PATH - 4);
  std::wcscpy(entry.szExeFile + length, L".exe");
  next_ = index + 1;
  return true;
}

BOOL walk(HANDLE snapshot, PROCESSENTRY32W* entry, bool first) {
  auto* object = handleObjectAs<ProcessSnapshot>(snapshot);
  if (!object) return FALSE;
  if (!entry || entry->dwSize < sizeof(PROCESSENTRY32W)) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  if (!object->fill(first ? 0 : object->next_, *entry)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

std::mutex openerMutex;
std::string opener = "xdg-open";

// The folder of an "explorer <folder>" command line; false for any other command.
bool explorerFolder(std::wstring_view command, std::wstring& folder) {
  const auto blank = command.find(L' ');
  if (blank == std::wstring_view::npos) return false;
  std::wstring program(command.substr(0, blank));
  std::transform(program.begin(), program.end(), program.begin(), [](wchar_t c) { return std::towlower(c); });
  if (program != L"explorer" && program != L"explorer.exe") return false;
  folder = command.substr(blank + 1);
  return !folder.empty();
}

// Starts the opener with one argument, without a shell; null with errno set on failure.
std::shared_ptr<Child> spawnOpener(const std::string& argument, pid_t& pid) {
  const std::string program = openerProgram();
  std::vector<char> programText(program.begin(), program.end());
  programText.push_back('\0');
  std::vector<char> argumentText(argument.begin(), argument.end());
  argumentText.push_back('\0');
  char* argv[] = {programText.data(), argumentText.data(), nullptr};
  const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    errno = error;
    return nullptr;
  }
  return std::make_shared<Child>(pid);
}

}  // namespace

std::string openerProgram() {
  std::lock_guard<std::mutex> lock(openerMutex);
  return opener;
}

void setOpenerProgramForTests(const std::string& program) {
  std::lock_guard<std::mutex> lock(openerMutex);
  opener = program.empty() ? "xdg-open" : program;
}

bool runOpener(const std::string& argument, DWORD waitMs, int& exitCode) {
  pid_t pid = 0;
  const std::shared_ptr<Child> child = spawnOpener(argument, pid);
  if (!child) return false;
  exitCode = child->wait(waitMs) == WAIT_OBJECT_0 ? child->exitCode() : -1;
  return true;
}

bool startOpener(const std::string& argument, HANDLE* processHandle, DWORD* processId) {
  pid_t pid = 0;
  const std::shared_ptr<Child> child = spawnOpener(argument, pid);
  if (!child) return false;
  if (processHandle) *processHandle = makeHandle(new ProcessObject(child));
  if (processId) *processId = static_cast<DWORD>(pid);
  return true;
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (!(flags & TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Only the processes of this system: one whose environment names another system root runs
  // on another machine as far as the programs can tell (test runs beside a user's programs);
  // one whose environment cannot be read counts as one of the default system. Another
  // process's environment is the one it started with; this process is always shown.
  std::vector<ProcessFacts> table = readProcessTable();
  const std::string ownRoot = hostSystemRoot();
  const auto ownId = static_cast<DWORD>(::getpid());
  table.erase(std::remove_if(table.begin(), table.end(),
                             [&ownRoot, ownId](const ProcessFacts& facts) {
                               return facts.processId != ownId && facts.systemRoot != ownRoot;
                             }),
              table.end());
  return makeHandle(new ProcessSnapshot(std::move(table)));
}

BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry) { return walk(snapshot, entry, true); }

BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry) { return walk(snapshot, entry, false); }

void GetStartupInfoW(STARTUPINFOW* startupInfo) {
  std::memset(startupInfo, 0, sizeof *startupInfo);
  startupInfo->cb = sizeof *startupInfo;
}

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL,
                    DWORD, LPVOID, LPCWSTR, STARTUPINFOW*, PROCESS_INFORMATION* processInformation) {
  std::wstring folder;
  if (applicationName || !commandLine || !explorerFolder(commandLine, folder)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string hostFolder;
  if (!toHostPath(folder, hostFolder)) return FALSE;
  pid_t pid = 0;
  const std::shared_ptr<Child> child = spawnOpener(hostFolder, pid);
  if (!child) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : win32ErrorFromErrno(errno));
    return FALSE;
  }
  if (processInformation) {
    processInformation->hProcess = makeHandle(new ProcessObject(child));
    processInformation->hThread = makeHandle(new ProcessObject(child));
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
