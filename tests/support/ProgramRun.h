#pragma once
// The GUI program run as its own process by a test: a fresh account whose folders lie below
// the test's temporary folder, and the wait for the process's end.
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// In the child before exec: HOME, the XDG folders, the temporary folder and the system root
// below `root` (its folders "home", "config", "data", "tmp" and "sys").
inline void useFreshAccount(const std::string& root) {
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  setenv("TEMP", (root + "/tmp").c_str(), 1);
  setenv("KESTRIX_SYSROOT", (root + "/sys").c_str(), 1);
}

// In the child before exec: the account, drive, message boxes, variables and error file that
// startOnFixtureDrive gives the program; false when the error file cannot be made.
inline bool prepareFixtureChild(const std::string& root, const char* boxes,
                                const std::vector<std::pair<std::string, std::string>>& more) {
  useFreshAccount(root);
  setenv("KESTRIX_DRIVES", ("C=" + root + "/c").c_str(), 1);
  setenv("KESTRIX_MESSAGE_BOXES", boxes, 1);
  setenv("LIBC_FATAL_STDERR_", "1", 1);  // the C library's fatal messages in the error file too
  for (const auto& variable : more) setenv(variable.first.c_str(), variable.second.c_str(), 1);
  return freopen((root + "/stderr.txt").c_str(), "w", stderr) != nullptr;
}

// Starts `program` as a child process on a fresh account below `root` (useFreshAccount), with
// the drive C: at `root`/c, its message boxes written as `boxes` says ("stderr", "stderr-yes")
// and its standard error in `root`/stderr.txt; `more` holds further variables for the child.
// Returns the child's pid.
inline pid_t startOnFixtureDrive(const char* program, const std::string& root, const char* boxes = "stderr",
                                 const std::vector<std::pair<std::string, std::string>>& more = {}) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (!prepareFixtureChild(root, boxes, more)) _exit(127);
  execl(program, program, static_cast<char*>(nullptr));
  _exit(127);
}

// The exit status of the process (128 + the signal when a signal ended it); -1 when it has not
// ended within the limit (it is left running).
inline int waitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ends a child that is still running (a test that failed before its end) and reaps it.
inline void killIfRunning(pid_t pid) {
  if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// True when the process runs the program file `program` (its exec has been done).
inline bool processRuns(pid_t pid, const std::filesystem::path& program) {
  std::error_code error;
  const std::filesystem::path image = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  return !error && std::filesystem::equivalent(image, program, error);
}
