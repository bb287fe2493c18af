#include "platform/base/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The process's cgroup v2 path ("/a/b"), from the "0::" line; false without one.
bool unifiedCgroupPath(const std::string& root, std::string& path) {
  std::ifstream in(root + "/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0::", 0) != 0) continue;
    path = line.substr(3);
    return !path.empty() && path[0] == '/';
  }
  return false;
}

// The limit one "cpu.max" file sets ("<quota> <period>", or "max <period>"); 0 for none.
unsigned cpuMaxLimit(const std::string& file) {
  std::ifstream in(file);
  std::string quotaText;
  unsigned long long period = 100000;
  if (!(in >> quotaText) || quotaText == "max") return 0;
  in >> period;
  unsigned long long quota = 0;
  std::istringstream number(quotaText);
  if (!(number >> quota) || !number.eof() || period == 0) return 0;
  const unsigned long long count = std::max<unsigned long long>((quota + period - 1) / period, 1);
  return static_cast<unsigned>(std::min<unsigned long long>(count, 1u << 20));
}

}  // namespace

unsigned cgroupProcessorLimit(const std::string& root) {
  std::string path;
  if (!unifiedCgroupPath(root, path)) return 0;
  unsigned limit = 0;
  // A parent's limit holds for every cgroup below it: the tightest on the way up counts.
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const unsigned here = cpuMaxLimit(root + "/sys/fs/cgroup" + (path == "/" ? "" : path) + "/cpu.max");
    if (here != 0 && (limit == 0 || here < limit)) limit = here;
    if (path == "/") break;
    const std::size_t slash = path.rfind('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return limit;
}

unsigned usableProcessors() {
  unsigned count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
  if (count == 0) {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    count = online > 0 ? static_cast<unsigned>(online) : std::thread::hardware_concurrency();
  }
  const unsigned limit = cgroupProcessorLimit("");
  if (limit != 0) count = std::min(count, limit);
  return std::max(count, 1u);
}
