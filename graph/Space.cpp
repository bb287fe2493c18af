/*
 * Moves a space's contents to and from text files, and drops elements that no stored graph uses.
 * Saving passes writeText to writeTextFile, which opens the file and checks the outcome; loading
 * opens an InputFile, gives its stream to readText and then calls releaseFreeHeap. Compaction
 * marks what the stored graphs hold, and the vertex and edge factories delete and renumber from
 * those marks.
 */
#include "graph/Space.h"

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "framework/TextConversion.h"
#include "graph/FreeHeap.h"
#include "graph/Graph.h"
#include "graph/SpaceFiles.h"
#include "graph/SpaceTextReader.h"
#include "platform/drives/Paths.h"

namespace qk {

// The edge and graph factories take the address of vertexFactory_, so it must stay declared before
// them.
Space::Space(FormalProperties* vertexFormal, FormalProperties* edgeFormal, FormalProperties* graphFormal,
             FormalProperties* graphVertexFormal, FormalProperties* graphEdgeFormal)
    : vertexFactory_(vertexFormal),
      edgeFactory_(&vertexFactory_, edgeFormal),
      graphFactory_(&vertexFactory_, graphFormal, graphVertexFormal, graphEdgeFormal),
      vertexFormal_(vertexFormal),
      edgeFormal_(edgeFormal),
      graphFormal_(graphFormal),
      graphVertexFormal_(graphVertexFormal),
      graphEdgeFormal_(graphEdgeFormal) {}

Space::~Space() = default;

void Space::save(const std::string& path, SpaceView* view) {
  writeTextFile(path, path, [&](std::ostream& out) { writeText(out, view); });
}

void Space::save(const std::wstring& path, SpaceView* view) {
  writeTextFile(toHostPath(path), wideToUtf8(path), [&](std::ostream& out) { writeText(out, view); });
}

void Space::readText(std::istream& in, SpaceView* view) { SpaceTextReader(*this, in, view).read(); }

void Space::load(const std::string& path, SpaceView* view) {
  InputFile in(path, path);
  readText(in.stream(), view);
  // Reached only when the read succeeded; by then the reader's load guard has deleted the old
  // contents, so their memory is already free.
  releaseFreeHeap();
}

void Space::load(const std::wstring& path, SpaceView* view) {
  InputFile in(toHostPath(path), wideToUtf8(path));
  readText(in.stream(), view);
  releaseFreeHeap();
}

namespace {

// Marks an identifier as kept (its entry becomes the identifier); answers true the first
// time.
bool keep(std::vector<std::uint64_t>& marks, std::uint64_t id) {
  // An entry equal to the size means not kept, a value no valid identifier can have. With five
  // entries of 5, identifier 2 stores 2 and answers true, a second call finds 2 and answers false,
  // and 7 is out of range.
  if (id >= marks.size() || marks[static_cast<std::size_t>(id)] != marks.size()) return false;
  marks[static_cast<std::size_t>(id)] = id;
  return true;
}

}  // namespace

void Space::compact() {
  std::lock_guard<std::mutex> graphLock(graphFactory_.mutex());
  std::lock_guard<std::mutex> vertexLock(vertexFactory_.mutex());
  std::lock_guard<std::mutex> edgeLock(edgeFactory_.mutex());
  const std::size_t vertexCount = vertexFactory_.registry().size();
  const std::size_t edgeCount = edgeFactory_.registry().size();
  std::vector<std::uint64_t> vertexMarks(vertexCount, vertexCount);
  std::vector<std::uint64_t> edgeMarks(edgeCount, edgeCount);
  std::uint64_t keptVertices = 0, keptEdges = 0;
  for (Graph* graph : graphFactory_.graphs()) {
    graph->updateIncidenceLists(true);
    // A graph is itself an entry of the vertex registry, so its own identifier is kept even if no
    // graph contains it.
    keptVertices += keep(vertexMarks, graph->id());
    // An element shared by several graphs adds 1 only once, so the totals equal the number of
    // entries marked.
    for (const auto& member : graph->vertexMap()) keptVertices += keep(vertexMarks, member.first->id());
    for (const auto& member : graph->edgeMap()) keptEdges += keep(edgeMarks, member.first->id());
  }
  std::uint64_t deleted = vertexFactory_.compact(vertexMarks, keptVertices);
  deleted += edgeFactory_.compact(edgeMarks, keptEdges);
  if (deleted == 0) return;
  // Incident lists are sorted by edge identifier, which has changed.
  for (Graph* graph : graphFactory_.graphs()) graph->markIncidenceDirty();
}

}  // namespace qk
