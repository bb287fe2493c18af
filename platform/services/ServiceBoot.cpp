/*
 * Keeps one systemd unit in step with the service records in the registry. An update first checks
 * that systemd runs, then lists the records that start automatically; a non-empty list leads to a
 * unit being written and enabled, an empty one to its being disabled and deleted. The unit's text
 * is put together from the helper's path, the system root and the drive map, each quoted for
 * systemd. The host's paths are shared state behind a mutex, and callers work on a copy.
 */
#include "platform/services/ServiceBoot.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/base/RegularFiles.h"
#include "platform/drives/Environment.h"
#include "platform/registry/Registry.h"
#include "platform/services/ServiceRecord.h"

extern char** environ;

namespace {

std::mutex hostMutex;
ServiceBootHost bootHost;

const char* const unitName = "kestrix-services.service";

// Returns a copy, so the lock is not held while files are touched or systemctl runs. The
// environment variable wins over a folder set through setServiceBootHostForTests.
ServiceBootHost host() {
  std::lock_guard<std::mutex> lock(hostMutex);
  ServiceBootHost chosen = bootHost;
  if (const char* folder = std::getenv("KESTRIX_SYSTEMD_FOLDER")) chosen.systemdFolder = folder;
  return chosen;
}

std::string helperProgram(const ServiceBootHost& host) {
  if (!host.helper.empty()) return host.helper;
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string self(path, static_cast<std::size_t>(length));
  // Cuts the running program's path after its last slash: "/opt/k/app" gives
  // "/opt/k/kestrix-services".
  return self.substr(0, self.rfind('/') + 1) + "kestrix-services";
}

// One systemd word: quoted, with \, " and % escaped; false for text that cannot stand in a line.
bool quoted(const std::string& text, std::string& out) {
  out = "\"";
  for (const char c : text) {
    if (c == '\n' || c == '\r') return false;
    if (c == '\\' || c == '"') out += '\\';
    // systemd reads % as the start of a specifier, so it is doubled: 50% "a" becomes "50%% \"a\"".
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return true;
}

// Runs the program directly, without a shell or a PATH search, and waits for it. Death by a signal
// counts as failure, like a non-zero exit code.
bool runSystemctl(const std::string& program, const char* verb) {
  std::string name = unitName;
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(verb), name.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<std::wstring> installedServices() {
  return RegistryKey(RegistryRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services").SubKeyNames();
}

std::vector<std::wstring> automaticServices() {
  std::vector<std::wstring> names;
  for (const std::wstring& name : installedServices()) {
    const RegistryKey key = serviceRecordKey(name);
    LONG start = 0;
    LONG marked = 0;
    // A record without a Start value is left out, while one without a DeleteFlag counts as
    // unmarked.
    if (key.QueryValue(L"Start", &start) && static_cast<DWORD>(start) == SERVICE_AUTO_START &&
        !(key.QueryValue(L"DeleteFlag", &marked) && marked != 0)) {
      names.push_back(name);
    }
  }
  return names;
}

std::string bootUnitText() {
  const std::string helper = helperProgram(host());
  std::string program;
  std::string root;
  if (helper.empty() || !quoted(helper, program) || !quoted("KESTRIX_SYSROOT=" + hostSystemRoot(), root)) return "";
  std::string environment = root;
  if (const char* drives = std::getenv("KESTRIX_DRIVES")) {
    std::string map;
    if (!quoted(std::string("KESTRIX_DRIVES=") + drives, map)) return "";
    environment += " " + map;
  }
  // RemainAfterExit keeps the unit active once the start command has exited; systemd would
  // otherwise have nothing to stop at shutdown, and ExecStop would not run then.
  return "[Unit]\nDescription=Kestrix services\nAfter=local-fs.target\n\n"
         "[Service]\nType=oneshot\nRemainAfterExit=yes\nEnvironment=" + environment +
         "\nExecStart=" + program + " start\nExecStop=" + program + " shutdown\n\n"
         "[Install]\nWantedBy=multi-user.target\n";
}

bool updateBootUnit() {
  const ServiceBootHost boot = host();
  struct stat info {};
  if (::stat(boot.systemdFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return true;
  const std::string unit = boot.unitFolder + "/" + unitName;
  const bool installed = ::lstat(unit.c_str(), &info) == 0;
  if (!automaticServices().empty()) {
    // A unit already in place is not rewritten, so it keeps the system root and drive map it was
    // installed with.
    if (installed) return true;
    const std::string text = bootUnitText();
    if (text.empty()) return false;
    // Written aside, synced and renamed, the folder synced after: never a partial unit.
    if (!replaceFileDurably(unit, unit + ".tmp", text, 0644)) return false;
    return runSystemctl(boot.systemctl, "enable");
  }
  if (!installed) return true;
  // Disabling comes first, while the unit file still exists. The file is removed even if that
  // fails, but the result is true only when both steps worked.
  const bool disabled = runSystemctl(boot.systemctl, "disable");
  return ::unlink(unit.c_str()) == 0 && disabled;
}

void setServiceBootHostForTests(const ServiceBootHost& host) {
  std::lock_guard<std::mutex> lock(hostMutex);
  bootHost = host;
}
