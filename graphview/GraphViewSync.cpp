// The graph view's synchronisation with its graph, translation, bounding rectangle and
// rotation.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graphview/GraphView.h"
#include "graphview/PixelMath.h"
#include "graphview/ShownProperty.h"

namespace qk {

namespace {

// Sorting by identifier gives a repeatable order, whereas the addresses can differ from run to
// run.
template <class Element>
bool idLess(const Element* a, const Element* b) {
  return a->id() < b->id();
}

// Deletes the entry's values and releases its view; a use count already at 0 is a
// holder's fault elsewhere and does not stop the synchronisation.
void releaseEntry(ViewEntry& entry) {
  delete entry.properties;
  entry.properties = nullptr;
  View* view = entry.view;
  entry.view = nullptr;
  try {
    if (view != nullptr) view->release();
  } catch (const std::logic_error&) {
  }
}

// The unordered pair of end identifiers, so both directions count as parallel.
struct EndPair {
  std::uint64_t low, high;
  bool operator==(const EndPair& other) const { return low == other.low && high == other.high; }
};

struct EndPairHash {
  std::size_t operator()(const EndPair& pair) const {
    // The multiplication keeps the two halves from cancelling: with a bare XOR the pairs (1, 3)
    // and (4, 6) would both give 2.
    return std::hash<std::uint64_t>()(pair.low * 0x9E3779B97F4A7C15ull ^ pair.high);
  }
};

// Edges from 7 to 3 and from 3 to 7 both give {3, 7}; a loop has the same number twice.
EndPair endsOf(const Edge* edge) {
  const std::uint64_t a = edge->first()->id(), b = edge->second()->id();
  return {std::min(a, b), std::max(a, b)};
}

// 0, 1, -1, 2, -2 ... for c = 0, 1, 2, 3, 4 ...
std::int32_t parallelNumber(std::uint32_t c) {
  if (c == 0) return 0;
  return c % 2 == 1 ? static_cast<std::int32_t>((c + 1) / 2) : -static_cast<std::int32_t>(c / 2);
}

}  // namespace

// Brings the entries in line with the graph's members, either from its change log or by comparing
// them all, and then repairs what depends on entries: the draw index, a running gesture and the
// fading.
void GraphView::update() {
  std::lock_guard<ViewMutex> lock(mutex_);
  if (graph_ == nullptr) return;
  // Done first, because the selection lists point at entries that the synchronisation below may
  // erase.
  selection_.pruneSelection();
  SyncResult result;
  const MemberChange *first = nullptr, *last = nullptr;
  // When this returns false the range is not used, and all members are compared instead.
  if (graph_->changesSince(syncedSerial_, first, last))
    syncLoggedChanges(first, last, result);
  else
    syncAllMembers(result);
  // Noted after the synchronisation, so the next call asks only for later changes.
  syncedSerial_ = graph_->changeSerial();
  if (result.dropped || !result.vertices.empty() || !result.edges.empty()) drawing_.invalidateDrawIndex();
  // Has to follow the synchronisation: it replaces copied entries whose values may have been
  // deleted and looks their elements up in the updated maps.
  followInteraction();
  if (isFadingOff(fading_.fadingLevels)) {
    // Entries changed without a fading pass: the next one starts from scratch.
    if (result.dropped || !result.vertices.empty() || !result.edges.empty()) fading_.forgetPass();
    return;
  }
  graph_->updateIncidenceLists(true);
  // The first call gets just the new entries and whether any were dropped; if it returns false,
  // the complete pass is made.
  if (!fading_.reapplyFading(result.vertices, result.edges, result.dropped)) fading_.applyFading();
}

// Survivors keep their order, the entries of former members are released, and members without an
// entry get one. Vertices are handled before edges.
void GraphView::syncAllMembers(SyncResult& result) {
  EntryList kept;
  kept.reserve(static_cast<std::size_t>(graph_->order()));
  for (ViewEntry* entry : drawSequence_) {
    if (graph_->containsVertex(entry->vertex())) {
      kept.push_back(entry);
      continue;
    }
    // The key is copied out first, since erasing it from the map destroys the entry it is read
    // from.
    Vertex* vertex = entry->vertex();
    releaseEntry(*entry);
    vertexMap_.erase(vertex);
    result.dropped = true;
  }
  drawSequence_.swap(kept);
  std::vector<Vertex*> added;
  // Every entry left now belongs to a member, so equal counts mean none is missing and the walk
  // over the members can be skipped. With 5 members and 4 entries, one is found and added.
  if (drawSequence_.size() < graph_->order())
    for (const auto& member : graph_->vertexMap())
      if (vertexMap_.find(member.first) == vertexMap_.end()) added.push_back(member.first);
  appendVertexEntries(added, result);

  EntryList keptEdges;
  keptEdges.reserve(static_cast<std::size_t>(graph_->edgeCount()));
  for (ViewEntry* entry : edgeSequence_) {
    if (graph_->containsEdge(entry->edge())) {
      keptEdges.push_back(entry);
      continue;
    }
    Edge* edge = entry->edge();
    releaseEntry(*entry);
    edgeMap_.erase(edge);
    result.dropped = true;
  }
  edgeSequence_.swap(keptEdges);
  std::vector<Edge*> addedEdges;
  if (edgeSequence_.size() < graph_->edgeCount())
    for (const auto& member : graph_->edgeMap())
      if (edgeMap_.find(member.first) == edgeMap_.end()) addedEdges.push_back(member.first);
  insertEdgeEntries(addedEdges, result);
}

namespace {

// Drops the entries from the sequence (keeping its order), releases them and erases them
// from the map; false when there were none.
template <class Map>
bool dropEntries(Map& map, GraphView::EntryList& sequence, const std::unordered_set<ViewEntry*, PointerHash>& gone) {
  if (gone.empty()) return false;
  // The pointers leave the sequence before the entries are erased, so the sequence does not keep
  // addresses of destroyed entries.
  sequence.erase(std::remove_if(sequence.begin(), sequence.end(),
                                [&gone](ViewEntry* entry) { return gone.count(entry) != 0; }),
                 sequence.end());
  for (ViewEntry* entry : gone) {
    auto* element = static_cast<typename Map::key_type>(entry->element);
    releaseEntry(*entry);
    map.erase(element);
  }
  return true;
}

// Sorts out the logged elements: entries of those no longer members go to `gone`, members
// without an entry to `added`. Only the addresses of the logged elements are used.
template <class Map, class Member>
void sortOut(std::vector<Element*>& logged, Map& map, Member isMember,
             std::unordered_set<ViewEntry*, PointerHash>& gone, std::vector<typename Map::key_type>& added) {
  // An element can be logged several times, for example added and then removed. It is looked at
  // once, and its present membership decides rather than the logged kinds. The address order does
  // not last, as the additions are sorted again by identifier.
  std::sort(logged.begin(), logged.end());
  logged.erase(std::unique(logged.begin(), logged.end()), logged.end());
  for (Element* element : logged) {
    auto* key = static_cast<typename Map::key_type>(element);
    const bool member = isMember(key);
    auto found = map.find(key);
    if (found == map.end()) {
      if (member) added.push_back(key);
    } else if (!member) {
      gone.insert(&found->second);
    }
  }
}

}  // namespace

// Does the work of syncAllMembers for the logged elements alone, so its lookups grow with the
// number of changes rather than with the size of the graph.
void GraphView::syncLoggedChanges(const MemberChange* first, const MemberChange* last, SyncResult& result) {
  // Members the log does not name are unchanged since the last synchronisation.
  std::vector<Element*> vertices, edges;
  for (const MemberChange* change = first; change != last; ++change) {
    const bool vertex = change->kind == MemberChange::VertexAdded || change->kind == MemberChange::VertexRemoved;
    (vertex ? vertices : edges).push_back(change->element);
  }
  std::unordered_set<ViewEntry*, PointerHash> goneVertices, goneEdges;
  std::vector<Vertex*> addedVertices;
  std::vector<Edge*> addedEdges;
  sortOut(vertices, vertexMap_, [this](Vertex* v) { return graph_->containsVertex(v); }, goneVertices, addedVertices);
  sortOut(edges, edgeMap_, [this](Edge* e) { return graph_->containsEdge(e); }, goneEdges, addedEdges);
  result.dropped = dropEntries(vertexMap_, drawSequence_, goneVertices);
  // dropEntries stands left of || so that the edges are dropped even when vertices already were.
  result.dropped = dropEntries(edgeMap_, edgeSequence_, goneEdges) || result.dropped;
  appendVertexEntries(addedVertices, result);
  insertEdgeEntries(addedEdges, result);
}

// New vertices go to the end of the sequence in identifier order, behind those already there.
void GraphView::appendVertexEntries(std::vector<Vertex*>& added, SyncResult& result) {
  std::sort(added.begin(), added.end(), idLess<Vertex>);
  for (Vertex* vertex : added) {
    // The sequence stores the address of the map's entry, so the map must be of a kind that leaves
    // its entries in place on insertion, as std::unordered_map does.
    ViewEntry& entry = vertexMap_.emplace(vertex, ViewEntry{vertex, nullptr, nullptr}).first->second;
    // The entry owns this copy of the default values; releaseEntry deletes it.
    entry.properties = new ActualProperties(*vertexViewFormal_);
    entry.view = getDefaultVertexView();
    drawSequence_.push_back(&entry);
    result.vertices.push_back(&entry);
  }
}

void GraphView::insertEdgeEntries(std::vector<Edge*>& added, SyncResult& result) {
  if (added.empty()) return;
  std::sort(added.begin(), added.end(), idLess<Edge>);
  // Parallel numbers count the earlier edges of the same pair over all members, in
  // identifier order; only the new edges take theirs.
  std::unordered_map<EndPair, std::uint32_t, EndPairHash> earlier;
  std::vector<Edge*> all;
  // Without a parallel property in the formal view values there is nowhere to store a number, so
  // the count over all edges is skipped.
  const bool numbering = numberParallelEdges && viewIndices_.edgeParallel < countOf(edgeViewFormal_);
  if (numbering) {
    all.reserve(static_cast<std::size_t>(graph_->edgeCount()));
    for (const auto& member : graph_->edgeMap()) all.push_back(member.first);
    std::sort(all.begin(), all.end(), idLess<Edge>);
    earlier.reserve(all.size());
  }
  std::size_t next = 0;
  EntryList sequence;
  sequence.reserve(edgeSequence_.size() + added.size());
  auto keptAt = edgeSequence_.begin();
  for (Edge* edge : added) {
    std::int32_t number = 0;
    if (numbering) {
      // Both lists are sorted by identifier, so one walk over all edges serves every new edge. It
      // stops because each new edge is itself a member.
      for (; all[next] != edge; ++next) ++earlier[endsOf(all[next])];
      // If edges 10 and 12 already join the same two vertices, the new edge 15 finds a count of 2
      // and gets -1. The increment then counts it for later ones.
      number = parallelNumber(earlier[endsOf(edge)]++);
      ++next;
    }
    ViewEntry& entry = edgeMap_.emplace(edge, ViewEntry{edge, nullptr, nullptr}).first->second;
    entry.properties = new ActualProperties(*edgeViewFormal_);
    // Written even when numbering is switched off, with 0. A property of another type is left
    // alone.
    if (viewIndices_.edgeParallel < countOf(edgeViewFormal_)) {
      if (auto* parallel = propertyAt(*entry.properties, viewIndices_.edgeParallel).as<_I1>())
        parallel->set(number);
    }
    entry.view = getDefaultEdgeView();
    // Keep the edge order by identifier: the survivors are in order, and so are the new.
    auto place = std::lower_bound(keptAt, edgeSequence_.end(), edge->id(),
                                  [](const ViewEntry* kept, std::uint64_t id) { return kept->edge()->id() < id; });
    // Survivors with smaller identifiers go in before the new edge: 2, 5, 9 with new 4 and 7
    // become 2, 4, 5, 7, 9. The search resumes at keptAt, so each survivor is copied once.
    sequence.insert(sequence.end(), keptAt, place);
    keptAt = place;
    sequence.push_back(&entry);
    result.edges.push_back(&entry);
  }
  sequence.insert(sequence.end(), keptAt, edgeSequence_.end());
  edgeSequence_.swap(sequence);
}

// Shifts every vertex, selected or not, and leaves redrawing to the caller.
void GraphView::translate(std::int32_t dx, std::int32_t dy) {
  for (ViewEntry* entry : drawSequence_) {
    addX(entry->vertex(), entry->properties, dx);
    addY(entry->vertex(), entry->properties, dy);
  }
}

Rectangle GraphView::getBoundingRectangle() {
  if (graph_ == nullptr) return {};
  std::lock_guard<ViewMutex> lock(mutex_);
  graph_->updateIncidenceLists(true);
  // Right and bottom start at 0, so the result reaches at least to 0 on those sides. With no
  // vertices left and top keep their maximum, which the two checks after the loop turn into an
  // empty rectangle at 0.
  Rectangle bounds{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 0, 0};
  for (ViewEntry* entry : drawSequence_) {
    // A vertex without a view is an error here, while the hit tests simply pass over it.
    if (entry->view == nullptr) throw std::runtime_error("Error in qk::GraphView: Vertex view class is unknown");
    const Rectangle r = entry->vertexView()->getRectangle(*entry->vertex(), *this, entry->properties);
    bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
              std::max(bounds.bottom, r.bottom)};
  }
  if (bounds.left > bounds.right) bounds.left = bounds.right = 0;
  if (bounds.top > bounds.bottom) bounds.top = bounds.bottom = 0;
  return bounds;
}

