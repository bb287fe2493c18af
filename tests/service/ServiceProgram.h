#pragma once
// The built service program run as users run it: its own process with a temporary system root,
// fixture drives on temporary folders, and no systemd (the host's units are never touched).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
  std::string output;  // standard output
  int exitCode = -1;   // as the shell sees it (modulo 256)
};

class ServiceProgram {
 public:
  // A fresh temporary root holding "sys" (the system root) and "C" (the drive C:).
  ServiceProgram();
  // Removes the service when it is installed (so no service process outlives the test) and the
  // temporary root.
  ~ServiceProgram();
  ServiceProgram(const ServiceProgram&) = delete;
  ServiceProgram& operator=(const ServiceProgram&) = delete;

  // Runs the program with the arguments, as root or (uid not 0) as that account, which runs the
  // copy in reachableProgram().
  ProgramRun run(const std::vector<std::string>& arguments, uid_t uid = 0) const;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path systemRoot() const { return root_ / "sys"; }
  std::filesystem::path drive() const { return root_ / "C"; }
  // A copy of the built program that every account can reach and run.
  std::filesystem::path reachableProgram() const { return root_ / "bin/KestrixService"; }
  std::filesystem::path blockFile() const { return systemRoot() / "ProgramData/Brelvox/Shared/Brelvox.QEL"; }
  std::filesystem::path changeFolder() const { return systemRoot() / "ProgramData/Brelvox/Kestrix/Service"; }
  // The environment every run gets (and the test process sets for its own calls).
  std::vector<std::string> environment() const;

  // The state in the service's status file ("RUNNING", "STOPPED", ...); empty when there is none.
  std::string state() const;
  // Waits until the status file shows the state; false after the limit.
  bool waitForState(const std::string& wanted, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // The process id in the status file; 0 when there is none.
  pid_t servicePid() const;
  // The message strings of the event log, one per event, in order.
  std::vector<std::string> events() const;

 private:
  std::filesystem::path root_;
};

// The built program's path.
std::string serviceProgramPath();
