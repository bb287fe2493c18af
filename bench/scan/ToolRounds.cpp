/*
 * Runs each command once per round, so that slow drifts in machine load fall on all of them alike,
 * and collects wall times plus the phase time found in kept output. Round 0 is run but not
 * recorded, and the first failure ends everything without medians.
 */
#include "ToolRounds.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/ChildRun.h"

namespace {

// The time "T s" that ends the output line starting with prefix; negative when there is none.
double phaseSeconds(const std::string& output, const std::string& prefix) {
  // For "full: 8 folders, 1.234 s" the search finds " s" at the line's end, then the last space
  // before it, leaving "1.234".
  const size_t line = output.find(prefix);
  if (prefix.empty() || line == std::string::npos) return -1;
  const size_t end = output.find(" s\n", line);
  const size_t start = end == std::string::npos ? end : output.rfind(' ', end - 1);
  if (start == std::string::npos || start < line) return -1;
  return std::stod(output.substr(start + 1, end - start - 1));
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; 1.0, 1.2,
// 1.5 and 2.0 give 1.35.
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
      std::string output;
      const double seconds = runChild(commands[i].argv, commands[i].keepOutput ? &output : nullptr, false);
      if (seconds < 0) {
        std::fprintf(stderr, "scan_bench: %s failed\n", commands[i].label.c_str());
        return false;
      }
      if (round == 0) continue;  // warms the cache
      times[i].push_back(seconds);
      std::printf("round %d: %s %.3f s\n", round, commands[i].label.c_str(), seconds);
      if (!output.empty()) std::printf("%s", output.c_str());
      const double phase = phaseSeconds(output, commands[i].phase);
      // A round without a phase time is left out, so phases[i] may be shorter than times[i].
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
