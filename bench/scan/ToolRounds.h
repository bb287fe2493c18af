#pragma once
// Interleaved rounds of command lines over the same tree: each round runs every command once,
// in order, as a child process timed from outside; the medians are printed at the end, so
// every command meets the same cache and the same load of the machine.
#include <string>
#include <vector>

struct ToolCommand {
  std::string label;               // printed
  std::vector<std::string> argv;   // argv[0] is looked up in PATH
  bool keepOutput = false;         // the child's standard output is printed under the label
  // With keepOutput: the output line starting with this ("full:") ends in "T s"; the median of
  // those times is printed too.
  std::string phase;
};

// Runs `rounds` rounds (after one untimed round that warms the cache) and prints one line per
// command and round, then "median: LABEL T s" per command. Returns false when a command
// could not be started or failed.
bool runToolRounds(const std::vector<ToolCommand>& commands, int rounds);
