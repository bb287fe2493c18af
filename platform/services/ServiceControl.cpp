// The manager's status and control calls: start, control, query.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/drives/Environment.h"
#include "platform/drives/Paths.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/ServiceRecord.h"

namespace {

// Both limits are atomic, so the setters at the end can change them while other threads start or
// control services. Each wait reads its limit once, when it begins.
std::atomic<int> startTimeoutMs{30000};
std::atomic<int> controlTimeoutMs{30000};

// Lets a check set the error and return in one expression; the false also serves as FALSE in the
// functions that return BOOL.
bool fail(DWORD error) {
  SetLastError(error);
  return false;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // A path must leave room for the terminator, which the memset has already put in place. With
  // Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

// The listening control socket, inheritable by the service's process.
int bindControlSocket(const std::wstring& name) {
  const std::string path = serviceControlPath(name);
  sockaddr_un address{};
  if (!fillAddress(path, address)) return -1;
  FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  if (!fd) return -1;
  ::unlink(path.c_str());
  // bind fails if the path exists, so a socket file left from an earlier run is unlinked first.
  // The mode is narrowed before listen, and until listen nobody can connect.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), 8) != 0) {
    return -1;
  }
  // Ownership passes to the caller, which must close the descriptor.
  return fd.release();
}

// The program of "ImagePath": a host path, or a Windows path on a mapped drive.
std::string imageProgram(const std::wstring& image) {
  // Text that cannot be mapped to a host path gives an empty string, which startLocked reports as
  // ERROR_PATH_NOT_FOUND.
  if (!image.empty() && image[0] == L'/') return wideNameToHost(image);
  std::string host;
  return toHostPath(image, host) ? host : std::string();
}

// Built from scratch, not copied from the starter, so a service sees the same settings whoever
// starts it. Just the system root and the drive map are carried over.
std::vector<std::string> serviceEnvironment(int fd) {
  std::vector<std::string> environment = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                          "LANG=C.UTF-8", "KESTRIX_SYSROOT=" + hostSystemRoot()};
  if (const char* drives = std::getenv("KESTRIX_DRIVES")) environment.push_back(std::string("KESTRIX_DRIVES=") + drives);
  environment.push_back("KESTRIX_SERVICE_FD=" + std::to_string(fd));
  return environment;
}

// The service gets its control socket as descriptor 3 and, besides 0-2 (/dev/null), nothing
// else of whoever started it.
constexpr int serviceControlDescriptor = 3;

// Returns the child's pid, or -1. The argv and envp arrays point into the strings of program,
// arguments and environment, so these must stay unchanged until posix_spawn returns.
pid_t spawnService(const std::string& program, const std::vector<std::string>& arguments, int fd) {
  std::vector<std::string> environment = serviceEnvironment(serviceControlDescriptor);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  // A new session detaches the service from the starter's terminal. The empty mask and the default
  // handlers set below keep signals that the starter blocks or ignores from staying so in the
  // service.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A descriptor duplicated onto itself keeps its close-on-exec flag: the socket has none.
  if (fd != serviceControlDescriptor) posix_spawn_file_actions_adddup2(&actions, fd, serviceControlDescriptor);
  // File actions run in the order they were added, so this has to follow the dup2. A socket at 7
  // is first copied to 3, then everything from 4 up is closed, 7 included.
  posix_spawn_file_actions_addclosefrom_np(&actions, serviceControlDescriptor + 1);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  pid_t child = 0;
  const int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number and need not set errno, so the result is judged by that
  // value.
  return error == 0 ? child : -1;
}

