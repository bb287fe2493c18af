// The text form of a graph view, the view file, and the look-ups both readers share.
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <unordered_set>

#include "graph/ActualProperties.h"
#include "graph/CrLfOutputBuffer.h"
#include "graph/Graph.h"
#include "graph/PropertyText.h"
#include "graph/Space.h"
#include "graphview/EdgeViewFactory.h"
#include "graphview/GraphView.h"
#include "graphview/VertexViewFactory.h"

namespace qk {

namespace {

// First line of a view file: save writes it, and load turns away a file whose first line differs
// before the view is touched.
constexpr const char* viewFileLine = "Brelvox";
constexpr const char* countError = "Failed to read a value of type 'unsigned long long'";

// Reads one field as an unsigned count or identifier. A leading minus sign is refused before
// parsing, so "-1" fails here whatever parseUInt64 would make of it.
std::uint64_t readNumber(std::istream& in, char delimiter) {
  std::uint64_t value = 0;
  std::string field = readField(in, countFieldSize, delimiter);
  if (!field.empty() && field[0] == '-') throw std::runtime_error(countError);
  if (!parseUInt64(field, value)) throw std::runtime_error(countError);
  return value;
}

// The last part gets its comma too, so the next field can follow directly: 255, 0, 16 goes out as
// "255,0,16,".
void writeColor(std::ostream& out, RgbColor color) {
  for (std::uint8_t part : {color.red, color.green, color.blue}) {
    writeDecimal(out, static_cast<std::uint64_t>(part));
    out.put(',');
  }
}

// A null view still takes up a record, so the reader finds one at every place where it asks the
// factory for a view.
template <class V>
void writeViewRecord(std::ostream& out, const V* view) {
  if (view != nullptr)
    view->writeText(out);
  else
    out << "-1,#";
}

// A view record the factory did not build: "-1" with its "#", or another class's fields.
void skipRecordRest(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// The values of one element: count, values and "#", each ended by ",".
void readEntryValues(std::istream& in, ActualProperties& values, std::uint64_t expected) {
  // The values carry no names and are read by position, so a record with another number of them
  // cannot be matched to the properties and is refused.
  const std::uint64_t count = readNumber(in, ',');
  if (count != expected) throw std::runtime_error("Incorrect number of properties");
  for (const PropertyRef value : values.properties) value->readText(in, ',');
  expectToken(in, "#", ',');
}

}  // namespace

// The head line of graph 7 with a black pen on white reads "7,0,0,0,255,255,255,#". Each later
// line begins with its own '\n', so the text ends without one and the caller adds it, as save
// does.
void GraphView::writeText(std::ostream& out) {
  if (graph_ == nullptr) throw std::logic_error("qk::GraphView error: no graph to write");
  writeDecimal(out, graph_->id());
  out.put(',');
  writeColor(out, penColor);
  writeColor(out, backgroundColor);
  out << "#\nDefaultVertexView,";
  writeViewRecord(out, defaultVertexView_);
  out << "\nDefaultEdgeView,";
  writeViewRecord(out, defaultEdgeView_);
  out << "\nVertexSequence,";
  writeDecimal(out, static_cast<std::uint64_t>(drawSequence_.size()));
  // Vertices go out in drawing order. The order of the lines is the only record of which vertex
  // lies on top, and readTextBody rebuilds the sequence from it.
  for (const ViewEntry* entry : drawSequence_) {
    out.put('\n');
    writeDecimal(out, entry->vertex()->id());
    out.put(',');
    entry->properties->writeText(out);
    // Ends the "#" of the values, which readEntryValues expects to be followed by a comma.
    out.put(',');
    writeViewRecord(out, entry->vertexView());
  }
  out << "\nEdges,";
  writeDecimal(out, static_cast<std::uint64_t>(edgeSequence_.size()));
  for (const ViewEntry* entry : edgeSequence_) {
    out.put('\n');
    writeDecimal(out, entry->edge()->id());
    out.put(',');
    entry->properties->writeText(out);
    out.put(',');
    writeViewRecord(out, entry->edgeView());
  }
}

// A failed read leaves the view without a graph, not with the one it showed before, as
// readTextBody drops that one first. The exception still reaches the caller.
void GraphView::readText(std::istream& in) {
  try {
    readTextBody(in);
  } catch (...) {
    // Inside a space load the space drops the graph read when this fails; the view must
    // not keep entries of it.
    setGraph(nullptr);
    throw;
  }
}

// Binds the graph first, because the records below only look up entries in vertexMap_ and edgeMap_
// and never create them. Values and views go straight into those entries; the new drawing order is
// gathered aside and put in place by finishRead once every record has been read.
void GraphView::readTextBody(std::istream& in) {
  setGraph(nullptr);
  const std::uint64_t graphId = readNumber(in, ',');
  // An identifier above the signed maximum would turn negative in the cast, so it counts as not
  // found.
  Graph* stored = graphId <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                      ? findStoredGraph(static_cast<std::int64_t>(graphId))
                      : nullptr;
  setGraph(stored);
  readRgbColorFromStream(in, penColor, ',');
  readRgbColorFromStream(in, backgroundColor, ',');
  expectToken(in, "#", '\n');

  expectToken(in, "DefaultVertexView", ',');
  // A null result means the default is not replaced from the file; the rest of its line is skipped
  // so that the next token starts on a new line.
  if (VertexView* view = VertexViewFactory::instance()->readView(in))
    setDefaultVertexView(view);
  else
    skipRecordRest(in);
  expectToken(in, "DefaultEdgeView", ',');
  if (EdgeView* view = EdgeViewFactory::instance()->readView(in))
    setDefaultEdgeView(view);
  else
    skipRecordRest(in);
  ensureDefaultViews();

  expectToken(in, "VertexSequence", ',');
  const std::uint64_t count = readNumber(in, '\n');
  // Together with the test for duplicates below, this makes the file name each vertex of the view
  // exactly once: with a count of 3, the identifiers 1, 2, 2 fail at the third record.
  checkVertexCount(count);
  EntryList sequence;
  sequence.reserve(drawSequence_.size());
  std::unordered_set<const ViewEntry*> seen;
  for (std::uint64_t i = 0; i < count; ++i) {
    ViewEntry& entry = entryToRead(readNumber(in, ','));
    if (!seen.insert(&entry).second) throw std::runtime_error("Vertex named twice in the view");
    sequence.push_back(&entry);
    readEntryValues(in, *entry.properties, vertexViewFormal_->count());
    VertexView* view = VertexViewFactory::instance()->readView(in);
    if (view == nullptr) skipRecordRest(in);
    // Null is passed on deliberately: the entry then gets the default view.
    storeVertexView(entry, view);
  }

  expectToken(in, "Edges", ',');
  const std::uint64_t edgeCount = readNumber(in, '\n');
  seen.clear();
  // Edge records fill their entries in place. Unlike the vertices, their order in the file does
  // not change the view's own sequence.
  for (std::uint64_t i = 0; i < edgeCount; ++i) {
    ViewEntry& entry = edgeEntryToRead(readNumber(in, ','));
    if (!seen.insert(&entry).second) throw std::runtime_error("Edge named twice in the view");
    readEntryValues(in, *entry.properties, edgeViewFormal_->count());
    EdgeView* view = EdgeViewFactory::instance()->readView(in);
    if (view == nullptr) skipRecordRest(in);
    storeEdgeView(entry, view);
  }
  finishRead(sequence);
}

void GraphView::save(const std::string& path) {
  // Tested before the file is opened, since opening truncates it and would empty an existing file
  // for nothing.
  if (graph_ == nullptr) throw std::logic_error("qk::GraphView error: no graph to write");
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file.is_open()) throw std::runtime_error("qk::GraphView error: Failed to open output file " + path + " for writing");
  bool written = false;
  {
    // Line ends are converted here, and the file is binary so that the platform does not convert
    // them again. The inner block flushes and ends this buffer before the file beneath it is
    // closed.
    CrLfOutputBuffer lines(*file.rdbuf());
    std::ostream out(&lines);
    out << viewFileLine << '\n';
    writeText(out);
    out << '\n';
    out.flush();
    // The text bypasses the state of file, as it goes directly to its buffer, so a failed write
    // shows up in out. The test after close() catches what fails during the last flush to disk.
    written = !out.fail();
  }
  file.close();
  if (!written || file.fail()) throw std::runtime_error("qk::GraphView error: Failed to write output file " + path);
}

void GraphView::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) throw std::runtime_error("qk::GraphView error: Failed to open input file " + path + " for reading");
  if (readField(file, tokenFieldSize + 1, '\n') != viewFileLine)
    throw std::runtime_error("qk::GraphView error: " + path + " is not a graph view file");
  readText(file);
}

