#include "ToolRounds.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the command to its end; its standard output goes to `output` when given, else away.
// The time is the wall-clock time from the start to the end of the child.
bool runOnce(const ToolCommand& command, double& seconds, std::string* output) {
  int pipeFds[2] = {-1, -1};
  if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const std::string& argument : command.argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    ::close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, n);
    ::close(pipeFds[0]);
  }
  if (spawned != 0) return false;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The time "T s" that ends the output line starting with prefix; negative when there is none.
double phaseSeconds(const std::string& output, const std::string& prefix) {
  const size_t line = output.find(prefix);
  if (prefix.empty() || line == std::string::npos) return -1;
  const size_t end = output.find(" s\n", line);
  const size_t start = end == std::string::npos ? end : output.rfind(' ', end - 1);
  if (start == std::string::npos || start < line) return -1;
  return std::stod(output.substr(start + 1, end - start - 1));
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

bool runToolRounds(const std::vector<ToolCommand>& commands, int rounds) {
  std::vector<std::vector<double>> times(commands.size());
  std::vector<std::vector<double>> phases(commands.size());
  for (int round = 0; round <= rounds; ++round) {
    for (size_t i = 0; i < commands.size(); ++i) {
      double seconds = 0;
      std::string output;
      if (!runOnce(commands[i], seconds, commands[i].keepOutput ? &output : nullptr)) {
        std::fprintf(stderr, "scan_bench: %s failed\n", commands[i].label.c_str());
        return false;
      }
      if (round == 0) continue;  // warms the cache
      times[i].push_back(seconds);
      std::printf("round %d: %s %.3f s\n", round, commands[i].label.c_str(), seconds);
      if (!output.empty()) std::printf("%s", output.c_str());
      const double phase = phaseSeconds(output, commands[i].phase);
      if (phase >= 0) phases[i].push_back(phase);
    }
    std::fflush(stdout);
  }
  for (size_t i = 0; i < commands.size(); ++i)
  {
    std::printf("median: %s %.3f s\n", commands[i].label.c_str(), median(times[i]));
    if (!phases[i].empty())
      std::printf("median: %s (%s) %.3f s\n", commands[i].label.c_str(), commands[i].phase.c_str(), median(phases[i]));
  }
  return true;
}
