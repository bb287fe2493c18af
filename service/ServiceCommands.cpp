/*
 * Carries out console commands on an installed service by way of the service control manager. A
 * command opens the manager and the service with the rights it needs, makes its change or query,
 * prints the outcome through print() and returns it as a bool; most of them open through open()
 * and a ServiceSession, whose handles close on every return path. Starting and stopping are
 * requests that the manager merely accepts, so startService and stopService poll the status until
 * the service settles or a time limit passes. Error codes are fetched right after the failing
 * call, before further output can replace them.
 */
#include "service/ServiceCommands.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <thread>
#include <vector>

#include "disk/SharedMemory.h"
#include "framework/TextConversion.h"
#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/files/Files.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/ServiceSecurity.h"

namespace {

using Clock = std::chrono::steady_clock;

// Limits two waits: the whole of each waiting phase in stopService, and in startService the time
// without progress when the service gives no wait hint.
constexpr auto patience = std::chrono::seconds(30);
// The Guest's grant: start, stop and read its security; never delete.
constexpr DWORD guestRights = READ_CONTROL | SERVICE_START | SERVICE_STOP;

const wchar_t* const serviceDescription =
    L"Keeps the track of all the changes in the directory structure. If this service is disabled or stopped, your "
    L"Brelvox Kestrix will not be automatically notified of all the changes, meaning that you will have to rescan "
    L"your folders/drives manually in order to keep the directory graphs up-to-date.";

// Explains a StartServiceW error for installService, which prints it on the line after the number.
// The texts bring their own line end, so an unlisted code adds nothing, not even a blank line.
const char* startFailureText(DWORD code) {
  switch (code) {
    case 3: return "The service binary file could not be found.\n";
    case 5: return "Access is denied. The handle does not have the SERVICE_START access right.\n";
    case 6: return "The handle is invalid.\n";
    case 1053:
      return "The process for the service was started, but it did not call StartServiceCtrlDispatcher, or the thread "
             "that called StartServiceCtrlDispatcher may be blocked in a control handler function.\n";
    case 1054: return "A thread could not be created for the service.\n";
    case 1055: return "The database is locked.\n";
    case 1056: return "An instance of the service is already running.\n";
    case 1058: return "The service has been disabled.\n";
    case 1068: return "The service depends on another service that has failed to start.\n";
    case 1069:
      return "The service did not start due to a logon failure. This error occurs if the service is configured to "
             "run under an account that does not have the \"Log on as a service\" right.\n";
    case 1072: return "The service has been marked for deletion.\n";
    case 1075: return "The service depends on a service that does not exist or has been marked for deletion.\n";
    default: return "";
  }
}

// Kept apart from the other tables because a code's meaning depends on the call: 1072 from
// CreateServiceW is about an existing service of the same name, while from StartServiceW it is
// about the service being started.
const char* createFailureText(DWORD code) {
  switch (code) {
    case 5: return "The handle to the SCM database does not have the SC_MANAGER_CREATE_SERVICE access right.\n";
    case 1057:
      return "The account name is invalid or does not exist, or the password is invalid for the account name "
             "specified.\n";
    case 1059: return "A circular service dependency was specified.\n";
    case 1072: return "The specified service already exists in this database and has been marked for deletion.\n";
    case 1073: return "The specified service already exists in this database.\n";
    default: return "";
  }
}

const char* deleteFailureText(DWORD code) {
  switch (code) {
    case 5: return "Access is denied. The handle does not have the DELETE access right.\n";
    case 6: return "The handle is invalid.\n";
    case 1072: return "The service has been marked for deletion.\n";
    default: return "";
  }
}

// Closes a manager or service handle at the end of a scope.
struct Handle {
  // Public so that open() can fill in a handle after construction. Assign to it just while it is
  // null, since the destructor closes the last value alone.
  SC_HANDLE handle;
  explicit Handle(SC_HANDLE value = nullptr) : handle(value) {}
  ~Handle() {
    if (handle != nullptr) CloseServiceHandle(handle);
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  explicit operator bool() const { return handle != nullptr; }
};

}  // namespace

// The manager and the service opened for one command; both close with it.
struct ServiceSession {
  // Members are destroyed in reverse order, so the service handle closes before the manager
  // handle. The type stands outside the unnamed namespace because the class declaration names it
  // in open().
  Handle manager;
  Handle service;
};

namespace {

// Returns false with the last error set by the query, which callers print; they must not read
// status as fresh after that.
bool queryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
  DWORD needed = 0;
  return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                              &needed) != FALSE;
}

