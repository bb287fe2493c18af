// The text block of qk::Graph: its graph values, then its members by identifier with
// their graph-level values, one record per line.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/PropertyText.h"
#include "graph/RecordChunks.h"
#include "graph/Space.h"

namespace qk {
namespace {

// A number field of at most 49 characters up to the delimiter, converted as an unsigned
// 64-bit decimal with its range checked; anything else throws `errorText`.
std::uint64_t readNumber(std::istream& in, char delimiter, const char* errorText) {
  std::uint64_t number = 0;
  char buffer[stringFieldSize];
  if (!parseUInt64(readFieldInto(in, countFieldSize, delimiter, buffer), number)) throw std::runtime_error(errorText);
  return number;
}

// Makes room for the announced members up front, but never for more than the space's
// registry holds: those were read from the same input, so a damaged count cannot make
// room for more than the input describes.
template <class Map>
void reserveMembers(Map& members, std::uint64_t count, std::uint64_t registered) {
  members.reserve(static_cast<std::size_t>(std::min(count, registered)));
}

struct MemberErrors {
  const char* count;
  const char* id;
  const char* valueCount;
};
const MemberErrors vertexErrors{"Failed to read graph vertex count", "Failed to read graph vertex Id",
                                "Failed to read graph vertex property count"};
const MemberErrors edgeErrors{"Failed to read graph edge count", "Failed to read graph edge Id",
                              "Failed to read graph edge property count"};

// The member count line, then per member "<id>,<value count>,<values>,#". `add` adds the
// element with that identifier and answers its graph-level values, or null when the space
// has no such element (an identifier outside the registry: the record is bad).
template <class Map, class Add>
void readMemberRecords(std::istream& in, Map& members, std::uint64_t registered, const MemberErrors& errors,
                       Add add) {
  std::uint64_t count = readNumber(in, '\n', errors.count);
  reserveMembers(members, count, registered);
  for (std::uint64_t i = 0; i < count; ++i) {
    ActualProperties* values = add(readNumber(in, ',', errors.id));
    if (values == nullptr) throw std::runtime_error(errors.id);
    values->readValues(in, readNumber(in, ',', errors.valueCount));
  }
}

// A member line read ahead of its insertion: the element and its values.
template <class Element>
struct MemberLine {
  Element* element = nullptr;
  std::uint64_t id = 0;
  ActualProperties::Owned values;
};
// A section's member lines, on huge pages where offered: a million lines are 24 MB written once.
template <class Element>
using MemberLines = std::vector<MemberLine<Element>, LargeBlockAllocator<MemberLine<Element>>>;

// How far ahead of its insertion a member's element and map slots are fetched: enough to
// overlap the cache misses, few enough that what was fetched is still in the cache.
constexpr std::size_t fetchAhead = 16;

// A whole member line into new values of the formal set, as readMemberLines reads a
// first line of an element, but with its element left to findMemberElements. It touches
// nothing but the stream and the line: it runs on worker threads.
template <class Element>
void readMemberLine(std::istream& in, const FormalProperties& formal, const MemberErrors& errors,
                    MemberLine<Element>& line) {
  line.id = readNumber(in, ',', errors.id);
  line.values = ActualProperties::create(formal);
  line.values->readValues(in, readNumber(in, ',', errors.valueCount));
}

// The elements of a chunk's member lines, looked up in the registry (which stays as it is
// while members are read) a few lines ahead of their use: the identifiers come in the
// writer's hash order, so nearly every look-up misses the cache. Answers how many lines
// stand: the first line with no such element is read serially, which fails it.
template <class Element, class Lines>
std::size_t findMemberElements(const std::vector<Element*>& registry, Lines& lines) {
  const std::size_t size = registry.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + fetchAhead < lines.size() && lines[i + fetchAhead].id < size)
      __builtin_prefetch(&registry[static_cast<std::size_t>(lines[i + fetchAhead].id)]);
    MemberLine<Element>& line = lines[i];
    line.element = line.id < size ? registry[static_cast<std::size_t>(line.id)] : nullptr;
    if (line.element == nullptr) return i;
  }
  return lines.size();
}

