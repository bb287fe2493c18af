#include "platform/processes/ProcessTable.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/drives/Environment.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isNumber(const char* text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// /proc/<id>/stat: "pid (comm) state ppid ... num_threads itrealvalue starttime ..."; comm may
// hold blanks and parentheses, so the fields are counted from the last ')'. False for a
// process that ended.
bool readStat(const std::string& folder, ProcessFacts& facts, std::string& command) {
  std::ifstream in(folder + "/stat");
  std::string text;
  if (!in || !std::getline(in, text)) return false;
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  command = text.substr(open + 1, close - open - 1);
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  unsigned long parent = 0;
  if (!(fields >> state >> parent)) return false;
  // A zombie (Z) or a dead process (X) has ended: only its parent has yet to collect it.
  if (state == "Z" || state == "X") return false;
  std::string skipped;
  for (int field = 5; field < 20 && fields >> skipped; ++field) {
  }
  unsigned long threads = 0;
  unsigned long long started = 0;
  fields >> threads >> skipped >> started;
  facts.parentProcessId = static_cast<DWORD>(parent);
  facts.threadCount = static_cast<DWORD>(threads);
  facts.startTime = started;
  return true;
}

// The executable's base name; kernel threads and processes of other users whose link
// cannot be read fall back to the command name.
std::string executableName(const std::string& folder, const std::string& command) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof target - 1);
  if (length <= 0) return command;
  std::string path(target, static_cast<size_t>(length));
  static const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The system root named by KESTRIX_SYSROOT in /proc/<id>/environ (NUL-separated entries).
// A process whose environment cannot be read (another account's) counts as one of the
// default system: the machine's own programs never name another root.
std::string systemRootOf(const std::string& folder) {
  std::ifstream in(folder + "/environ", std::ios::binary);
  if (!in) return systemRootNamedBy(nullptr);
  static const std::string prefix = "KESTRIX_SYSROOT=";
  std::string entry;
  while (std::getline(in, entry, '\0')) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return systemRootNamedBy(entry.c_str() + prefix.size());
  }
  return systemRootNamedBy(nullptr);
}

}  // namespace

std::vector<ProcessFacts> readProcessTable(const std::string& procRoot) {
  std::vector<ProcessFacts> table;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(procRoot.c_str()));
  if (!dir) return table;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!isNumber(entry->d_name)) continue;
    const std::string folder = procRoot + "/" + entry->d_name;
    ProcessFacts facts;
    std::string command;
    if (!readStat(folder, facts, command)) continue;
    facts.processId = static_cast<DWORD>(std::stoul(entry->d_name));
    facts.executableName = executableName(folder, command);
    facts.systemRoot = systemRootOf(folder);
    table.push_back(std::move(facts));
  }
  std::sort(table.begin(), table.end(),
            [](const ProcessFacts& a, const ProcessFacts& b) { return a.processId < b.processId; });
  return table;
}