// Walks the space's graphs under the factory's lock. Null means no space, a negative identifier or
// no match.
Graph* GraphView::findStoredGraph(std::int64_t id) {
  if (space_ == nullptr || id < 0) return nullptr;
  GraphFactory& graphs = space_->graphFactory();
  std::lock_guard<std::mutex> lock(graphs.mutex());
  for (Graph* graph : graphs.graphs())
    if (graph->id() == static_cast<std::uint64_t>(id)) return graph;
  return nullptr;
}

// Finding the vertex in the space is not enough: it must also have an entry in this view, so a
// vertex of another graph is refused.
ViewEntry& GraphView::entryToRead(std::uint64_t vertexId) {
  Vertex* vertex = space_ != nullptr ? space_->vertexFactory().find(vertexId) : nullptr;
  auto found = vertexMap_.find(vertex);
  if (vertex == nullptr || found == vertexMap_.end())
    throw std::runtime_error("Vertex " + std::to_string(vertexId) + " not found in VertexViewMap[" +
                             std::to_string(vertexMap_.size()) + "]\nGraph " +
                             (graph_ != nullptr ? std::to_string(graph_->id()) : std::string("none")) +
                             " order = " + std::to_string(vertexMap_.size()) + "\n");
  return found->second;
}

ViewEntry& GraphView::edgeEntryToRead(std::uint64_t edgeId) {
  Edge* edge = space_ != nullptr ? space_->edgeFactory().find(edgeId) : nullptr;
  auto found = edgeMap_.find(edge);
  if (edge == nullptr || found == edgeMap_.end()) throw std::runtime_error("Edge not found");
  return found->second;
}

