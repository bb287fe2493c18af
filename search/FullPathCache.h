#pragma once
// A folder's full path through its FullPath value, the cache the searches fill on their
// threads while the main thread reads it (result tabs of earlier searches). Every read and
// write of the value goes through these functions, under one process-wide lock.
#include <cstdint>
#include <string>

namespace qk {
class Graph;
class Vertex;
}  // namespace qk

// The cached path; empty when none was built yet.
std::wstring readFullPath(qk::Vertex* folder, std::uint64_t fullPathIndex);

// The cached path; when it is empty, the path from the root in the graph (getFullPath) is
// built and stored first. Empty when the folder is not below the root.
std::wstring cachedFullPath(qk::Vertex* folder, qk::Vertex* root, qk::Graph* graph, std::uint64_t fullPathIndex);
