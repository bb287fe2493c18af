/*
 * Links one service object to the plain callbacks of the Windows service manager. run() publishes
 * the object in theService and blocks in the dispatcher; the dispatcher enters serviceMain on a
 * thread of its own, while controls arrive in serviceCtrlHandler on the thread that called run().
 * Both find the object through theService and call its wrappers. The wrappers hold lifeMutex_ for
 * the length of a hook, while statusMutex_ covers just the status fields, so status() answers
 * while a hook is still working.
 */
#include "service/ServiceBase.h"

#include <atomic>
#include <cwchar>

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

namespace {

// The one service of the process; the dispatcher's entry and handler reach it through this.
std::atomic<ServiceBase*> theService{nullptr};
// Read with a post-increment, so the reports that need a check point get 1, 2, 3 and so on: a
// start takes 1, RUNNING reports 0, and a following pause takes 2 for PAUSE_PENDING and 3 for
// PAUSED.
std::atomic<DWORD> checkPointCounter{1};

// The exit code and service-specific code of a start that failed without a system code.
constexpr DWORD serviceSpecificFailure = 1;

}  // namespace

ServiceBase::ServiceBase(std::wstring serviceName, DWORD controlsAccepted, ServiceStatusReporter reporter)
    : name_(std::move(serviceName)),
      controlsAccepted_(controlsAccepted),
      status_{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, controlsAccepted, 0, 0, 0, 0},
      reporter_(reporter) {}

ServiceBase::~ServiceBase() {
  ServiceBase* self = this;
  // Clears the pointer just when it still names this object; another service that run() has put
  // there since stays.
  theService.compare_exchange_strong(self, nullptr);
}

