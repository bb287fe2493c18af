/*
 * Drives the built service program as a child process inside a throwaway folder tree and reads
 * back the files it leaves there. The constructor lays out that tree, run() starts the program
 * with a fixed environment and captures its output, and the state, process id and event queries
 * parse the files afresh at each call. The destructor calls run() again to uninstall, so the tree
 * must still exist at that point.
 */
#include "ServiceProgram.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/FileText.h"

namespace fs = std::filesystem;

std::string serviceProgramPath() { return KESTRIX_SERVICE_PATH; }

ServiceProgram::ServiceProgram() {
  std::string pattern = (fs::temp_directory_path() / "kestrix-service-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  fs::create_directories(systemRoot());
  fs::create_directories(drive());
  // Another account must reach the drive and the system root (the unprivileged cases).
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // ... and the program: the build folder may lie in a folder only its owner can enter (a
  // clone in root's home or in a mktemp -d folder), so other accounts run a copy kept here.
  // The program needs nothing beside itself (its libraries are the system's).
  fs::create_directories(root_ / "bin");
  fs::copy_file(serviceProgramPath(), reachableProgram(), fs::copy_options::overwrite_existing);
  const fs::perms readAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(root_ / "bin", readAndRun);
  fs::permissions(reachableProgram(), readAndRun);
}

ServiceProgram::~ServiceProgram() {
  if (fs::exists(systemRoot() / "registry.reg") && state() != "") run({"-u"});
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ignored);
}

std::vector<std::string> ServiceProgram::environment() const {
  return {"KESTRIX_SYSROOT=" + systemRoot().string(), "KESTRIX_DRIVES=C=" + drive().string(),
          "KESTRIX_SYSTEMD_FOLDER=/nonexistent", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
}

ProgramRun ServiceProgram::run(const std::vector<std::string>& arguments, uid_t uid) const {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  // With uid 0 no account switch happens, so the child keeps the test process's own account.
  const std::string program = uid == 0 ? serviceProgramPath() : reachableProgram().string();
  std::vector<std::string> env = environment();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // Groups go first and the user id last, because a process that has given up root may no longer
    // change its groups. Exit code 126 marks a failed switch, 127 a failed exec.
    if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)) {
      ::_exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ProgramRun result;
  char buffer[4096];
  // Drains the pipe before waiting: a child blocked on a full pipe would never exit. The loop ends
  // once no process holds the write end any more.
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code and yields -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

std::string statusValue(const fs::path& file, const std::string& name) {
  std::istringstream in(readFileText(file.string()));
  for (std::string line; std::getline(in, line);) {
    // Matches only at the line start, so for "pid" the line "pid=412" gives "412". The first match
    // wins.
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  }
  return "";
}

}  // namespace

std::string ServiceProgram::state() const {
  return statusValue(systemRoot() / "services/QkQelService.status", "state");
}

pid_t ServiceProgram::servicePid() const {
  const std::string pid = statusValue(systemRoot() / "services/QkQelService.status", "pid");
  return pid.empty() ? 0 : static_cast<pid_t>(std::stol(pid));
}

bool ServiceProgram::waitForState(const std::string& wanted, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The state is tested before the clock, so a state already reached succeeds even with a limit of
  // zero.
  while (state() != wanted) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<std::string> ServiceProgram::events() const {
  std::vector<std::string> messages;
  std::istringstream in(readFileText((systemRoot() / "eventlog.txt").string()));
  for (std::string line; std::getline(in, line);) {
    // Keeps the text after the last tab. Without a tab, rfind gives npos, npos + 1 wraps to 0 and
    // the whole line is kept.
    messages.push_back(line.substr(line.rfind('\t') + 1));
  }
  return messages;
}
