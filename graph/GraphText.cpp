// The text block of qk::Graph: its graph values, then its members by identifier with
// their graph-level values, one record per line.
#include <istream>
#include <ostream>
#include <stdexcept>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/PropertyText.h"
#include "graph/Space.h"

namespace qk {
namespace {

// A number field of at most 49 characters up to the delimiter, converted as an unsigned
// 64-bit decimal with its range checked; anything else throws `errorText`.
std::uint64_t readNumber(std::istream& in, char delimiter, const char* errorText) {
  std::uint64_t number = 0;
  if (!parseUInt64(readField(in, countFieldSize, delimiter), number)) throw std::runtime_error(errorText);
  return number;
}

// Makes room for the announced members up front; a count beyond what the stream can hold
// is not trusted.
template <class Map>
void reserveMembers(Map& members, std::uint64_t count) {
  constexpr std::uint64_t trusted = 1u << 24;
  members.reserve(members.size() + static_cast<std::size_t>(count < trusted ? count : trusted));
}

}  // namespace

void Graph::writeGraphText(std::ostream& out) const {
  out << id() << ',';
  graphProperties_->writeText(out);
  out << '\n' << vertices_.size();
  for (const auto& member : vertices_) {
    out << '\n' << member.first->id() << ',';
    member.second.properties->writeText(out);
  }
  out << '\n' << edges_.size();
  for (const auto& member : edges_) {
    out << '\n' << member.first->id() << ',';
    member.second->writeText(out);
  }
}

void Graph::readGraphText(std::istream& in, Space& space) {
  std::uint64_t count = readNumber(in, ',', "Failed to read graph property count");
  graphProperties_->readValues(in, count);
  readVerticesText(in, space);
  readEdgesText(in, space);
  updateIncidenceLists(true);
}

void Graph::readVerticesText(std::istream& in, Space& space) {
  std::uint64_t count = readNumber(in, '\n', "Failed to read graph vertex count");
  reserveMembers(vertices_, count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // An identifier outside the registry names no vertex of the space: the record is bad.
    Vertex* vertex = space.vertexFactory().find(readNumber(in, ',', "Failed to read graph vertex Id"));
    if (vertex == nullptr) throw std::runtime_error("Failed to read graph vertex Id");
    addVertex(vertex);
    std::uint64_t values = readNumber(in, ',', "Failed to read graph vertex property count");
    vertexProperties(vertex)->readValues(in, values);
  }
}

void Graph::readEdgesText(std::istream& in, Space& space) {
  std::uint64_t count = readNumber(in, '\n', "Failed to read graph edge count");
  reserveMembers(edges_, count);
  for (std::uint64_t i = 0; i < count; ++i) {
    Edge* edge = space.edgeFactory().find(readNumber(in, ',', "Failed to read graph edge Id"));
    if (edge == nullptr) throw std::runtime_error("Failed to read graph edge Id");
    addEdge(edge);
    std::uint64_t values = readNumber(in, ',', "Failed to read graph edge property count");
    edgeProperties(edge)->readValues(in, values);
  }
}

}  // namespace qk