void GraphView::checkVertexCount(std::uint64_t count) {
  if (count == drawSequence_.size() && count == vertexMap_.size()) return;
  throw std::runtime_error("Incorrect number of vertices.\n\tVertex count read from file: " + std::to_string(count) +
                           "\n\tVertex sequence size: " + std::to_string(drawSequence_.size()) +
                           "\n\tVertex view map size: " + std::to_string(vertexMap_.size()) + "\n");
}

// The getters hand out a counted reference, which is given back at once; without the release each
// call would leave one over.
void GraphView::ensureDefaultViews() {
  getDefaultVertexView()->release();
  getDefaultEdgeView()->release();
}

// The entry takes over the reference, be it the view just read or the one getDefaultVertexView
// hands out. The old view is released last, so it cannot vanish when it is the same default that
// is being stored again.
void GraphView::storeVertexView(ViewEntry& entry, VertexView* view) {
  View* old = entry.view;
  entry.view = view != nullptr ? view : getDefaultVertexView();
  if (old != nullptr) old->release();
}

void GraphView::storeEdgeView(ViewEntry& entry, EdgeView* view) {
  View* old = entry.view;
  entry.view = view != nullptr ? view : getDefaultEdgeView();
  if (old != nullptr) old->release();
}

// Only the swap and the serial need the lock; update() and the collecting of the selection run
// after it is released. The swap leaves the former order in the caller's list, which is freed when
// readTextBody returns.
void GraphView::finishRead(EntryList& sequence) {
  {
    std::lock_guard<ViewMutex> lock(mutex_);
    drawSequence_.swap(sequence);
    ++geometrySerial_;
  }
  update();
  collectSelectedVertices();
  collectSelectedEdges();
}

}  // namespace qk
