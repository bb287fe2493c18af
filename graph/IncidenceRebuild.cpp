#include "graph/IncidenceRebuild.h"

#include <algorithm>
#include <array>
#include <future>

#include "graph/IncidencePool.h"

namespace qk {
namespace {

constexpr std::size_t chunkCount = 8;

thread_pool<int>& rebuildPool() {
  // Built on the first parallel rebuild (static initialisation is safe against concurrent
  // first calls); its workers are stopped and joined at process exit.
  static thread_pool<int> pool;
  return pool;
}

// Stable: equal identifiers (only a self-loop's two entries) keep their order. Lists are
// short in folder trees, where insertion sort beats a merge sort's buffer allocation.
void sortList(EdgeList& list) {
  if (list.size() <= 16) {
    for (std::size_t i = 1; i < list.size(); ++i) {
      Edge* edge = list[i];
      std::size_t j = i;
      for (; j > 0 && edgeIdLess(edge, list[j - 1]); --j) list[j] = list[j - 1];
      list[j] = edge;
    }
  } else {
    std::stable_sort(list.begin(), list.end(), edgeIdLess);
  }
}

// Runs one phase: task k calls `function` on chunk k; submitted from chunk 7 down to 0,
// awaited from 0 up, so the caller returns only when every chunk is done.
void runPhase(thread_pool<int>& pool, int (*function)(EdgeList**, std::uint32_t),
              std::vector<EdgeList*>& lists, const std::vector<IncidenceChunk>& chunks) {
  std::array<std::packaged_task<int()>, chunkCount> tasks;
  std::array<std::future<int>, chunkCount> results;
  for (std::size_t k = 0; k < chunkCount; ++k) {
    EdgeList** first = lists.data() + chunks[k].first;
    auto count = static_cast<std::uint32_t>(chunks[k].count);
    tasks[k] = std::packaged_task<int()>([function, first, count] { return function(first, count); });
    results[k] = tasks[k].get_future();
  }
  for (std::size_t k = chunkCount; k-- > 0;) pool.submit(tasks[k]);
  for (auto& result : results) result.get();
}

}  // namespace

int clearIncidenceChunk(EdgeList** lists, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) lists[i]->clear();
  return 0;
}

int sortIncidenceChunk(EdgeList** lists, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) sortList(*lists[i]);
  return 0;
}

std::vector<IncidenceChunk> incidenceChunks(std::uint64_t vertexCount) {
  std::vector<IncidenceChunk> chunks;
  if (vertexCount < parallelRebuildThreshold) return chunks;
  std::uint64_t size = vertexCount / chunkCount;
  for (std::uint64_t k = 0; k + 1 < chunkCount; ++k) chunks.push_back({k * size, size});
  chunks.push_back({(chunkCount - 1) * size, vertexCount - (chunkCount - 1) * size});
  return chunks;
}

std::size_t incidencePoolThreads() { return rebuildPool().startedCount(); }

void Graph::updateIncidenceLists(bool rebuild) {
  if (!rebuild) {
    incidenceDirty_ = false;
    return;
  }
  if (!incidenceDirty_) return;
  auto appendEdges = [this] {
    // The endpoints are looked up a batch of edges at a time: look-ups that do not wait for
    // each other let the processor overlap their cache misses.
    constexpr std::size_t batch = 16;
    Edge* edges[batch];
    VertexRecord* ends[2 * batch];
    for (auto member = edges_.begin(); member != edges_.end();) {
      std::size_t count = 0;
      for (; count < batch && member != edges_.end(); ++member) edges[count++] = member->first;
      for (std::size_t i = 0; i < count; ++i) {
        ends[2 * i] = findRecord(edges[i]->first());
        ends[2 * i + 1] = findRecord(edges[i]->second());
      }
      for (std::size_t i = 0; i < 2 * count; ++i)
        if (ends[i] != nullptr) ends[i]->incidentEdges.push_back(edges[i / 2]);
    }
  };
  std::vector<IncidenceChunk> chunks = incidenceChunks(vertices_.size());
  if (chunks.empty()) {
    for (auto& member : vertices_) member.second.incidentEdges.clear();
    appendEdges();
    for (auto& member : vertices_) sortList(member.second.incidentEdges);
  } else {
    thread_pool<int>& pool = rebuildPool();
    pool.start();
    std::vector<EdgeList*> lists;
    lists.reserve(vertices_.size());
    for (auto& member : vertices_) lists.push_back(&member.second.incidentEdges);
    runPhase(pool, clearIncidenceChunk, lists, chunks);
    appendEdges();
    runPhase(pool, sortIncidenceChunk, lists, chunks);
  }
  clearComponents();
  incidenceDirty_ = false;
}

}  // namespace qk