// Waits until the child's dispatcher has written its status; false when it ended or the time
// ran out (the child is then ended).
bool awaitDispatcher(const std::wstring& name, pid_t child) {
  // The steady clock keeps the limit unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs.load());
  while (std::chrono::steady_clock::now() < deadline) {
    // Until the dispatcher reports, the stored pid is the starter's, so a match proves that the
    // child itself wrote the status. It is tested before waitpid, so a service that reports and
    // then ends at once still counts as started.
    if (readStoredStatus(name).pid == child) return true;
    // WNOHANG makes this a poll that also reaps a child that has ended, so an early exit is
    // noticed without waiting for the deadline.
    if (::waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return false;
}

// The caller must hold the service's lock. Otherwise two starters could both find the service
// inactive, and the second would replace the first one's socket and status.
bool startLocked(const std::wstring& name, const std::wstring& image, const std::vector<std::string>& arguments) {
  if (serviceActive(effectiveStatus(name))) return fail(ERROR_SERVICE_ALREADY_RUNNING);
  const std::string program = imageProgram(image);
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) return fail(ERROR_PATH_NOT_FOUND);
  FileDescriptor socket(bindControlSocket(name));
  if (!socket) {
    setLastErrorFromErrno(errno);
    return false;
  }
  StoredStatus pending;
  pending.status.dwCurrentState = SERVICE_START_PENDING;
  pending.pid = ::getpid();  // the starter stands for the service until its dispatcher reports
  pending.started = processStartTime(pending.pid);
  if (!writeStoredStatus(name, pending)) {
    setLastErrorFromErrno(errno);
    return false;
  }
  // The socket is already listening, so a control sent before the dispatcher is ready waits in the
  // queue. The starter's own descriptor closes on return; the service keeps its copy.
  const pid_t child = spawnService(program, arguments, socket.get());
  if (child > 0 && awaitDispatcher(name, child)) return true;
  // Overwrites the pending record, which would otherwise go on naming the starter's process. The
  // stored exit code is the timeout for both kinds of failure, while the last error tells a failed
  // spawn from a dispatcher that never reported.
  StoredStatus stopped;
  stopped.status.dwWin32ExitCode = ERROR_SERVICE_REQUEST_TIMEOUT;
  writeStoredStatus(name, stopped);
  ::unlink(serviceControlPath(name).c_str());
  return fail(child > 0 ? ERROR_SERVICE_REQUEST_TIMEOUT : ERROR_PATH_NOT_FOUND);
}

bool recordExists(const std::wstring& name, RegistryKey& key) {
  key = serviceRecordKey(name);
  return key.Exists() || fail(ERROR_SERVICE_DOES_NOT_EXIST);
}

// The right a handle needs for each control. Zero marks a control that is not supported, and
// ControlService refuses it before looking at the handle.
DWORD controlRight(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      return SERVICE_STOP;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
      return SERVICE_PAUSE_CONTINUE;
    case SERVICE_CONTROL_INTERROGATE:
      return SERVICE_INTERROGATE;
    default:
      return 0;
  }
}

// Sends one control over the service's socket; the dispatcher's answer, or a failure to reach it.
DWORD sendControl(const std::wstring& name, DWORD control) {
  sockaddr_un address{};
  if (!fillAddress(serviceControlPath(name), address)) return ERROR_INVALID_NAME;
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return ERROR_NOT_ENOUGH_MEMORY;
  const int waitMs = controlTimeoutMs.load();
  // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000. It bounds the wait
  // for the answer.
  const timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // With nobody listening at the path the service is taken as not running, which differs from one
  // that accepts the connection but does not answer.
  if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return ERROR_SERVICE_NOT_ACTIVE;
  DWORD answer = ERROR_SERVICE_REQUEST_TIMEOUT;
  // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that could end the
  // caller. MSG_WAITALL asks for the whole answer, and a shorter one counts as a timeout.
  if (::send(socket.get(), &control, sizeof control, MSG_NOSIGNAL) != sizeof control ||
      ::recv(socket.get(), &answer, sizeof answer, MSG_WAITALL) != sizeof answer) {
    return ERROR_SERVICE_REQUEST_TIMEOUT;
  }
  return answer;
}

}  // namespace

