// The text form of a graph view and its view file.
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
#include "graphview/ViewTextForm.h"
#include "graphview/VertexViewFactory.h"

namespace qk {

namespace {

constexpr const char* viewFileLine = "Brelvox";
constexpr const char* countError = "Failed to read a value of type 'unsigned long long'";

std::uint64_t readNumber(std::istream& in, char delimiter) {
  std::uint64_t value = 0;
  std::string field = readField(in, countFieldSize, delimiter);
  // A leading minus is refused before the parse, so "-5" fails with the same message as text that
  // is no number at all.
  if (!field.empty() && field[0] == '-') throw std::runtime_error(countError);
  if (!parseUInt64(field, value)) throw std::runtime_error(countError);
  return value;
}

// Each channel is followed by its comma, the last one too: (255, 0, 16) becomes "255,0,16,". The
// "#" that write puts after the second colour therefore starts a field of its own.
void writeColor(std::ostream& out, RgbColor color) {
  for (std::uint8_t part : {color.red, color.green, color.blue}) {
    writeDecimal(out, static_cast<std::uint64_t>(part));
    out.put(',');
  }
}

template <class V>
void writeViewRecord(std::ostream& out, const V* view) {
  // A missing view still fills its place in the line, so the reader gets a record of the usual
  // shape, builds nothing from it and skips to the line end.
  if (view != nullptr)
    view->writeText(out);
  else
    out << "-1,#";
}

// A view record the factory did not build: "-1" with its "#", or another class's fields.
void skipRecordRest(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// The values of one element: count, values and "#", each ended by ",".
void readEntryValues(std::istream& in, ActualProperties& values, std::uint64_t expected) {
  const std::uint64_t count = readNumber(in, ',');
  // The loop below runs over the element's own values, not over the count in the text, so the two
  // must agree first. With 3 values in the text and 2 expected, the third would stand where "#" is
  // looked for.
  if (count != expected) throw std::runtime_error("Incorrect number of properties");
  for (const PropertyRef value : values.properties) value->readText(in, ',');
  expectToken(in, "#", ',');
}

}  // namespace

void ViewTextForm::write(std::ostream& out) {
  if (view_.graph_ == nullptr) throw std::logic_error("qk::GraphView error: no graph to write");
  writeDecimal(out, view_.graph_->id());
  out.put(',');
  writeColor(out, view_.penColor);
  writeColor(out, view_.backgroundColor);
  out << "#\nDefaultVertexView,";
  writeViewRecord(out, view_.defaultVertexView_);
  out << "\nDefaultEdgeView,";
  writeViewRecord(out, view_.defaultEdgeView_);
  out << "\nVertexSequence,";
  writeDecimal(out, static_cast<std::uint64_t>(view_.drawSequence_.size()));
  for (const ViewEntry* entry : view_.drawSequence_) {
    // The line end goes before each record, not after it. With no vertices the line is
    // "VertexSequence,0" and the line end in front of "Edges" closes it.
    out.put('\n');
    writeDecimal(out, entry->vertex()->id());
    out.put(',');
    entry->properties->writeText(out);
    out.put(',');
    writeViewRecord(out, entry->vertexView());
  }
  out << "\nEdges,";
  writeDecimal(out, static_cast<std::uint64_t>(view_.edgeSequence_.size()));
  for (const ViewEntry* entry : view_.edgeSequence_) {
    out.put('\n');
    writeDecimal(out, entry->edge()->id());
    out.put(',');
    entry->properties->writeText(out);
    out.put(',');
    writeViewRecord(out, entry->edgeView());
  }
}

void ViewTextForm::read(std::istream& in) {
  try {
    readBody(in);
  } catch (...) {
    // Inside a space load the space drops the graph read when this fails; the view must
    // not keep entries of it.
    view_.setGraph(nullptr);
    throw;
  }
}

void ViewTextForm::readBody(std::istream& in) {
  view_.setGraph(nullptr);
  const std::uint64_t graphId = readNumber(in, ',');
  // The text holds an unsigned number but the look-up takes a signed one. 9223372036854775808
  // (2^63) would turn into a negative identifier, so anything above the signed maximum counts as
  // no stored graph.
  Graph* stored = graphId <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                      ? view_.findStoredGraph(static_cast<std::int64_t>(graphId))
                      : nullptr;
  // The graph must be set before the records are read, since the values are read straight into
  // entries the view hands out.
  view_.setGraph(stored);
  readRgbColorFromStream(in, view_.penColor, ',');
  readRgbColorFromStream(in, view_.backgroundColor, ',');
  expectToken(in, "#", '\n');

  expectToken(in, "DefaultVertexView", ',');
  if (VertexView* view = VertexViewFactory::instance()->readView(in))
    view_.setDefaultVertexView(view);
  else
    skipRecordRest(in);
  expectToken(in, "DefaultEdgeView", ',');
  if (EdgeView* view = EdgeViewFactory::instance()->readView(in))
    view_.setDefaultEdgeView(view);
  else
    skipRecordRest(in);
  view_.ensureDefaultViews();

  expectToken(in, "VertexSequence", ',');
  const std::uint64_t count = readNumber(in, '\n');
  // The count is checked before the loop uses it, and the reservation below takes its size from
  // the view's own sequence, so the number in the text never decides how much is allocated.
  view_.checkVertexCount(count);
  GraphView::EntryList sequence;
  sequence.reserve(view_.drawSequence_.size());
  std::unordered_set<const ViewEntry*> seen;
  for (std::uint64_t i = 0; i < count; ++i) {
    ViewEntry& entry = view_.entryToRead(readNumber(in, ','));
    if (!seen.insert(&entry).second) throw std::runtime_error("Vertex named twice in the view");
    sequence.push_back(&entry);
    readEntryValues(in, *entry.properties, view_.vertexViewFormal_->count());
    VertexView* view = VertexViewFactory::instance()->readView(in);
    // Without the skip the next identifier would be read from the middle of this line. The null is
    // still passed on to storeVertexView.
    if (view == nullptr) skipRecordRest(in);
    view_.storeVertexView(entry, view);
  }

  expectToken(in, "Edges", ',');
  const std::uint64_t edgeCount = readNumber(in, '\n');
  // The set is used again for the edges. Unlike vertices they are not gathered in a list, because
  // only the vertices' order is handed to finishRead.
  seen.clear();
  for (std::uint64_t i = 0; i < edgeCount; ++i) {
    ViewEntry& entry = view_.edgeEntryToRead(readNumber(in, ','));
    if (!seen.insert(&entry).second) throw std::runtime_error("Edge named twice in the view");
    readEntryValues(in, *entry.properties, view_.edgeViewFormal_->count());
    EdgeView* view = EdgeViewFactory::instance()->readView(in);
    if (view == nullptr) skipRecordRest(in);
    view_.storeEdgeView(entry, view);
  }
  // The drawing order is handed over only after the last edge was read, so a failure on the way
  // never passes on half an order.
  view_.finishRead(sequence);
}

void ViewTextForm::save(const std::string& path) {
  // Checked before the file is opened, because opening truncates it: a view without a graph would
  // otherwise empty an existing file and only then fail.
  if (view_.graph_ == nullptr) throw std::logic_error("qk::GraphView error: no graph to write");
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file.is_open()) throw std::runtime_error("qk::GraphView error: Failed to open output file " + path + " for writing");
  bool written = false;
  {
    // The buffer turns line ends into CR LF itself, which is why the file is opened in binary
    // mode: a platform's own translation would add a second CR.
    CrLfOutputBuffer lines(*file.rdbuf());
    std::ostream out(&lines);
    out << viewFileLine << '\n';
    view_.writeText(out);
    out << '\n';
    out.flush();
    // The second stream keeps its own error flags, so a failed write shows in out and not in file.
    // Both are asked before the save counts as done.
    written = !out.fail();
  }
  // Closing writes what the file buffer still holds, so a full disk may show only here; the test
  // must come after it.
  file.close();
  if (!written || file.fail()) throw std::runtime_error("qk::GraphView error: Failed to write output file " + path);
}

void ViewTextForm::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) throw std::runtime_error("qk::GraphView error: Failed to open input file " + path + " for reading");
  if (readField(file, tokenFieldSize + 1, '\n') != viewFileLine)
    throw std::runtime_error("qk::GraphView error: " + path + " is not a graph view file");
  // The view is untouched up to here: a file that does not open or has another first line leaves
  // it on its present graph.
  view_.readText(file);
}

}  // namespace qk
