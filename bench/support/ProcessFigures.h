#pragma once
// A process's figures as /proc gives them, for the benchmarks that watch a program from
// outside: processor time from a stat file, sizes from the status file.
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// The processor ticks (user and system) in a stat file ("/proc/PID/stat", or a thread's
// "/proc/PID/task/TID/stat"); false when it cannot be read.
inline bool processorTicks(const std::string& statFile, unsigned long long& ticks) {
  std::ifstream in(statFile);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which ends at the last ')': state is field 3, utime
  // and stime are fields 14 and 15.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stoull(field);
    if (number == 15) system = std::stoull(field);
  }
  ticks = user + system;
  return true;
}

// The same in seconds; 0 when the file cannot be read.
inline double processorSeconds(const std::string& statFile) {
  unsigned long long ticks = 0;
  if (!processorTicks(statFile, ticks)) return 0;
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A field of the process's status in bytes ("VmRSS:" the resident size, "RssAnon:" its
// anonymous part, without the mapped files); 0 when it is missing.
inline std::uint64_t statusBytes(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name, 0) == 0) return std::stoull(line.substr(name.size())) * 1024;
  return 0;
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}
