#pragma once
// Interleaved rounds over the same input: each round runs every contender once, in order (a
// command line as a child process timed from outside, or a run in this process), so every
// contender meets the same cache and the same load of the machine; the medians are printed at
// the end.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/ChildRun.h"

// The middle value (the mean of the two middle ones for an even count); -1 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct ToolCommand {
  std::string label;               // printed
  std::vector<std::string> argv;   // argv[0] is looked up in PATH; empty: `run` instead
  bool keepOutput = false;         // the child's standard output is printed under the label
  // With keepOutput: the output line starting with this ("full:") ends in "T s"; the median of
  // those times is printed too.
  std::string phase{};
  std::function<double()> run{};   // a run in this process: its seconds, negative when it failed
  // Called with the child's standard output after the untimed first round; false stops the
  // rounds (the contender's result disagrees with the others').
  std::function<bool(const std::string& output)> checkFirst{};
  bool quietErrors = false;        // the child's standard error is thrown away
};

namespace tool_rounds_detail {

// The time "T s" that ends the output line starting with prefix; negative when there is none.
inline double phaseSeconds(const std::string& output, const std::string& prefix) {
  const size_t line = output.find(prefix);
  if (prefix.empty() || line == std::string::npos) return -1;
  const size_t end = output.find(" s\n", line);
  const size_t start = end == std::string::npos ? end : output.rfind(' ', end - 1);
  if (start == std::string::npos || start < line) return -1;
  return std::stod(output.substr(start + 1, end - start - 1));
}

}  // namespace tool_rounds_detail

// Runs `rounds` rounds (after one untimed round that warms the cache) and prints one line per
// command and round, then "median: LABEL T s" per command. The medians in the commands' order;
// empty when a command could not be started, failed, or its first output was refused.
inline std::vector<double> runToolRounds(const std::vector<ToolCommand>& commands, int rounds,
                                         const char* program = "bench") {
  std::vector<std::vector<double>> times(commands.size());
  std::vector<std::vector<double>> phases(commands.size());
  for (int round = 0; round <= rounds; ++round) {
    for (size_t i = 0; i < commands.size(); ++i) {
      const ToolCommand& command = commands[i];
      std::string output;
      const bool keep = command.keepOutput || (round == 0 && command.checkFirst);
      const double seconds = command.argv.empty() ? command.run() : runChild(command.argv, keep ? &output : nullptr, command.quietErrors);
      if (seconds < 0 || (round == 0 && command.checkFirst && !command.checkFirst(output))) {
        std::fprintf(stderr, "%s: %s failed\n", program, command.label.c_str());
        return {};
      }
      if (round == 0) continue;  // warms the cache
      times[i].push_back(seconds);
      std::printf("round %d: %s %.3f s\n", round, command.label.c_str(), seconds);
      if (command.keepOutput && !output.empty()) std::printf("%s", output.c_str());
      const double phase = tool_rounds_detail::phaseSeconds(output, command.phase);
      if (phase >= 0) phases[i].push_back(phase);
    }
    std::fflush(stdout);
  }
  std::vector<double> medians;
  for (size_t i = 0; i < commands.size(); ++i) {
    medians.push_back(median(times[i]));
    std::printf("median: %s %.3f s\n", commands[i].label.c_str(), medians.back());
    if (!phases[i].empty())
      std::printf("median: %s (%s) %.3f s\n", commands[i].label.c_str(), commands[i].phase.c_str(), median(phases[i]));
  }
  return medians;
}
