#pragma once
// The running processes, read from /proc.
#include <string>
#include <vector>

#include "platform/base/Types.h"

struct ProcessFacts {
  DWORD processId = 0;
  DWORD parentProcessId = 0;
  DWORD threadCount = 0;
  ULONGLONG startTime = 0;  // clock ticks after boot when it started
  std::string executableName;  // base name of the executable, host bytes, without ".exe"
  // The system root its environment names (as hostSystemRoot reads it); the default one when
  // its environment cannot be read (another account's process).
  std::string systemRoot;
};

// Every running process visible in procRoot at the moment of the call, in ascending id
// order. A process that has ended (a zombie its parent has not collected) or ends while it is
// read is left out.
std::vector<ProcessFacts> readProcessTable(const std::string& procRoot = "/proc");
