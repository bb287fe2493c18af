#include "disk/StaleFolders.h"

#include <mutex>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/Children.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/RecordChunks.h"

namespace {

bool upToDateOf(qk::Vertex* folder, std::uint64_t index) {
  return folder->ownProperties()->at<filesy::UpToDate>(index).get();
}

}  // namespace

void StaleFolders::setUpToDate(qk::Vertex* folder, std::uint64_t upToDateIndex, bool upToDate) {
  folder->ownProperties()->at<filesy::UpToDate>(upToDateIndex).set(upToDate);
  if (upToDate) {
    folders_.erase(folder);
  } else {
    folders_.insert(folder);
    const auto read = reading_.find(folder);
    if (read != reading_.end()) read->second = true;
  }
}

bool StaleFolders::endRead(qk::Vertex* folder, std::uint64_t upToDateIndex) {
  const auto read = reading_.find(folder);
  if (read == reading_.end()) return false;
  const bool marked = read->second;
  reading_.erase(read);
  if (!marked) setUpToDate(folder, upToDateIndex, true);
  return !marked;
}

void StaleFolders::forgetSubtree(qk::Graph& graph, qk::Vertex* folder) {
  if ((folders_.empty() && reading_.empty()) || !graph.containsVertex(folder)) return;
  graph.updateIncidenceLists(true);
  // Disk graphs are forests; the step limit only ends the walk in a graph with a cycle.
  std::uint64_t steps = graph.order();
  for (std::vector<qk::Vertex*> pending{folder}; !pending.empty() && steps-- > 0;) {
    if (folders_.empty() && reading_.empty()) break;
    qk::Vertex* current = pending.back();
    pending.pop_back();
    folders_.erase(current);
    reading_.erase(current);
    qk::forEachChild(graph, current, [&](qk::Vertex* child) { pending.push_back(child); });
  }
}

void StaleFolders::rebuild(const qk::Graph& graph, std::uint64_t upToDateIndex) {
  folders_.clear();
  // Each folder's flag lies behind two pointers: a million of them are read in shares of the
  // map's slots on several threads, and the stale ones gathered here.
  const qk::VertexMap& members = graph.vertexMap();
  std::mutex gathered;
  qk::runInRanges(members.capacity(), [&](std::size_t slotsBegin, std::size_t slotsEnd) {
    std::vector<qk::Vertex*> stale;
    members.forEachInSlots(slotsBegin, slotsEnd, [&](qk::Vertex* folder, const qk::VertexRecord&) {
      if (!upToDateOf(folder, upToDateIndex)) stale.push_back(folder);
    });
    std::lock_guard<std::mutex> lock(gathered);
    folders_.insert(stale.begin(), stale.end());
  });
}

std::vector<qk::Vertex*> StaleFolders::current(const qk::Graph& graph, std::uint64_t upToDateIndex) {
  std::vector<qk::Vertex*> out;
  out.reserve(folders_.size());
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (graph.containsVertex(*it) && !upToDateOf(*it, upToDateIndex)) {
      out.push_back(*it);
      ++it;
    } else {
      folders_.erase(it++);  // erasing leaves the other iterators valid
    }
  }
  return out;
}