// Turns the vertex positions about the middle of their bounding box by an angle in radians. False
// means nothing was turned: there are no vertices, or they all share one point.
bool GraphView::rotate(float angle) {
  if (drawSequence_.empty()) return false;
  std::int32_t minX = std::numeric_limits<std::int32_t>::max(), minY = minX;
  std::int32_t maxX = std::numeric_limits<std::int32_t>::min(), maxY = maxX;
  for (const ViewEntry* entry : drawSequence_) {
    const std::int32_t x = getX(*entry), y = getY(*entry);
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  if (minX == maxX && minY == maxY) return false;
  // The sum is formed in 64 bits, since two large coordinates could overflow 32. The half is cut
  // off: 10 and 21 give 15.
  const auto cx = static_cast<std::int32_t>((static_cast<std::int64_t>(maxX) + minX) * 0.5);
  const auto cy = static_cast<std::int32_t>((static_cast<std::int64_t>(maxY) + minY) * 0.5);
  const float s = std::sin(angle), c = std::cos(angle);
  std::int32_t newMinX = std::numeric_limits<std::int32_t>::max(), newMinY = newMinX;
  for (ViewEntry* entry : drawSequence_) {
    const float x = static_cast<float>(getX(*entry) - static_cast<std::int64_t>(cx));
    const float y = static_cast<float>(getY(*entry) - static_cast<std::int64_t>(cy));
    // The offset from the centre is turned and the centre added back: an offset of (10, 0) turned
    // by a quarter circle becomes (0, 10).
    const std::int32_t rx = toPixel(x * c - y * s + static_cast<float>(cx) + 0.5f);
    const std::int32_t ry = toPixel(x * s + y * c + static_cast<float>(cy) + 0.5f);
    setX(*entry, rx);
    setY(*entry, ry);
    newMinX = std::min(newMinX, rx), newMinY = std::min(newMinY, ry);
  }
  // Turning can move the box's left and top edges, so the drawing is shifted to bring them back.
  // If the smallest x was 0 and is now 5, everything moves by -5.
  translate(toPixel(static_cast<double>(minX) - newMinX), toPixel(static_cast<double>(minY) - newMinY));
  return true;
}

}  // namespace qk
