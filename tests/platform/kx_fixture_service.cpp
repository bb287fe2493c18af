// A service for the manager's tests. Its first argument picks its behaviour:
//   (none)        starts at once, accepts stop and shutdown, stops on either; a shutdown
//                 leaves "<system root>/fixture-control" holding the control's number
//   slow-start    stays START_PENDING for two seconds before running
//   no-dispatcher never calls the dispatcher
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/drives/Environment.h"
#include "platform/services/ServiceDispatcher.h"

namespace {

SERVICE_STATUS_HANDLE handle = nullptr;
std::string mode;

void report(DWORD state, DWORD checkPoint = 0) {
  SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, state, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, 0, 0,
                        checkPoint, state == SERVICE_START_PENDING ? 3000u : 0u};
  SetServiceStatus(handle, &status);
}

void handler(DWORD control) {
  if (control == SERVICE_CONTROL_SHUTDOWN) std::ofstream(hostSystemRoot() + "/fixture-control") << control;
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    report(SERVICE_STOP_PENDING, 1);
    report(SERVICE_STOPPED);
  }
}

void serviceMain(DWORD, LPWSTR* arguments) {
  handle = RegisterServiceCtrlHandlerW(arguments[0], handler);
  if (mode == "slow-start") {
    report(SERVICE_START_PENDING, 1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  report(SERVICE_RUNNING);
}

}  // namespace

int main(int argc, char** argv) {
  mode = argc > 1 ? argv[1] : "";
  if (mode == "no-dispatcher") {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  }
  wchar_t name[] = L"kx_fixture_service";
  const SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