// The member records after the count line of a section whose map was empty when it
// began, read as readMemberRecords reads them and with the same faults, but inserted
// together: `insert` is called on the lines read, in line order, once the section ends (also
// on the lines read before a fault, the faulty one included, as the one-by-one reader leaves
// them). A second line for an element first inserts the lines before it and reads into the
// set `addOne` answers for it, as the one-by-one reader does. Long sections are parsed in
// parallel chunks (see qk::readRecordChunks); a second line for an element is then read
// again from the stream.
template <class Element, class Insert, class AddOne>
void readMemberLines(std::istream& in, std::uint64_t count, const std::vector<Element*>& registry,
                     const FormalProperties& formal, const MemberErrors& errors, Insert insert, AddOne addOne) {
  std::vector<bool> listed(registry.size());
  MemberLines<Element> lines;
  reserveResident(lines, static_cast<std::size_t>(std::min<std::uint64_t>(count, registry.size())));
  auto flush = [&] {
    if (lines.empty()) return;
    insert(lines);
    lines.clear();
  };
  auto readOne = [&](std::uint64_t) {
    std::uint64_t id = readNumber(in, ',', errors.id);
    Element* element = id < registry.size() ? registry[static_cast<std::size_t>(id)] : nullptr;
    if (element == nullptr) throw std::runtime_error(errors.id);
    if (listed[static_cast<std::size_t>(id)]) {
      flush();
      addOne(element)->readValues(in, readNumber(in, ',', errors.valueCount));
      return;
    }
    listed[static_cast<std::size_t>(id)] = true;
    lines.push_back({element, id, ActualProperties::create(formal)});
    lines.back().values->readValues(in, readNumber(in, ',', errors.valueCount));
  };
  auto take = [&](std::uint64_t, MemberLine<Element>& line, std::uint64_t) {
    if (listed[static_cast<std::size_t>(line.id)]) return false;
    listed[static_cast<std::size_t>(line.id)] = true;
    lines.push_back(std::move(line));
    return true;
  };
  try {
    readRecordChunks<MemberLine<Element>>(
        in, count,
        [&](std::istream& chunk, MemberLine<Element>& line) { readMemberLine(chunk, formal, errors, line); },
        take, readOne,
        [&registry](std::vector<MemberLine<Element>>& lines) { return findMemberElements(registry, lines); });
  } catch (...) {
    flush();
    throw;
  }
  flush();
}

}  // namespace

void Graph::readNewVertices(std::istream& in, Space& space) {
  const std::vector<Vertex*>& registry = space.vertexFactory().registry();
  std::uint64_t count = readNumber(in, '\n', vertexErrors.count);
  reserveMembers(vertices_, count, registry.size());
  readMemberLines(
      in, count, registry, *graphVertexFormal_, vertexErrors,
      [this](MemberLines<Vertex>& lines) {
        vertices_.insertDistinct(
            lines.data(), lines.size(), [](const MemberLine<Vertex>& line) { return line.element; },
            [this](MemberLine<Vertex>& line) {
              VertexRecord record;
              record.properties =
                  line.values ? line.values.release() : ActualProperties::create(*graphVertexFormal_).release();
              return record;
            });
        noteChanges(lines.size(), [&lines](std::uint64_t i) {
          return MemberChange{MemberChange::VertexAdded, lines[static_cast<std::size_t>(i)].element, nullptr, nullptr};
        });
        clearComponents();
      },
      [this](Vertex* vertex) { return insertMemberVertex(vertex).properties; });
}