BOOL StartServiceW(SC_HANDLE service, DWORD argumentCount, LPCWSTR* arguments) {
  if (!serviceHandleAllows(service, SERVICE_START)) return FALSE;
  // A placeholder that recordExists replaces with the service's own key.
  RegistryKey key(RegistryRoot::LocalMachine, L"");
  if (!recordExists(service->name, key)) return FALSE;
  LONG flag = 0;
  if (key.QueryValue(L"DeleteFlag", &flag) && flag != 0) return fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  LONG start = 0;
  // A record without a Start value is not treated as disabled.
  if (key.QueryValue(L"Start", &start) && static_cast<DWORD>(start) == SERVICE_DISABLED) return fail(ERROR_SERVICE_DISABLED);
  std::wstring image;
  key.QueryValue(L"ImagePath", image);
  std::vector<std::string> extra;
  for (DWORD i = 0; i < argumentCount && arguments != nullptr; ++i) extra.push_back(wideNameToHost(arguments[i]));
  // Starts of one service are serialised by its lock file.
  FileDescriptor lock(takeServiceLock(service->name));
  if (!lock) {
    setLastErrorFromErrno(errno);
    return FALSE;
  }
  if (!startLocked(service->name, image, extra)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) {
  // The right depends on the control, so it is worked out before the handle can be checked.
  const DWORD right = controlRight(control);
  if (right == 0) return fail(ERROR_INVALID_PARAMETER);
  if (!serviceHandleAllows(service, right)) return FALSE;
  RegistryKey key(RegistryRoot::LocalMachine, L"");
  if (!recordExists(service->name, key)) return FALSE;
  const StoredStatus before = effectiveStatus(service->name);
  // Filled in before the state is judged, so a caller whose control is refused still learns the
  // state that caused it.
  if (status != nullptr) *status = before.status;
  const DWORD state = before.status.dwCurrentState;
  if (state == SERVICE_STOPPED) return fail(ERROR_SERVICE_NOT_ACTIVE);
  if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) return fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  const DWORD answer = sendControl(service->name, control);
  // Read again after the control, even if it failed, so the caller sees its effect and not the
  // earlier state.
  if (status != nullptr) *status = effectiveStatus(service->name).status;
  if (answer != ERROR_SUCCESS) return fail(answer);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
  if (!serviceHandleAllows(service, SERVICE_QUERY_STATUS)) return FALSE;
  if (status == nullptr) return fail(ERROR_INVALID_PARAMETER);
  RegistryKey key(RegistryRoot::LocalMachine, L"");
  if (!recordExists(service->name, key)) return FALSE;
  const StoredStatus stored = effectiveStatus(service->name);
  *status = stored.status;
  // A query can finish a deletion: the record of a marked service goes once the service is found
  // inactive. The status has been copied out by then, so this call still succeeds, while a later
  // one finds no record.
  if (!serviceActive(stored)) removeServiceIfMarked(service->name);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL QueryServiceStatusEx(SC_HANDLE service, int infoLevel, BYTE* buffer, DWORD bufferSize, DWORD* bytesNeeded) {
  if (infoLevel != SC_STATUS_PROCESS_INFO) return fail(ERROR_INVALID_PARAMETER);
  // The size is given before the buffer is checked, so a call with a null buffer can be used to
  // ask for it.
  if (bytesNeeded != nullptr) *bytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
  if (buffer == nullptr || bufferSize < sizeof(SERVICE_STATUS_PROCESS)) return fail(ERROR_INSUFFICIENT_BUFFER);
  SERVICE_STATUS status{};
  // Also checks the handle and the record, so service is not dereferenced below unless it has
  // passed.
  if (!QueryServiceStatus(service, &status)) return FALSE;
  // SERVICE_STATUS has no process id, so the stored status is read once more for its pid.
  const StoredStatus stored = effectiveStatus(service->name);
  auto* out = reinterpret_cast<SERVICE_STATUS_PROCESS*>(buffer);
  *out = SERVICE_STATUS_PROCESS{status.dwServiceType,       status.dwCurrentState, status.dwControlsAccepted,
                                status.dwWin32ExitCode,     status.dwServiceSpecificExitCode,
                                status.dwCheckPoint,        status.dwWaitHint,
                                static_cast<DWORD>(stored.pid), 0};
  return TRUE;
}

// Applies from the next wait in awaitDispatcher; one already under way keeps its deadline.
void setServiceStartTimeoutForTests(int milliseconds) { startTimeoutMs.store(milliseconds); }

// Applies from the next control sent, since sendControl reads the value for each connection.
void setServiceControlTimeoutForTests(int milliseconds) { controlTimeoutMs.store(milliseconds); }
