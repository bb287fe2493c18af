#pragma once
// The pieces of qk::Graph::updateIncidenceLists: the two task functions the worker pool
// runs and the split of the member vertices into eight chunks.
#include <cstdint>
#include <vector>

#include "graph/Graph.h"

namespace qk {

// Graphs with fewer member vertices are rebuilt on the calling thread.
constexpr std::uint64_t parallelRebuildThreshold = 32;

// Empties each of the `count` lists (their storage stays allocated); answers 0.
int clearIncidenceChunk(EdgeList** lists, std::uint32_t count);
// Sorts each of the `count` lists stably by edge identifier; answers 0.
int sortIncidenceChunk(EdgeList** lists, std::uint32_t count);

struct IncidenceChunk {
  std::uint64_t first;
  std::uint64_t count;
};

// The chunks of a parallel rebuild of `vertexCount` lists: none below the threshold,
// else eight; chunks 0 to 6 hold vertexCount / 8 lists each and chunk 7 the rest
// (39 gives seven chunks of 4 and one of 11).
std::vector<IncidenceChunk> incidenceChunks(std::uint64_t vertexCount);

// How many worker threads the rebuild pool has started (0 before the first parallel
// rebuild); for tests and diagnostics.
std::size_t incidencePoolThreads();

}  // namespace qk
