// Reading SpaceText: the formal sets, the vertex, edge and graph sections and the view
// sections, one comma-delimited field at a time, each record ending in "#".
#include "graph/SpaceTextReader.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/Graph.h"
#include "graph/PropertyText.h"
#include "graph/RecordChunks.h"
#include "graph/Space.h"
#include "graph/SpaceLoadGuard.h"

namespace qk {
namespace {

// The shortest records of the sections ("0,0,0,#" and a line end), which bound how many
// records the input can hold.
constexpr std::uint64_t shortestRecord = 8;

// Skips a key of the file and its comma by length; the key is not compared.
void skipKey(std::istream& in, const char* key) { in.ignore(static_cast<std::streamsize>(std::strlen(key) + 1)); }

// Number fields: up to the delimiter, a whole unsigned 64-bit decimal, else `errorText`.
std::uint64_t readPlainNumber(std::istream& in, char delimiter, const char* errorText) {
  std::uint64_t value = 0;
  char buffer[stringFieldSize];
  const std::string_view field = readFieldInto(in, countFieldSize, delimiter, buffer);
  // Only plain digits: no sign, no blanks.
  if (field.empty() || field.front() < '0' || field.front() > '9' || !parseUInt64(field, value))
    throw std::runtime_error(errorText);
  return value;
}

// A vertex record read before its vertex is made. The record readers below touch nothing
// but their stream, their own values and what they are given to read: the section readers
// run them on worker threads.
struct VertexLine {
  bool graph = false;
  ActualProperties::Owned values;  // a graph's
  std::unique_ptr<Vertex> vertex;  // any other vertex, made here, numbered when added
  void prefetch() const {
    if (vertex) __builtin_prefetch(vertex.get(), 1);
  }
};

void readVertexLine(std::istream& in, const FormalProperties& formal, VertexLine& line) {
  const std::uint64_t n = formal.count();
  readPlainNumber(in, ',', "Failed to read vertex Id");  // the position gives the identifier
  char flag[stringFieldSize];
  if (readFieldInto(in, tokenFieldSize, ',', flag).size() != 1 || (flag[0] != '0' && flag[0] != '1'))
    throw std::runtime_error("Failed to read isGraph flag");
  if (readPlainNumber(in, ',', "Failed to read vertex property count") != n)
    throw std::runtime_error("Incorrect number of vertex properties");
  line.graph = flag[0] == '1';
  line.values = ActualProperties::create(formal);
  line.values->readValues(in, n);
  if (!line.graph) line.vertex = VertexFactory::makeVertex(std::move(line.values));
}

// The edge itself is made with its record, numbered when it is added.
struct EdgeLine {
  std::unique_ptr<Edge> edge;
  void prefetch() const {
    if (edge) __builtin_prefetch(edge.get(), 1);
  }
};

// The identifier of an edge's end, checked against the vertices read.
Vertex* readEdgeEnd(std::istream& in, const std::vector<Vertex*>& vertices, const char* errorText,
                    const char* rangeText) {
  std::uint64_t id = readPlainNumber(in, ',', errorText);
  // An edge may only join vertices of this file: an identifier beyond them is never indexed.
  if (id >= vertices.size()) throw std::runtime_error(rangeText);
  return vertices[static_cast<std::size_t>(id)];
}

void readEdgeLine(std::istream& in, const std::vector<Vertex*>& vertices, const FormalProperties& formal,
                  EdgeLine& line) {
  readPlainNumber(in, ',', "Failed to read edge Id");  // the position gives the identifier
  Vertex* first = readEdgeEnd(in, vertices, "Failed to read first vertex Id", "First vertex Id out of range");
  Vertex* second = readEdgeEnd(in, vertices, "Failed to read second vertex Id", "Second vertex Id out of range");
  if (readPlainNumber(in, ',', "Failed to read edge property count") != formal.count())
    throw std::runtime_error("Incorrect number of edge properties");
  ActualProperties::Owned values = ActualProperties::create(formal);
  values->readValues(in, formal.count());
  line.edge = EdgeFactory::makeEdge(first, second, std::move(values));
}

// Reads a section's count of records, in parallel chunks where it pays (readRecordChunks):
// `read` parses one record from a stream, `add` creates its element; progress every `width`
// records.
template <class Line, class Read, class Add>
void readSectionRecords(std::istream& in, SpaceProgress& progress, std::uint64_t count, std::uint64_t width, Read read,
                        Add add) {
  readRecordChunks<Line>(
      in, count, read,
      [&](std::uint64_t i, Line& line, std::uint64_t end) {
        add(line);
        progress.step(i, width, end);
        return true;
      },
      [&](std::uint64_t i) {
        Line line;
        read(in, line);
        add(line);
        progress.step(i, width);
      });
}

}  // namespace

SpaceTextReader::Extent SpaceTextReader::measure(std::istream& in) {
  in.seekg(0, std::ios::end);
  std::streampos end = in.tellg();
  in.seekg(0, std::ios::beg);
  std::streampos begin = in.tellg();
  if (end == std::streampos(-1) || begin == std::streampos(-1) || end < begin) return {0, 0};
  auto offset = [](std::streampos position) {
    return static_cast<std::uint64_t>(static_cast<std::streamoff>(position));
  };
  return {offset(begin), offset(end) - offset(begin)};
}

SpaceTextReader::SpaceTextReader(Space& space, std::istream& in, SpaceView* view)
    : space_(space), in_(in), view_(view), extent_(measure(in)), progress_(in, extent_.start, extent_.total) {}

void SpaceTextReader::read() {
  try {
    readAll();
  } catch (const SpaceFormatError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& fault) {
    bool endOfFile = false;
    std::uint64_t line = faultLine(endOfFile);
    throw SpaceFormatError(fault.what(), line, endOfFile);
  }
}

void SpaceTextReader::readAll() {
  progress_.start();
  if (extent_.total == 0) throw SpaceFormatError("Empty file", 1, true);
  SpaceLoadGuard guard(space_, view_);
  progress_.stage("Formal properties");
  readFormalProperties();
  readFactories();
  if (view_ != nullptr) readViewSections();
  guard.commit();
  progress_.finish();
}

void SpaceTextReader::expectVersionLine() {
  // Only the maker word is compared: later versions of the numbers read the same.
  std::string line = readField(in_, valueFieldSize, '\n');
  if (line.compare(0, std::strlen(spaceMakerWord), spaceMakerWord) != 0)
    throw std::runtime_error(std::string("Expected the version line \"") + spaceVersionLine + "\"");
}

void SpaceTextReader::readFormalProperties() {
  expectVersionLine();
  const char* const keys[] = {"VertexFormalProperties", "EdgeFormalProperties", "GraphFormalProperties",
                              "GraphVertexFormalProperties", "GraphEdgeFormalProperties"};
  FormalProperties* const sets[] = {space_.vertexFormalProperties(), space_.edgeFormalProperties(),
                                    space_.graphFormalProperties(), space_.graphVertexFormalProperties(),
                                    space_.graphEdgeFormalProperties()};
  for (std::size_t i = 0; i < 5; ++i) {
    skipKey(in_, keys[i]);
    sets[i]->readText(in_);
  }
}

void SpaceTextReader::readFactories() {
  expectVersionLine();
  progress_.stage("Vertices");
  expectToken(in_, "VertexFactory", ',');
  readVertexFactory();
  progress_.stage("Edges");
  expectToken(in_, "EdgeFactory", ',');
  readEdgeFactory();
  progress_.stage("Graphs");
  expectToken(in_, "GraphFactory", ',');
  readGraphFactory();
  progress_.stage("Complete");
}

std::uint64_t SpaceTextReader::number(char delimiter, const char* errorText) {
  return readPlainNumber(in_, delimiter, errorText);
}

std::uint64_t SpaceTextReader::trustedCount(std::uint64_t count) const {
  return std::min(count, extent_.total / shortestRecord + 1);
}

void SpaceTextReader::readVertexFactory() {
  std::uint64_t count = number('\n', "Failed to read vertex count");
  VertexFactory& vertices = space_.vertexFactory();
  {
    std::lock_guard<std::mutex> lock(vertices.mutex());
    reserveResident(vertices.registry(), static_cast<std::size_t>(trustedCount(count)));
  }
  const FormalProperties& formal = *space_.vertexFormalProperties();
  GraphFactory& graphs = space_.graphFactory();
  const std::uint64_t width = std::max<std::uint64_t>(1, count / 100);
  auto add = [&](VertexLine& line) {
    if (line.graph)
      graphs.createGraph(std::move(line.values));
    else
      vertices.adoptVertexUnlocked(std::move(line.vertex));
  };
  readSectionRecords<VertexLine>(
      in_, progress_, count, width,
      [&formal](std::istream& in, VertexLine& line) { readVertexLine(in, formal, line); }, add);
}

void SpaceTextReader::readEdgeFactory() {
  std::uint64_t count = number('\n', "Failed to read edge count");
  EdgeFactory& edges = space_.edgeFactory();
  {
    std::lock_guard<std::mutex> lock(edges.mutex());
    reserveResident(edges.registry(), static_cast<std::size_t>(trustedCount(count)));
  }
  // The vertices stay as they are while the edges are read.
  const std::vector<Vertex*>& vertices = space_.vertexFactory().registry();
  const FormalProperties& formal = *space_.edgeFormalProperties();
  const std::uint64_t width = std::max<std::uint64_t>(1, count / 50);
  auto add = [&](EdgeLine& line) { edges.adoptEdgeUnlocked(std::move(line.edge)); };
  readSectionRecords<EdgeLine>(
      in_, progress_, count, width,
      [&](std::istream& in, EdgeLine& line) { readEdgeLine(in, vertices, formal, line); }, add);
}

void SpaceTextReader::readGraphFactory() {
  std::uint64_t count = number('\n', "Failed to read graph count");
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t id = number(',', "Failed to read graph Id");
    auto* graph = dynamic_cast<Graph*>(space_.vertexFactory().find(id));
    if (graph == nullptr) throw std::runtime_error("Incorrect graph Id");
    graph->readGraphText(in_, space_);
    requireForest(space_, *graph);
    progress_.step(i, count);
  }
}

