/*
 * Runs one service in this process: it checks the inherited control socket, reports START_PENDING,
 * starts the service's entry on a second thread and serves controls and signals on the calling
 * thread until the state is STOPPED. The two threads share one global Dispatch, whose mutex covers
 * the name, handler and status. The entry registers a handler and then reports through
 * SetServiceStatus; a report updates the global, rewrites the status file and, for STOPPED, wakes
 * the serving loop through a pipe.
 */
#include "platform/services/ServiceDispatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/services/ServiceRecord.h"

struct ServiceStatusHandleData {
  int unused = 0;
};

namespace {

// The one service of this process.
struct Dispatch {
  // Guards name, handler and stored. It is not recursive, so code that holds it must not call the
  // service's handler.
  std::mutex mutex;
  std::wstring name;
  LPHANDLER_FUNCTION handler = nullptr;
  StoredStatus stored;
  FileDescriptor wake[2];  // written when the service reports STOPPED
  ServiceStatusHandleData handle;
};
Dispatch dispatch;

// The inherited control socket when it is the service's own listening socket; else -1.
int controlSocket(const std::wstring& name) {
  const char* text = std::getenv("KESTRIX_SERVICE_FD");
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  // The text must be a whole decimal from 0 to 65535: "7x" stops at 'x' and gives -1.
  if (*end != '\0' || fd < 0 || fd > 65535) return -1;
  int listening = 0;
  socklen_t size = sizeof listening;
  if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) return -1;
  sockaddr_un address{};
  socklen_t length = sizeof address;
  if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.sun_family != AF_UNIX || std::string(address.sun_path) != serviceControlPath(name)) {
    return -1;
  }
  return static_cast<int>(fd);
}

// The state is judged before the accepted mask, so even INTERROGATE is refused while the service
// is stopped, starting or stopping. A running service with just SERVICE_ACCEPT_STOP set passes
// STOP and INTERROGATE but answers PAUSE with ERROR_INVALID_SERVICE_CONTROL.
DWORD refusal(const SERVICE_STATUS& status, DWORD control) {
  switch (status.dwCurrentState) {
    case SERVICE_STOPPED:
      return ERROR_SERVICE_NOT_ACTIVE;
    case SERVICE_START_PENDING:
    case SERVICE_STOP_PENDING:
      return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    default:
      break;
  }
  const DWORD accepted = status.dwControlsAccepted;
  const bool accepts = control == SERVICE_CONTROL_INTERROGATE ||
                       (control == SERVICE_CONTROL_STOP && (accepted & SERVICE_ACCEPT_STOP)) ||
                       (control == SERVICE_CONTROL_SHUTDOWN && (accepted & SERVICE_ACCEPT_SHUTDOWN)) ||
                       ((control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE) &&
                        (accepted & SERVICE_ACCEPT_PAUSE_CONTINUE));
  return accepts ? ERROR_SUCCESS : ERROR_INVALID_SERVICE_CONTROL;
}

// Calls the handler on this thread unless the state refuses the control.
DWORD deliver(DWORD control) {
  LPHANDLER_FUNCTION handler = nullptr;
  {
    // The handler is copied under the lock and called after its release: a handler that reports
    // through SetServiceStatus takes the same mutex and would otherwise deadlock.
    std::lock_guard<std::mutex> lock(dispatch.mutex);
    const DWORD refused = refusal(dispatch.stored.status, control);
    if (refused != ERROR_SUCCESS) return refused;
    handler = dispatch.handler;
  }
  if (handler == nullptr) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  handler(control);
  return ERROR_SUCCESS;
}

bool stopped() {
  std::lock_guard<std::mutex> lock(dispatch.mutex);
  return dispatch.stored.status.dwCurrentState == SERVICE_STOPPED;
}

void serveConnection(int listening) {
  const FileDescriptor connection(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
  if (!connection) return;
  const timeval limit{5, 0};
  ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  DWORD control = 0;
  // A short read or a timeout closes the connection without an answer; otherwise the answer
  // follows once the handler has returned.
  if (::recv(connection.get(), &control, sizeof control, MSG_WAITALL) == sizeof control) {
    const DWORD answer = deliver(control);
    ::send(connection.get(), &answer, sizeof answer, MSG_NOSIGNAL);
  }
}

// SIGTERM or SIGINT: the shutdown control, or stop for a service that accepts only stop. A
// signal that arrives while the service is starting is delivered once it has started.
void deliverSignal(bool& pending) {
  DWORD accepted = 0;
  DWORD state = 0;
  {
    std::lock_guard<std::mutex> lock(dispatch.mutex);
    accepted = dispatch.stored.status.dwControlsAccepted;
    state = dispatch.stored.status.dwCurrentState;
  }
  // pending stays true here, so serve tries again; past this point the signal is used up, even
  // when the service accepts neither control.
  if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) return;
  pending = false;
  if (accepted & SERVICE_ACCEPT_SHUTDOWN) {
    deliver(SERVICE_CONTROL_SHUTDOWN);
  } else if (accepted & SERVICE_ACCEPT_STOP) {
    deliver(SERVICE_CONTROL_STOP);
  }
}