bool ServiceBase::run(ServiceBase& service) {
  theService = &service;
  std::wstring name = service.name_;
  // The table takes a writable name, hence the copy, which must outlive the dispatcher call. The
  // null entry ends the table.
  const SERVICE_TABLE_ENTRYW table[] = {{name.data(), &ServiceBase::serviceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) != FALSE;
}

void ServiceBase::serviceMain(DWORD argumentCount, LPWSTR* arguments) {
  ServiceBase* service = theService;
  if (service == nullptr) return;
  const SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerW(service->name_.c_str(), &serviceCtrlHandler);
  if (handle == nullptr) {
    // Without a status handle nothing can be reported to the manager; the event log says why.
    service->writeErrorLogEntry(L"RegisterServiceCtrlHandler", GetLastError());
    return;
  }
  {
    // The handle must be in place before start(), whose first act is a status report through it.
    std::lock_guard<std::mutex> lock(service->statusMutex_);
    service->statusHandle_ = handle;
  }
  service->start(argumentCount, arguments);
}

void ServiceBase::serviceCtrlHandler(DWORD control) {
  ServiceBase* service = theService;
  if (service == nullptr) return;
  switch (control) {
    case SERVICE_CONTROL_STOP:
      service->stop();
      break;
    case SERVICE_CONTROL_PAUSE:
      service->pause();
      break;
    case SERVICE_CONTROL_CONTINUE:
      service->resume();
      break;
    case SERVICE_CONTROL_SHUTDOWN:
      service->shutdown();
      break;
    default:
      break;
  }
}

void ServiceBase::start(DWORD argumentCount, LPWSTR* arguments) {
  std::lock_guard<std::mutex> life(lifeMutex_);
  try {
    setServiceStatus(SERVICE_START_PENDING);
    onStart(argumentCount, arguments);
    setServiceStatus(SERVICE_RUNNING);
  } catch (DWORD code) {
    writeErrorLogEntry(L"Service Start", code);
    // A thrown 0 would read as a clean stop, so it becomes ERROR_SERVICE_SPECIFIC_ERROR, and
    // setServiceStatus then fills in the specific code 1. A thrown 5 is reported as exit code 5.
    setServiceStatus(SERVICE_STOPPED, code != 0 ? code : ERROR_SERVICE_SPECIFIC_ERROR);
  } catch (const ServiceSpecificFailure& failure) {
    setServiceStatus(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR, failure.code);
  } catch (...) {
    writeEventLogEntry(L"Service failed to start.", EVENTLOG_ERROR_TYPE);
    setServiceStatus(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR);
  }
}

// The hook runs with lifeMutex_ held, and that mutex is not recursive: a hook may call
// setServiceStatus() or status(), but not a wrapper such as stop().
template <class Hook>
void ServiceBase::change(DWORD pending, Hook hook, DWORD done, const wchar_t* function, const wchar_t* message,
                         DWORD failed) {
  std::lock_guard<std::mutex> life(lifeMutex_);
  // Read before the pending report, or the state to fall back to would be the pending one. With
  // failed 0, a RUNNING service whose onStop throws is reported RUNNING again.
  const DWORD before = status().dwCurrentState;
  if (failed == 0) failed = before;
  try {
    if (pending != 0) setServiceStatus(pending);
    (this->*hook)();
    setServiceStatus(done);
  } catch (DWORD code) {
    writeErrorLogEntry(function, code);
    setServiceStatus(failed);
  } catch (...) {
    writeEventLogEntry(message, EVENTLOG_ERROR_TYPE);
    setServiceStatus(failed);
  }
}

void ServiceBase::stop() {
  change(SERVICE_STOP_PENDING, &ServiceBase::onStop, SERVICE_STOPPED, L"Service Stop", L"Service failed to stop.", 0);
}

void ServiceBase::pause() {
  change(SERVICE_PAUSE_PENDING, &ServiceBase::onPause, SERVICE_PAUSED, L"Service Pause", L"Service failed to pause.",
         SERVICE_RUNNING);
}

void ServiceBase::resume() {
  change(SERVICE_CONTINUE_PENDING, &ServiceBase::onContinue, SERVICE_RUNNING, L"Service Continue",
         L"Service failed to resume.", SERVICE_PAUSED);
}

void ServiceBase::shutdown() {
  // No service state has the value 0, so 0 can mean "no pending report" as the first argument and
  // "the state before the call" as the last.
  change(0, &ServiceBase::onShutdown, SERVICE_STOPPED, L"Service Shutdown", L"Service failed to shut down.", 0);
}

void ServiceBase::onStart(DWORD, LPWSTR*) {}
void ServiceBase::onStop() {}
void ServiceBase::onPause() {}
void ServiceBase::onContinue() {}
void ServiceBase::onShutdown() {}

SERVICE_STATUS ServiceBase::status() const {
  std::lock_guard<std::mutex> lock(statusMutex_);
  return status_;
}

void ServiceBase::setServiceStatus(DWORD state, DWORD exitCode, DWORD specificCode) {
  std::lock_guard<std::mutex> lock(statusMutex_);
  status_.dwCurrentState = state;
  // A starting service takes no control, so no stop can reach it before it runs.
  status_.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : controlsAccepted_;
  status_.dwWin32ExitCode = exitCode;
  if (specificCode == 0) specificCode = serviceSpecificFailure;
  status_.dwServiceSpecificExitCode = exitCode == ERROR_SERVICE_SPECIFIC_ERROR ? specificCode : 0;
  status_.dwWaitHint = 0;
  status_.dwCheckPoint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : checkPointCounter++;
  reporter_(statusHandle_, &status_);
}

void ServiceBase::writeEventLogEntry(const std::wstring& message, WORD type) {
  const HANDLE source = RegisterEventSourceW(nullptr, name_.c_str());
  if (source == nullptr) return;
  LPCWSTR strings[2] = {name_.c_str(), message.c_str()};
  ReportEventW(source, type, 0, 0, nullptr, 2, 0, strings, nullptr);
  DeregisterEventSource(source);
}

void ServiceBase::writeErrorLogEntry(const std::wstring& function, DWORD error) {
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08x", static_cast<unsigned>(error));
  std::wstring message = function + L" failed w/err " + code;
  if (message.size() > 259) message.resize(259);  // the frame's message buffer holds 260 with its end
  writeEventLogEntry(message, EVENTLOG_ERROR_TYPE);
}
