#pragma once
// ServiceBase: the frame of a service that runs in its own process. It connects one service
// object to the service manager, reports every state change, turns the manager's controls into
// calls of the virtual hooks, and reports failures to the event log under the service's name.
//
// A hook fails by throwing: a thrown DWORD is a system error code, reported as
// "<wrapper> failed w/err 0x%08x"; anything else is reported with the wrapper's own message.
// The wrappers run one at a time, so a start and a stop never overlap. While the service is
// starting it accepts no control; a failed start ends STOPPED with the thrown code as its exit
// code, or ERROR_SERVICE_SPECIFIC_ERROR with the service-specific code 1 for any other failure,
// so the manager never mistakes it for a clean stop. A start hook that fails for a reason of the
// service's own throws ServiceSpecificFailure: the start ends STOPPED with
// ERROR_SERVICE_SPECIFIC_ERROR and that code as the service-specific exit code.
#include <mutex>
#include <string>

#include "platform/services/EventLog.h"
#include "platform/services/ServiceDispatcher.h"
#include "platform/services/ServiceStatus.h"
#include "service/ChangeWatch.h"

struct ServiceSpecificFailure {
  DWORD code;  // above 1 (1 is any other failure)
};

// Where a service's status reports go (SetServiceStatus in a running service).
using ServiceStatusReporter = BOOL (*)(SERVICE_STATUS_HANDLE, SERVICE_STATUS*);

class ServiceBase : public ChangeWatchOwner {
 public:
  // controlsAccepted: SERVICE_ACCEPT_STOP, SERVICE_ACCEPT_SHUTDOWN, SERVICE_ACCEPT_PAUSE_CONTINUE.
  ServiceBase(std::wstring serviceName, DWORD controlsAccepted, ServiceStatusReporter reporter = &SetServiceStatus);
  ~ServiceBase() override;
  ServiceBase(const ServiceBase&) = delete;
  ServiceBase& operator=(const ServiceBase&) = delete;

  // Makes the service the process's one service and runs the dispatcher. False (the last
  // error says why) when the dispatcher cannot start, e.g. the process was not started by the
  // manager (ERROR_FAILED_SERVICE_CONTROLLER_CONNECT); true once the service has stopped.
  static bool run(ServiceBase& service);

  // One event: the service name and the message, under the service's name as the source.
  // Dropped when the source cannot be registered. Any thread may call it.
  void writeEventLogEntry(const std::wstring& message, WORD type) override;
  // An error event "<function> failed w/err 0x%08x" (at most 260 characters).
  void writeErrorLogEntry(const std::wstring& function, DWORD error);

  const std::wstring& serviceName() const { return name_; }
  // The status as last reported.
  SERVICE_STATUS status() const;

  // The wrappers: each reports its pending state, calls its hook and reports the result.
  void start(DWORD argumentCount, LPWSTR* arguments);
  void stop();
  void pause();
  void resume();
  void shutdown();

 protected:
  virtual void onStart(DWORD argumentCount, LPWSTR* arguments);
  virtual void onStop();
  virtual void onPause();
  virtual void onContinue();
  virtual void onShutdown();

  // Sets the state and exit code (with ERROR_SERVICE_SPECIFIC_ERROR, the service-specific code:
  // 1 unless given), a wait hint of 0 and the check point (0 for RUNNING and STOPPED, the next
  // counter value otherwise), then reports the status to the manager.
  void setServiceStatus(DWORD state, DWORD exitCode = 0, DWORD specificCode = 0);

 private:
  static void serviceMain(DWORD argumentCount, LPWSTR* arguments);
  static void serviceCtrlHandler(DWORD control);
  // The common course of stop, pause, resume and shutdown (0 for no pending state).
  template <class Hook>
  void change(DWORD pending, Hook hook, DWORD done, const wchar_t* function, const wchar_t* message,
              DWORD failed);

  std::wstring name_;
  DWORD controlsAccepted_;
  mutable std::mutex statusMutex_;
  SERVICE_STATUS status_;
  SERVICE_STATUS_HANDLE statusHandle_ = nullptr;
  const ServiceStatusReporter reporter_;
  std::mutex lifeMutex_;  // one wrapper at a time
};
