#pragma once
// A deterministic fixture tree for the scan benchmark: the same arguments give the same
// folders, names and file sizes on every machine, so anyone can reproduce a run.
#include <cstdint>
#include <string>

struct TreeFigures {
  std::uint64_t folders = 0;  // below the root
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;  // logical sizes
};

// Creates `folders` folders below root (breadth first, eight children each, named "d<n>")
// and `files` files spread over the root and its folders ("f<n>.dat", sparse, 0 to 64 KiB
// from a fixed pseudo-random sequence). root must not exist or be empty. Throws
// std::runtime_error naming the path that failed.
TreeFigures makeTree(const std::string& root, std::uint64_t folders, std::uint64_t files);