void SpaceTextReader::readViewSections() {
  progress_.stage("View properties", true);
  // A file that ends after the factories was saved without a view.
  if (in_.peek() == std::char_traits<char>::eof()) throw std::runtime_error("Failed to read \"GraphView\" from input stream");
  expectVersionLine();
  skipKey(in_, "VertexViewFormalProperties");
  view_->vertexViewFormalProperties().readText(in_);
  skipKey(in_, "EdgeViewFormalProperties");
  view_->edgeViewFormalProperties().readText(in_);
  view_->bindProperties();
  readField(in_, valueFieldSize, '\n');  // the version line before the view itself
  expectToken(in_, "GraphView", ',');
  view_->setSpace(&space_);
  view_->readText(in_);
}

std::uint64_t SpaceTextReader::faultLine(bool& endOfFile) {
  endOfFile = in_.eof();
  in_.clear();
  std::streampos here = in_.tellg();
  std::uint64_t stop = extent_.start + extent_.total;
  if (!endOfFile && here != std::streampos(-1))
    stop = std::min<std::uint64_t>(stop, static_cast<std::uint64_t>(static_cast<std::streamoff>(here)));
  // Count the line ends before the stop; a fault right after a line end lies on that line.
  in_.seekg(static_cast<std::streamoff>(extent_.start), std::ios::beg);
  std::uint64_t lineEnds = 0, remaining = stop - extent_.start;
  char last = '\0';
  char chunk[1 << 14];
  while (remaining > 0 && in_) {
    in_.read(chunk, static_cast<std::streamsize>(std::min<std::uint64_t>(remaining, sizeof chunk)));
    std::streamsize got = in_.gcount();
    if (got <= 0) break;
    lineEnds += countLineEnds(chunk, chunk + got);
    last = chunk[got - 1];
    remaining -= static_cast<std::uint64_t>(got);
  }
  if (endOfFile || last != '\n') return lineEnds + 1;
  return lineEnds;
}

}  // namespace qk
