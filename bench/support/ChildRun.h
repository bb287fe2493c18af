#pragma once
// A command run as a child process to its end and timed from outside, for the benchmarks
// that put the programs beside the tools people use (du, gdu, jdupes ...).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/base/FileDescriptor.h"

extern char** environ;

// Runs argv (argv[0] looked up on PATH) to its end, its standard output into `output` (thrown
// away when null) and, when `quietErrors`, its standard error thrown away. The wall-clock
// seconds from the start to the end of the child; negative when it could not be started or
// did not exit with status 0.
inline double runChild(const std::vector<std::string>& argv, std::string* output, bool quietErrors) {
  int pipeFds[2] = {-1, -1};
  if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  FileDescriptor readEnd(pipeFds[0]);
  FileDescriptor writeEnd(pipeFds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr)
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (quietErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    writeEnd.reset();
    char buffer[65536];
    for (ssize_t n; spawned == 0 && (n = ::read(readEnd.get(), buffer, sizeof buffer)) > 0;) output->append(buffer, n);
    readEnd.reset();
  }
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}