void serve(int listening, int signals) {
  bool signalPending = false;
  while (!stopped()) {
    pollfd fds[3] = {{listening, POLLIN, 0}, {signals, POLLIN, 0}, {dispatch.wake[0].get(), POLLIN, 0}};
    // No descriptor becomes ready when a starting or stopping state ends, hence the 100 ms retry
    // while a signal waits.
    const int ready = ::poll(fds, 3, signalPending ? 100 : -1);
    if (ready < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signals, &info, sizeof info) == sizeof info) signalPending = true;
    }
    // Reading the byte empties the pipe; the loop condition then sees STOPPED. A client ready in
    // the same round is still served and gets ERROR_SERVICE_NOT_ACTIVE.
    if (fds[2].revents & POLLIN) {
      char byte = 0;
      if (::read(dispatch.wake[0].get(), &byte, 1) < 0) break;
    }
    if (signalPending) deliverSignal(signalPending);
    if (fds[0].revents & POLLIN) serveConnection(listening);
  }
}

void writeStatus() {
  // The caller holds the mutex.
  writeStoredStatus(dispatch.name, dispatch.stored);
  // The report may come from the entry's thread while serve sleeps in poll without a timeout; the
  // byte ends that sleep. The state is set before the byte is written, so serve finds STOPPED on
  // waking.
  if (dispatch.stored.status.dwCurrentState == SERVICE_STOPPED && dispatch.wake[1]) {
    const char byte = 1;
    if (::write(dispatch.wake[1].get(), &byte, 1) < 0) {
      // the loop also checks the state after every event
    }
  }
}

}  // namespace

BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* table) {
  if (table == nullptr || table[0].lpServiceName == nullptr || table[0].lpServiceProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::wstring name = table[0].lpServiceName;
  FileDescriptor listening(controlSocket(name));
  if (!listening) {
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    setLastErrorFromErrno(errno);
    return FALSE;
  }
  // The pipe is in place before the entry's thread exists, so even an early STOPPED report can
  // wake the loop.
  dispatch.wake[0].reset(wake[0]);
  dispatch.wake[1].reset(wake[1]);
  ::fcntl(listening.get(), F_SETFD, FD_CLOEXEC);
  ::unsetenv("KESTRIX_SERVICE_FD");
  // Blocked signals stay pending for signalfd to read instead of ending the process. The block
  // must come before the thread starts, since a thread with them unblocked could receive them
  // directly.
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);  // the entry's thread inherits the mask
  FileDescriptor signals(::signalfd(-1, &blocked, SFD_CLOEXEC));
  {
    std::lock_guard<std::mutex> lock(dispatch.mutex);
    dispatch.name = name;
    dispatch.stored = StoredStatus{};
    dispatch.stored.status.dwCurrentState = SERVICE_START_PENDING;
    // The pid with its start time identifies this process even if the pid is reused later;
    // effectiveStatus relies on the pair.
    dispatch.stored.pid = ::getpid();
    dispatch.stored.started = processStartTime(dispatch.stored.pid);
    writeStatus();  // the manager's StartServiceW waits for this report
  }
  std::thread entry([proc = table[0].lpServiceProc, serviceName = name] {
    std::wstring argument = serviceName;
    LPWSTR arguments[] = {argument.data(), nullptr};
    proc(1, arguments);
  });
  serve(listening.get(), signals.get());
  // STOPPED may be reported before the entry returns; join waits for the return, so the pipe
  // outlasts the entry's last report.
  entry.join();
  listening.reset();
  signals.reset();
  dispatch.wake[0].reset();
  dispatch.wake[1].reset();
  // The socket's name stays: a start that follows the STOPPED report may already have bound
  // a new socket there.
  removeServiceIfMarked(name);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR serviceName, LPHANDLER_FUNCTION handler) {
  std::lock_guard<std::mutex> lock(dispatch.mutex);
  // The dispatcher stores the name before it starts the entry. Registering "Foo" earlier fails,
  // because the stored name is still empty.
  if (serviceName == nullptr || handler == nullptr || dispatch.name != serviceName) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  dispatch.handler = handler;
  return &dispatch.handle;
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, SERVICE_STATUS* status) {
  if (handle != &dispatch.handle || status == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(dispatch.mutex);
  // The service replaces the SERVICE_STATUS part as a whole; pid and started keep the dispatcher's
  // values.
  dispatch.stored.status = *status;
  writeStatus();
  return TRUE;
}