// A tenth of the wait hint, at least a second and at most ten.
void pause(DWORD waitHint) {
  // A hint of 0 or 5000 gives 1000 ms, 30000 gives 3000 ms and 200000 is cut from 20000 to 10000
  // ms.
  const DWORD ms = waitHint / 10;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms < 1000 ? 1000 : ms > 10000 ? 10000 : ms));
}

// The wait hint as a span; a hint of 0 allows the default patience rather than none.
Clock::duration hintSpan(DWORD waitHint) {
  // Compared with the time since the last progress, not with the whole wait: a hint of 5000 allows
  // 5 seconds without a new check point, and a hint of 0 allows 30.
  return waitHint == 0 ? Clock::duration(patience) : Clock::duration(std::chrono::milliseconds(waitHint));
}

// Optional strings in the service configuration may be null; they become empty here, so no null
// pointer reaches a %s.
std::string printable(const wchar_t* text) { return text != nullptr ? wideNameToHost(text) : std::string(); }

}  // namespace

ServiceIdentity kestrixServiceIdentity() {
  ServiceIdentity identity;
  identity.description = serviceDescription;
  return identity;
}

// Fills an empty session in two steps. When the second fails, the manager handle is already in the
// session and closes with it in the caller. serviceFailure is a format that must take exactly one
// unsigned number, the error code.
bool ServiceCommands::open(ServiceSession& session, unsigned long managerRights, unsigned long serviceRights,
                           const char* serviceFailure) {
  session.manager.handle = OpenSCManagerW(nullptr, nullptr, static_cast<DWORD>(managerRights));
  if (!session.manager) {
    print("OpenSCManager failed (%u)\n", GetLastError());
    return false;
  }
  session.service.handle = OpenServiceW(session.manager.handle, identity_.name.c_str(), static_cast<DWORD>(serviceRights));
  if (!session.service) {
    print(serviceFailure, GetLastError());
    return false;
  }
  return true;
}

// name_ is converted from identity_.name after the move into identity_, which works because
// identity_ is declared before name_ in the class; swapping the declarations would read an unset
// member. The stream is held by reference and must outlive this object.
ServiceCommands::ServiceCommands(std::ostream& out, ServiceIdentity identity)
    : out_(out), identity_(std::move(identity)), name_(wideNameToHost(identity_.name)) {}

void ServiceCommands::printStartFailure(unsigned long exitCode, unsigned long specificCode) {
  std::string why;
  // The specific code has a meaning just beside ERROR_SERVICE_SPECIFIC_ERROR, and the callback may
  // be unset. With exit code 5, for example, the callback is skipped and the system's text for 5
  // is printed.
  if (exitCode == ERROR_SERVICE_SPECIFIC_ERROR && startFailure_) why = startFailure_(specificCode);
  if (why.empty()) why = wideToUtf8(systemErrorText(static_cast<std::uint32_t>(exitCode)));
  print("The service did not start: %s\n", why.c_str());
}

void ServiceCommands::print(const char* format, ...) {
  char buffer[1024];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length the full text would have had, so the write is capped: a text of
  // 2000 characters is cut to 1023, leaving out the terminating null. A negative result, a
  // formatting error, writes nothing.
  if (length > 0) out_.write(buffer, std::min<int>(length, sizeof buffer - 1));
  // Flushed each time so that progress output without a line end, such as the dots while stopping,
  // shows at once.
  out_.flush();
}

