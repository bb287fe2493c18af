#pragma once
// The console commands that act on the service through the service manager: install, remove,
// start, stop, enable, disable, describe, grant the Guest account access and print the
// configuration. Each prints what it did or why it failed and returns whether it reached
// what was asked (a service already running or already stopped counts), for the exit code.
#include <iosfwd>
#include <functional>
#include <string>
#include <utility>

struct ServiceIdentity {
  std::wstring name = L"QkQelService";
  std::wstring displayName = L"Brelvox Kestrix Service";
  std::wstring description;
  std::wstring binaryPath;  // empty: the running program (GetModuleFileNameW)
};
// The service as this program installs it.
ServiceIdentity kestrixServiceIdentity();

struct ServiceSession;

class ServiceCommands {
 public:
  ServiceCommands(std::ostream& out, ServiceIdentity identity);

  bool installService();
  bool uninstallService();
  bool startService();
  bool stopService();
  bool grantGuestAccess();
  // True when the configuration and the description could be read (the service exists).
  bool queryService(bool print);
  bool enableService();
  bool disableService();
  bool describeService(const std::wstring& description);

  // Why a start ended with this service-specific exit code, as the console says it; empty when
  // the code means nothing particular (then the system's text for the exit code is printed).
  using StartFailureText = std::function<std::string(unsigned long specificCode)>;
  void setStartFailureText(StartFailureText text) { startFailure_ = std::move(text); }

 private:
  // Opens the manager and the service, printing a failure to open either.
  bool open(ServiceSession& session, unsigned long managerRights, unsigned long serviceRights,
            const char* serviceFailure = "OpenService failed (%u)\n");
  bool stopDependentServices();
  bool setStartType(unsigned long startType, const char* done);
  void print(const char* format, ...);
  // After a start that ended stopped with a failure: "The service did not start: <why>\n".
  void printStartFailure(unsigned long exitCode, unsigned long specificCode);

  std::ostream& out_;
  ServiceIdentity identity_;
  std::string name_;  // the name as printed
  StartFailureText startFailure_;
};