void Graph::readNewEdges(std::istream& in, Space& space) {
  const std::vector<Edge*>& registry = space.edgeFactory().registry();
  std::uint64_t count = readNumber(in, '\n', edgeErrors.count);
  reserveMembers(edges_, count, registry.size());
  if (appendingIncidence_) countedEnds_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, registry.size())));
  readMemberLines(
      in, count, registry, *graphEdgeFormal_, edgeErrors,
      [this](MemberLines<Edge>& lines) {
        // While both ends of each edge are members, the edges are counted at their ends and
        // then placed in the map together; from the first edge with an end still to add, one
        // at a time, as adding a vertex may move the records. Counting also notes each
        // edge's end as a child of its start, by slot: when every edge was counted, whether
        // the members form a forest is known without visiting them again.
        std::size_t together = 0;
        if (appendingIncidence_ && edges_.empty()) {
          countedEnds_ = findEnds(lines);
          while (together < countedEnds_.size() && countedEnds_[together].first != nullptr &&
                 countedEnds_[together].second != nullptr)
            ++together;
          countedEnds_.resize(together);
          const bool noteParents = vertices_.capacity() < noParent;
          std::vector<std::uint32_t> parents;
          if (noteParents) {
            reserveResident(parents, vertices_.capacity());
            parents.assign(vertices_.capacity(), noParent);
          }
          const bool oneParentEach = countEnds(together, parents);
          incidenceDirty_ = true;
          if (!graphEdgeFormal_->properties.empty()) edges_.reserveValues(edges_.size() + together);
          edges_.insertDistinct(
              lines.data(), together, [](const MemberLine<Edge>& line) { return line.element; },
              [this](MemberLine<Edge>& line) {
                return line.values ? line.values.release() : ActualProperties::create(*graphEdgeFormal_).release();
              });
          noteChanges(together, [&lines](std::uint64_t i) {
            Edge* edge = lines[static_cast<std::size_t>(i)].element;
            return MemberChange{MemberChange::EdgeAdded, edge, edge->first(), edge->second()};
          });
          clearComponents();
          if (noteParents && together == lines.size())
            knownForest_ = oneParentEach && climbsEndAtRoots(parents) ? KnownForest::Yes : KnownForest::No;
        }
        for (std::size_t i = together; i < lines.size(); ++i) insertMemberEdge(lines[i].element, lines[i].values);
      },
      [this](Edge* edge) { return insertMemberEdge(edge); });
}

bool Graph::countEnds(std::size_t together, std::vector<std::uint32_t>& parents) {
  // Each thread counts the ends whose records lie in its range of slots, and notes the
  // parents of those: no record or parent entry is written by two threads.
  const bool noteParents = !parents.empty();
  std::atomic<bool> oneParentEach{true};
  runInRanges(vertices_.capacity(), [&](std::size_t slotsBegin, std::size_t slotsEnd) {
    bool one = true;
    forEndsInSlots(together, slotsBegin, slotsEnd,
                   [&](const CountedEnds& ends, VertexRecord* record, std::size_t slot, bool isSecond) {
      record->incidentEdges.countOne();
      if (!noteParents || !isSecond) return;
      std::uint32_t& parent = parents[slot];
      if (parent != noParent) one = false;
      parent = static_cast<std::uint32_t>(vertices_.slotOf(*ends.first));
    });
    if (!one) oneParentEach.store(false, std::memory_order_relaxed);
  });
  return oneParentEach.load(std::memory_order_relaxed);
}

template <class Lines>
std::vector<Graph::CountedEnds, LargeBlockAllocator<Graph::CountedEnds>> Graph::findEnds(const Lines& lines) {
  std::vector<CountedEnds, LargeBlockAllocator<CountedEnds>> found(lines.size());
  // A range of lines: the edge is fetched first, then its ends' slots.
  auto findRange = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < std::min(end, begin + 2 * fetchAhead); ++i) __builtin_prefetch(lines[i].element);
    for (std::size_t i = begin; i < end; ++i) {
      if (i + 2 * fetchAhead < end) __builtin_prefetch(lines[i + 2 * fetchAhead].element);
      if (i + fetchAhead < end) {
        const Edge* ahead = lines[i + fetchAhead].element;
        vertices_.prefetch(ahead->first());
        vertices_.prefetch(ahead->second());
      }
      Edge* edge = lines[i].element;
      found[i] = {edge, findRecord(edge->first()), findRecord(edge->second())};
    }
  };
  // Sections long enough to be parsed in chunks on the reader's threads, a range each: the
  // map stays as it is meanwhile.
  runInRanges(lines.size(), findRange);
  return found;
}