bool ServiceCommands::installService() {
  std::wstring binary = identity_.binaryPath;
  if (binary.empty()) {
    wchar_t path[261];
    const DWORD length = GetModuleFileNameW(nullptr, path, 261);
    // A path that does not fit is cut and the returned length equals the buffer size, 261. That
    // counts as a failure, as a cut path would register the wrong program.
    if (length == 0 || length >= 261) {
      print("GetModuleFileName failed w/err 0x%08lx\n", static_cast<unsigned long>(GetLastError()));
      return false;
    }
    binary.assign(path, length);
  }
  Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
  if (!manager) {
    const DWORD code = GetLastError();
    print("OpenSCManager failed (%u). ", code);
    if (code == ERROR_ACCESS_DENIED) print("The requested access was denied. Administrator privileges are required.");
    if (code == ERROR_DATABASE_DOES_NOT_EXIST) print("The specified database does not exist.");
    print("\n");
    return false;
  }
  // Full access on the new handle lets it serve for setting the description and for starting the
  // service below, without a second open. The service starts with the system and runs under
  // LocalSystem.
  Handle created(CreateServiceW(manager.handle, identity_.name.c_str(), identity_.displayName.c_str(),
                                SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, L"", L"LocalSystem", nullptr));
  if (!created) {
    const DWORD code = GetLastError();
    print("CreateService failed (%u) %s", code, createFailureText(code));
    return false;
  }
  print("%s is installed.\n", name_.c_str());
  // The structure wants a writable pointer, so it borrows the member's buffer for the call. A
  // failure here is printed but does not end the installation, since the service works without a
  // description.
  SERVICE_DESCRIPTIONW description{identity_.description.data()};
  if (!ChangeServiceConfig2W(created.handle, SERVICE_CONFIG_DESCRIPTION, &description)) {
    print("ChangeServiceConfig2 failed\n");
  }
  // The service stays installed when this fails, although the command returns false. Success means
  // that the start request was accepted; unlike startService, nothing here waits for RUNNING.
  if (!StartServiceW(created.handle, 0, nullptr)) {
    const DWORD code = GetLastError();
    print("StartService failed (%u).\n%s", code, startFailureText(code));
    return false;
  }
  return true;
}

bool ServiceCommands::uninstallService() {
  ServiceSession session;
  // Asks for just the rights used below: stop, status query and delete.
  if (!open(session, SC_MANAGER_CONNECT, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE, "OpenService failed (%u).\n")) return false;
  SC_HANDLE service = session.service.handle;
  SERVICE_STATUS status{};
  // A service that is not running refuses the control, which is no error here: the block is
  // skipped and the deletion goes ahead.
  if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
    print("Stopping %s.", name_.c_str());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Ends when the service leaves STOP_PENDING or can no longer be queried; the state last read
    // then decides which message follows.
    while (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOP_PENDING) {
      print(".");
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    print(status.dwCurrentState == SERVICE_STOPPED ? "\n%s is stopped.\n" : "\n%s failed to stop.\n", name_.c_str());
  }
  // Deletion marks the entry; the manager drops it once the service has stopped and the open
  // handles to it, this session's included, are closed.
  if (!DeleteService(service)) {
    const DWORD code = GetLastError();
    print("DeleteService failed (%u).\n%s", code, deleteFailureText(code));
    return false;
  }
  // A service that did not stop (it did not answer the stop control) stays until it stops.
  if (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED) {
    print("%s is marked for removal and is removed when it stops.\n", name_.c_str());
    return false;
  }
  print("%s is removed.\n", name_.c_str());
  return true;
}

