#pragma once
// The reference the scan is measured against: a plain walk of a tree by N threads that
// lists every folder and asks fstatat for every entry, summing the sizes, with no graph and
// no records. Links are not followed.
#include <cstdint>
#include <string>

struct WalkFigures {
  std::uint64_t folders = 0;  // the root included
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;  // logical sizes of the files
};

WalkFigures parallelWalk(const std::string& root, unsigned threads);
