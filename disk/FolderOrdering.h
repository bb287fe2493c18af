#pragma once
// Orderings for sorting folders and the records that lists and the diagram keep of them.
// Each answers whether the first element goes before the second (a strict weak order for
// std::sort). Texts are ordered by their wide characters, that is by code point, the
// program's form of ordering by UTF-16 units. Vertices are read by property class, so no
// disk store is needed; a vertex without the property reads as an empty name or priority 0.
// The caller holds whatever guards the graph (the diagram's mutex).
#include <cstdint>
#include <string>

namespace qk {
class Edge;
class Vertex;
}  // namespace qk

// A child of a folder as the diagram collects it: the child, the edge from the folder and
// the child's total size in bytes.
struct ChildRecord {
  qk::Vertex* folder = nullptr;
  qk::Edge* edge = nullptr;
  std::uint64_t size = 0;
};

// A record holding a wide string.
struct TextRecord {
  std::wstring text;
};

// Folder vertices by Name, ascending.
bool compareByName(const qk::Vertex* first, const qk::Vertex* second);
// Folder vertices by Priority, highest first.
bool compareByPriorityDescending(const qk::Vertex* first, const qk::Vertex* second);
// Child records by size, largest first.
bool compareByValueDescending(const ChildRecord& first, const ChildRecord& second);
// Text records by their text, ascending.
bool compareByText(const TextRecord& first, const TextRecord& second);