// Works in three phases: wait out a stop that is still under way, request the start, then wait for
// the start to finish. Both waits measure time since the check point last rose, so a slow service
// that keeps reporting progress is not given up.
bool ServiceCommands::startService() {
  ServiceSession session;
  if (!open(session, SC_MANAGER_ALL_ACCESS, SERVICE_ALL_ACCESS)) return false;
  SC_HANDLE service = session.service.handle;
  SERVICE_STATUS_PROCESS status{};
  if (!queryStatus(service, status)) {
    print("QueryServiceStatusEx failed (%u)\n", GetLastError());
    return false;
  }
  // PAUSED and the other pending states count as running too, so the command returns true for them
  // without changing anything.
  if (status.dwCurrentState != SERVICE_STOPPED && status.dwCurrentState != SERVICE_STOP_PENDING) {
    print("Cannot start the service because it is already running\n");
    return true;
  }
  // Baseline for the progress test. A service built on ServiceBase reports a wait hint of 0 and
  // one check point for each pending state, so unless its hook reports again it is polled every
  // second and given up after 30 seconds.
  DWORD checkPoint = status.dwCheckPoint;
  Clock::time_point progress = Clock::now();
  while (status.dwCurrentState == SERVICE_STOP_PENDING) {
    pause(status.dwWaitHint);
    if (!queryStatus(service, status)) {
      print("QueryServiceStatusEx failed (%u)\n", GetLastError());
      return false;
    }
    if (status.dwCheckPoint > checkPoint) {
      checkPoint = status.dwCheckPoint;
      progress = Clock::now();
    } else if (Clock::now() - progress > hintSpan(status.dwWaitHint)) {
      print("Timeout waiting for service to stop\n");
      return false;
    }
  }
  // Reached with the service in some state other than STOP_PENDING; if that is not a startable
  // one, this call fails and its code is printed.
  if (!StartServiceW(service, 0, nullptr)) {
    print("StartService failed (%u)\n", GetLastError());
    return false;
  }
  print("Service start pending...\n");
  if (!queryStatus(service, status)) {
    print("QueryServiceStatusEx failed (%u)\n", GetLastError());
    return false;
  }
  // Both are taken anew, because the check point and the time of the stop phase say nothing about
  // the progress of the start.
  checkPoint = status.dwCheckPoint;
  progress = Clock::now();
  while (status.dwCurrentState == SERVICE_START_PENDING) {
    pause(status.dwWaitHint);
    if (!queryStatus(service, status)) {
      print("QueryServiceStatusEx failed (%u)\n", GetLastError());
      // Leaves the loop rather than the method, so the report below still shows the last status
      // read, which is START_PENDING at this point, and the command returns false.
      break;
    }
    if (status.dwCheckPoint > checkPoint) {
      checkPoint = status.dwCheckPoint;
      progress = Clock::now();
    } else if (Clock::now() - progress > hintSpan(status.dwWaitHint)) {
      break;
    }
  }
  if (status.dwCurrentState == SERVICE_RUNNING) {
    print("Service started successfully.\n");
    return true;
  }
  print("Service not started. \n  Current State: %u\n  Exit Code: %u\n  Check Point: %u\n  Wait Hint: %u\n",
        status.dwCurrentState, status.dwWin32ExitCode, status.dwCheckPoint, status.dwWaitHint);
  // A start that merely ran out of time is still START_PENDING and has no exit code to explain. A
  // service that ended with exit code 0 gives no reason either.
  if (status.dwCurrentState == SERVICE_STOPPED && status.dwWin32ExitCode != 0) {
    printStartFailure(status.dwWin32ExitCode, status.dwServiceSpecificExitCode);
  }
  return false;
}

bool ServiceCommands::stopService() {
  // Taken before the session opens, so the 30 seconds for a stop already under way run from the
  // beginning of the command. The stop requested further down gets its own 30 seconds from asked.
  const Clock::time_point begun = Clock::now();
  ServiceSession session;
  if (!open(session, SC_MANAGER_ALL_ACCESS, SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS)) return false;
  SC_HANDLE service = session.service.handle;
  SERVICE_STATUS_PROCESS status{};
  if (!queryStatus(service, status)) {
    print("QueryServiceStatusEx failed (%u)\n", GetLastError());
    return false;
  }
  if (status.dwCurrentState == SERVICE_STOPPED) {
    print("Service is already stopped.\n");
    return true;
  }
  // Another party has asked for the stop, so no second control is sent while it is pending. If the
  // service leaves STOP_PENDING for a state other than STOPPED, the code goes on and sends its
  // own.
  while (status.dwCurrentState == SERVICE_STOP_PENDING) {
    print("Service stop pending...\n");
    pause(status.dwWaitHint);
    if (!queryStatus(service, status)) {
      print("QueryServiceStatusEx failed (%u)\n", GetLastError());
      return false;
    }
    if (status.dwCurrentState == SERVICE_STOPPED) {
      print("Service stopped successfully.\n");
      return true;
    }
    if (Clock::now() - begun > patience) {
      print("Service stop timed out.\n");
      return false;
    }
  }
  // A failure here is printed only; the manager itself refuses the stop below while running
  // services depend on this one.
  if (!stopDependentServices()) print("Failed to stop dependent services.\n");
  SERVICE_STATUS stopped{};
  if (!ControlService(service, SERVICE_CONTROL_STOP, &stopped)) {
    print("ControlService failed (%u)\n", GetLastError());
    return false;
  }
  const Clock::time_point asked = Clock::now();
  // ControlService fills the older SERVICE_STATUS, so the two fields that the loop reads first are
  // carried over. Later rounds take them from queryStatus.
  status.dwCurrentState = stopped.dwCurrentState;
  status.dwWaitHint = stopped.dwWaitHint;
  while (status.dwCurrentState != SERVICE_STOPPED) {
    // Sleeps for the whole hint, not a tenth of it as pause() does; a hint of 0 means one second.
    std::this_thread::sleep_for(std::chrono::milliseconds(status.dwWaitHint == 0 ? 1000 : status.dwWaitHint));
    if (!queryStatus(service, status)) {
      print("QueryServiceStatusEx failed (%u)\n", GetLastError());
      return false;
    }
    // The state is tested before the time, so a service found STOPPED at a late poll counts as
    // stopped even when the 30 seconds are over.
    if (status.dwCurrentState != SERVICE_STOPPED && Clock::now() - asked > patience) {
      print("Wait for SERVICE_STOPPED timed out\n");
      return false;
    }
  }
  print("Service stopped successfully\n");
  return true;
}