namespace {

// A member's graph-level values.
const ActualProperties* valuesOf(const VertexMap&, const VertexMap::value_type& member) {
  return member.second.properties;
}
const ActualProperties* valuesOf(const EdgeMap& map, const EdgeMap::const_iterator::value_type& member) {
  return map.valuesOf(member.first);
}

// Pieces that write '\n', the member's identifier, ',' and its values, for every member of
// `map` in its order, at most `records` members a piece.
template <class Map>
void memberLinePieces(const Map& map, std::vector<std::function<void(std::ostream&)>>& pieces, std::size_t records) {
  auto members = std::make_shared<std::vector<const typename Map::const_iterator::value_type*>>();
  members->reserve(map.size());
  for (const auto& member : map) members->push_back(&member);
  records = std::max<std::size_t>(records, 1);
  for (std::size_t first = 0; first < members->size(); first += records) {
    const std::size_t last = std::min(members->size(), first + records);
    pieces.push_back([&map, members, first, last](std::ostream& out) {
      for (std::size_t i = first; i < last; ++i) {
        const auto& member = *(*members)[i];
        out.put('\n');
        writeDecimal(out, member.first->id());
        out.put(',');
        valuesOf(map, member)->writeText(out);
      }
    });
  }
}

}  // namespace

void Graph::graphTextPieces(std::vector<std::function<void(std::ostream&)>>& pieces, std::size_t records) const {
  pieces.push_back([this](std::ostream& out) {
    writeDecimal(out, id());
    out.put(',');
    graphProperties_->writeText(out);
    out.put('\n');
    writeDecimal(out, static_cast<std::uint64_t>(vertices_.size()));
  });
  memberLinePieces(vertices_, pieces, records);
  pieces.push_back([this](std::ostream& out) {
    out.put('\n');
    writeDecimal(out, static_cast<std::uint64_t>(edges_.size()));
  });
  memberLinePieces(edges_, pieces, records);
}

void Graph::writeGraphText(std::ostream& out) const {
  std::vector<std::function<void(std::ostream&)>> pieces;
  graphTextPieces(pieces, SIZE_MAX);
  for (const auto& piece : pieces) piece(out);
}

void Graph::readGraphText(std::istream& in, Space& space) {
  std::uint64_t count = readNumber(in, ',', "Failed to read graph property count");
  graphProperties_->readValues(in, count);
  readVerticesText(in, space);
  readEdgesText(in, space);
  updateIncidenceLists(true);
}

bool Graph::insertsMembersDirectly() const { return typeid(*this) == typeid(Graph); }

ActualProperties* Graph::addStoredVertex(Space& space, std::uint64_t id) {
  Vertex* vertex = space.vertexFactory().find(id);
  if (vertex == nullptr) return nullptr;
  if (insertsMembersDirectly()) return insertMemberVertex(vertex).properties;
  addVertex(vertex);
  return vertexProperties(vertex);
}

ActualProperties* Graph::addStoredEdge(Space& space, std::uint64_t id) {
  Edge* edge = space.edgeFactory().find(id);
  if (edge == nullptr) return nullptr;
  if (insertsMembersDirectly()) return insertMemberEdge(edge);
  addEdge(edge);
  return edgeProperties(edge);
}

void Graph::readVerticesText(std::istream& in, Space& space) {
  if (insertsMembersDirectly() && vertices_.empty())
    readNewVertices(in, space);
  else
    readMemberRecords(in, vertices_, space.vertexFactory().registry().size(), vertexErrors,
                      [&](std::uint64_t id) { return addStoredVertex(space, id); });
}

void Graph::readEdgesText(std::istream& in, Space& space) {
  // A plain graph without member edges counts each list's edges as it adds them and keeps
  // both ends' records, then gives every list an array of exactly its length, fills and
  // sorts them once at the end, instead of finding both ends of every edge again in a
  // rebuild. Without member edges every list is empty when exact, so emptying them first
  // makes them exact.
  appendingIncidence_ = insertsMembersDirectly() && edges_.empty();
  if (appendingIncidence_) clearIncidenceLists();
  // The ends' records stay where they are unless a vertex is added meanwhile.
  const std::uint64_t order = vertices_.size();
  const bool building = appendingIncidence_;
  try {
    if (appendingIncidence_) {
      readNewEdges(in, space);
      appendingIncidence_ = false;
      placeCountedEdges(vertices_.size() == order);
    } else {
      readMemberRecords(in, edges_, space.edgeFactory().registry().size(), edgeErrors,
                        [&](std::uint64_t id) { return addStoredEdge(space, id); });
    }
  } catch (...) {
    // Lists still counting, or partly filled when memory ran out: none is left half made.
    if (building) {
      appendingIncidence_ = false;
      clearIncidenceLists();
      markIncidenceDirty();
    }
    throw;
  }
}

}  // namespace qk
