#include "graph/IncidenceRebuild.h"

#include <algorithm>
#include <array>
#include <future>
#include <unordered_map>

#include "graph/IncidencePool.h"
#include "graph/RecordChunks.h"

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

std::vector<EdgeList*> memberLists(VertexMap& vertices) {
  std::vector<EdgeList*> lists;
  lists.reserve(vertices.size());
  for (auto& member : vertices) lists.push_back(&member.second.incidentEdges);
  return lists;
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

void Graph::noteChange(const MemberChange& change) {
  knownForest_ = KnownForest::Unknown;
  changeLog_.record(change, changeLogCapacity());
}

std::uint64_t Graph::changeLogCapacity() const {
  // Beyond a sixteenth of the vertices, walking every member costs little more than
  // replaying the log, and the log stays below 2 bytes per vertex.
  return std::max<std::uint64_t>(1024, vertices_.size() / 16);
}

namespace {

void eraseEdge(VertexRecord* record, Edge* edge) {
  if (record == nullptr) return;
  EdgeList& list = record->incidentEdges;
  list.erase(std::remove(list.begin(), list.end(), edge), list.end());
}

void insertEdge(VertexRecord* record, Edge* edge) {
  if (record == nullptr) return;
  EdgeList& list = record->incidentEdges;
  list.insert(std::upper_bound(list.begin(), list.end(), edge, edgeIdLess), edge);
}

}  // namespace

bool Graph::applyLoggedIncidence() {
  const MemberChange *first = nullptr, *last = nullptr;
  if (!incidenceKnown_ || !changeLog_.since(incidenceSerial_, first, last)) return false;
  // An address's first change tells whether the edge was listed at the last rebuild (and
  // at which ends), its last change whether it is a member now (and where). What lay in
  // between cancels out, even when the address meanwhile served another edge.
  struct Span {
    const MemberChange* first;
    const MemberChange* last;
  };
  std::unordered_map<Element*, Span, PointerHash> spans;
  for (const MemberChange* change = first; change != last; ++change) {
    if (change->kind != MemberChange::EdgeAdded && change->kind != MemberChange::EdgeRemoved) continue;
    auto [span, inserted] = spans.try_emplace(change->element, Span{change, change});
    if (!inserted) span->second.last = change;
  }
  for (const auto& [element, span] : spans) {
    if (span.first->kind != MemberChange::EdgeRemoved) continue;
    eraseEdge(findRecord(span.first->first), static_cast<Edge*>(element));
    eraseEdge(findRecord(span.first->second), static_cast<Edge*>(element));
  }
  // Removals first: an insertion compares identifiers only with edges that are members.
  for (const auto& [element, span] : spans) {
    if (span.last->kind != MemberChange::EdgeAdded) continue;
    insertEdge(findRecord(span.last->first), static_cast<Edge*>(element));
    insertEdge(findRecord(span.last->second), static_cast<Edge*>(element));
  }
  return true;
}

void Graph::updateIncidenceLists(bool rebuild) {
  if (!rebuild) {
    if (incidenceDirty_) incidenceKnown_ = false;
    incidenceDirty_ = false;
    return;
  }
  if (!incidenceDirty_) return;
  if (applyLoggedIncidence()) {
    clearComponents();
    incidenceSerial_ = changeLog_.end();
    incidenceDirty_ = false;
    return;
  }
  std::vector<IncidenceChunk> chunks = incidenceChunks(vertices_.size());
  if (chunks.empty()) {
    for (auto& member : vertices_) member.second.incidentEdges.clear();
  } else {
    thread_pool<int>& pool = rebuildPool();
    pool.start();
    std::vector<EdgeList*> lists = memberLists(vertices_);
    runPhase(pool, clearIncidenceChunk, lists, chunks);
  }
  appendMemberEdges();
  finishIncidenceLists();
}

void Graph::appendMemberEdges() {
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
}

void Graph::clearIncidenceLists() {
  for (auto& member : vertices_) member.second.incidentEdges.clear();
  countedEnds_.clear();
}

void Graph::placeCountedEdges(bool endsKept) {
  if (!endsKept) {
    for (auto& member : vertices_) member.second.incidentEdges.takeCounted();
    appendMemberEdges();
    decltype(countedEnds_)().swap(countedEnds_);
    finishIncidenceLists();
    return;
  }
  // Each thread makes, fills and sorts the lists of the vertices in its share of the map's
  // slots, reading every kept edge: no list is touched by two threads, and each list gets
  // its edges in the kept order, as one thread gives them.
  runInRanges(vertices_.capacity(), [this](std::size_t slotsBegin, std::size_t slotsEnd) {
    vertices_.forEachInSlots(slotsBegin, slotsEnd,
                             [](Vertex*, VertexRecord& record) { record.incidentEdges.takeCounted(); });
    forEndsInSlots(countedEnds_.size(), slotsBegin, slotsEnd,
                   [](const CountedEnds& ends, VertexRecord* record, std::size_t, bool) {
                     record->incidentEdges.push_back(ends.edge);
                   });
    vertices_.forEachInSlots(slotsBegin, slotsEnd, [](Vertex*, VertexRecord& record) { sortList(record.incidentEdges); });
  });
  decltype(countedEnds_)().swap(countedEnds_);
  noteIncidenceExact();
}

void Graph::finishIncidenceLists() {
  std::vector<IncidenceChunk> chunks = incidenceChunks(vertices_.size());
  if (chunks.empty()) {
    for (auto& member : vertices_) sortList(member.second.incidentEdges);
  } else {
    thread_pool<int>& pool = rebuildPool();
    pool.start();
    std::vector<EdgeList*> lists = memberLists(vertices_);
    runPhase(pool, sortIncidenceChunk, lists, chunks);
  }
  noteIncidenceExact();
}

void Graph::noteIncidenceExact() {
  clearComponents();
  incidenceKnown_ = true;
  incidenceSerial_ = changeLog_.end();
  incidenceDirty_ = false;
}

}  // namespace qk