// No service here depends on another (EnumDependentServicesW answers none), so this succeeds
// once the enumeration does.
bool ServiceCommands::stopDependentServices() {
  // Opens handles of its own rather than sharing the caller's, with just the right to enumerate.
  // When the manager cannot be opened, the service handle stays null, so the one test of it covers
  // both failures.
  Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  Handle service(manager ? OpenServiceW(manager.handle, identity_.name.c_str(), SERVICE_ENUMERATE_DEPENDENTS)
                         : nullptr);
  DWORD needed = 0;
  DWORD count = 0;
  if (!service) return false;
  if (EnumDependentServicesW(service.handle, SERVICE_ACTIVE, nullptr, 0, &needed, &count)) return true;
  return GetLastError() == ERROR_MORE_DATA && count == 0;
}

bool ServiceCommands::setStartType(unsigned long startType, const char* done) {
  ServiceSession session;
  if (!open(session, SC_MANAGER_ALL_ACCESS, SERVICE_CHANGE_CONFIG)) return false;
  SC_HANDLE service = session.service.handle;
  // SERVICE_NO_CHANGE and the null arguments leave the other settings as they are. A running
  // service keeps running; the new start type matters from the next start on.
  if (!ChangeServiceConfigW(service, SERVICE_NO_CHANGE, static_cast<DWORD>(startType), SERVICE_NO_CHANGE,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    print("ChangeServiceConfig failed (%u)\n", GetLastError());
    return false;
  }
  // Passed as an argument, not as the format, so a percent sign in the text would print as it is.
  print("%s", done);
  return true;
}

bool ServiceCommands::enableService() {
  // Sets a start on request, not the automatic start that installService chooses: after a disable
  // and an enable the service no longer starts with the system by itself.
  return setStartType(SERVICE_DEMAND_START, "Service enabled successfully.\n");
}

bool ServiceCommands::disableService() { return setStartType(SERVICE_DISABLED, "Service disabled successfully.\n"); }

bool ServiceCommands::describeService(const std::wstring& text) {
  ServiceSession session;
  if (!open(session, SC_MANAGER_ALL_ACCESS, SERVICE_CHANGE_CONFIG)) return false;
  SC_HANDLE service = session.service.handle;
  // The description structure needs a writable pointer and the parameter is const; the copy has to
  // live until the call returns.
  std::wstring copy = text;
  SERVICE_DESCRIPTIONW description{copy.data()};
  if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description)) {
    print("ChangeServiceConfig2 failed\n");
    return false;
  }
  print("Service description updated successfully.\n");
  return true;
}

// Reads the service's present access list, merges one entry for the Guest account into it and
// writes the result back, so the entries of other accounts survive. Reading needs READ_CONTROL and
// writing needs WRITE_DAC.
bool ServiceCommands::grantGuestAccess() {
  ServiceSession session;
  if (!open(session, SC_MANAGER_ALL_ACCESS, READ_CONTROL | WRITE_DAC)) return false;
  SC_HANDLE service = session.service.handle;
  DWORD needed = 0;
  // Asks for the size alone. Failing with ERROR_INSUFFICIENT_BUFFER is the expected outcome and
  // sets needed; another error ends the command.
  if (!QueryServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, nullptr, 0, &needed) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    print("QueryServiceObjectSecurity failed (%u)\n", GetLastError());
    return false;
  }
  std::vector<BYTE> current(needed);
  if (!QueryServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, current.data(), needed, &needed)) {
    print("QueryServiceObjectSecurity failed (%u)\n", GetLastError());
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  // list points into current, so that buffer must stay alive and unchanged until SetEntriesInAclW
  // has read it.
  if (!GetSecurityDescriptorDacl(current.data(), &present, &list, &defaulted)) {
    print("GetSecurityDescriptorDacl failed(%u)\n", GetLastError());
    return false;
  }
  wchar_t guest[] = L"GUEST";
  EXPLICIT_ACCESS_W entry{};
  // SET_ACCESS replaces what the account had before instead of adding to it, so running the
  // command twice gives the same list. The entry keeps a pointer to guest, which is therefore a
  // local array that outlives the merge.
  BuildExplicitAccessWithNameW(&entry, guest, guestRights, SET_ACCESS, NO_INHERITANCE);
  PACL merged = nullptr;
  const DWORD code = SetEntriesInAclW(1, &entry, list, &merged);
  if (code != ERROR_SUCCESS) {
    print("SetEntriesInAcl failed(%u)\n", code);
    return false;
  }
  SECURITY_DESCRIPTOR descriptor{};
  bool done = false;
  // An else-if chain instead of early returns, so that each outcome reaches LocalFree. The
  // descriptor refers to merged without copying it, which is why the list is freed only after the
  // manager has taken it.
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) {
    print("InitializeSecurityDescriptor failed(%u)\n", GetLastError());
  } else if (!SetSecurityDescriptorDacl(&descriptor, TRUE, merged, FALSE)) {
    print("SetSecurityDescriptorDacl failed(%u)\n", GetLastError());
  } else if (!SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, &descriptor)) {
    // DACL_SECURITY_INFORMATION limits the write to the access list; owner and group stay as they
    // were, though the new descriptor has none.
    print("SetServiceObjectSecurity failed(%u)\n", GetLastError());
  } else {
    print("Service DACL updated successfully\n");
    done = true;
  }
  LocalFree(merged);
  return done;
}

