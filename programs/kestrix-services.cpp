// The service manager's helper for start at boot (ServiceBoot.h):
//   kestrix-services start     starts every automatic service
//   kestrix-services shutdown  sends the shutdown control to each running service and waits
//                              until it has stopped
// Exits with 0 when every service got there, 1 otherwise, 2 for a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/services/ServiceBoot.h"
#include "platform/services/ServiceManager.h"

namespace {

// Goes on to the next service after a failure, so one that cannot start doesn't hold back the
// rest; a single failure is enough to make the result false.
bool startAll(SC_HANDLE manager) {
  bool ok = true;
  for (const std::wstring& name : automaticServices()) {
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_START);
    // The null test comes first, so StartServiceW never gets a null handle. A service that is
    // already running counts as started, which lets the start command be repeated.
    if (service == nullptr || (!StartServiceW(service, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)) {
      std::fprintf(stderr, "kestrix-services: %s did not start (%u)\n", wideNameToHost(name).c_str(), GetLastError());
      ok = false;
    }
    if (service != nullptr) CloseServiceHandle(service);
  }
  return ok;
}

bool stopped(SC_HANDLE service) {
  // Each call sets its own deadline, so three services that hang can hold up the shutdown for
  // about 90 seconds. The steady clock keeps the limit unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Zeroed because a failed first query leaves the loop at once: state 0 is not SERVICE_STOPPED,
  // so the answer is then false.
  SERVICE_STATUS status{};
  while (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return status.dwCurrentState == SERVICE_STOPPED;
}

bool shutdownAll(SC_HANDLE manager) {
  bool ok = true;
  for (const std::wstring& name : installedServices()) {
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (service == nullptr) continue;
    SERVICE_STATUS status{};
    // A service that was not active counts as asked; stopped() then confirms its state without a
    // special case.
    const bool asked = ControlService(service, SERVICE_CONTROL_SHUTDOWN, &status) ||
                       GetLastError() == ERROR_SERVICE_NOT_ACTIVE;
    if (!asked || !stopped(service)) {
      std::fprintf(stderr, "kestrix-services: %s did not stop (%u)\n", wideNameToHost(name).c_str(), GetLastError());
      ok = false;
    }
    CloseServiceHandle(service);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is read only when it exists.
  const bool start = argc == 2 && std::strcmp(argv[1], "start") == 0;
  const bool shutdown = argc == 2 && std::strcmp(argv[1], "shutdown") == 0;
  if (!start && !shutdown) {
    std::fprintf(stderr, "usage: kestrix-services start | shutdown\n");
    return 2;
  }
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) {
    std::fprintf(stderr, "kestrix-services: the service manager cannot be opened (%u)\n", GetLastError());
    return 1;
  }
  const bool ok = start ? startAll(manager) : shutdownAll(manager);
  CloseServiceHandle(manager);
  return ok ? 0 : 1;
}