// The parameter hides the method of the same name, hence this->print throughout. With print false,
// the method does the same reads silently and serves as a test of whether the service can be read.
bool ServiceCommands::queryService(bool print) {
  // Connect and query rights only, so that every account can read the configuration.
  Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    if (print) this->print("OpenSCManager failed (%u)\n", GetLastError());
    return false;
  }
  Handle opened(OpenServiceW(manager.handle, identity_.name.c_str(), SERVICE_QUERY_CONFIG));
  if (!opened) {
    if (print) this->print("OpenService failed (%u)\n", GetLastError());
    return false;
  }
  SC_HANDLE service = opened.handle;
  DWORD needed = 0;
  // This call is expected to fail and only sets needed. Its result is ignored because a needed of
  // 0 shows that even the size could not be had.
  QueryServiceConfigW(service, nullptr, 0, &needed);
  // Sized in bytes for the structure and the strings behind it. The string pointers in config lead
  // into this buffer, so it must live until the last line is printed.
  std::vector<BYTE> configBuffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(configBuffer.data());
  if (needed == 0 || !QueryServiceConfigW(service, config, needed, &needed)) {
    if (print) this->print("QueryServiceConfig failed (%u)", GetLastError());
    return false;
  }
  // Reset so that a failed size query leaves 0 instead of the size of the configuration, which
  // would look like a valid answer.
  needed = 0;
  QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, nullptr, 0, &needed);
  std::vector<BYTE> descriptionBuffer(needed);
  if (needed == 0 ||
      !QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, descriptionBuffer.data(), needed, &needed)) {
    if (print) this->print("QueryServiceConfig2 failed (%u)", GetLastError());
    return false;
  }
  if (!print) return true;
  const auto* description = reinterpret_cast<SERVICE_DESCRIPTIONW*>(descriptionBuffer.data());
  this->print("%s configuration:\n", name_.c_str());
  this->print("Type:             0x%x\n", config->dwServiceType);
  this->print("Start Type:       0x%x\n", config->dwStartType);
  this->print("Error Control:    0x%x\n", config->dwErrorControl);
  this->print("Account:          %s\n", printable(config->lpServiceStartName).c_str());
  this->print("Binary path:      %s\n", printable(config->lpBinaryPathName).c_str());
  const struct {
    const char* format;
    std::string text;
  } optional[] = {{"Display Name:      %s\n", printable(config->lpDisplayName)},
                  {"Description:      %s\n", printable(description->lpDescription)},
                  {"Load order group: %s\n", printable(config->lpLoadOrderGroup)}};
  // A setting without a value is left out entirely instead of printed as a bare label; the lines
  // above appear in any case.
  for (const auto& line : optional) {
    if (!line.text.empty()) this->print(line.format, line.text.c_str());
  }
  // A tag of 0 means that none is assigned.
  if (config->dwTagId != 0) this->print("Tag ID:           %u\n", config->dwTagId);
  const std::string dependency = printable(config->lpDependencies);
  if (!dependency.empty()) this->print("Dependencies:     %s\n", dependency.c_str());
  return true;
}
