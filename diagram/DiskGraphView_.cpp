/*
 * Ties the generic graph view to the folders of one drive. When an edge's parent end is dropped,
 * canChangeFirstVertex moves the folder on disk as part of giving its answer, and
 * firstVertexChanged then brings sizes, fading and icons in line with the new tree. The unfading
 * methods work on the selection: paths are looked up in the drive's whole graph, subtrees in the
 * graph shown. Both, like the size calculation, hold the canvas's recursive mutex while they work.
 */
#include "diagram/DiskGraphView_.h"

#include <algorithm>

#include "diagram/DiagramEvents.h"
#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "framework/SizeText.h"
#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/NamedProperties.h"
#include "graph/Subgraph.h"
#include "graph/SubtreeSizeCalculator.h"
#include "platform/shell/ShellFileOperations.h"
#include "platform/shell/Trash.h"

namespace {
const wchar_t* const overlayFace = L"Tahoma";
constexpr std::int32_t overlaySize = 75;

// The last element of a path ("C:\a\b" gives "b").
std::wstring lastElement(const std::wstring& path) {
  // A path without a backslash comes back whole, and "C:\" gives an empty name.
  const std::size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Avoids a doubled backslash after a drive root: "C:\" and "a" give "C:\a", "C:\b" and "a" give
// "C:\b\a".
std::wstring joined(const std::wstring& folder, const std::wstring& name) {
  return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}
}  // namespace

DiskGraphView_::DiskGraphView_(DiskGraphView& canvas)
    : qk::WxView(canvas.host().globalData().schema().vertexViewProperties,
                 canvas.host().globalData().schema().edgeViewProperties),
      canvas_(canvas),
      driveRecord_(canvas.driveRecord()) {
  fadeWhenPrinting = false;
  // Of an edge's two ends only the first, the parent, can be dragged: a folder may get a new
  // parent, but an edge may not get another folder.
  firstVertexChangeEnabled = true;
  secondVertexChangeEnabled = false;
  numberParallelEdges = false;
  getDrawingTools()->setFadeColor({255, 255, 255});
  getDrawingTools()->enableMemoryBuffer();
  setSpace(canvas.host().globalData().spaceStore().space);
}

std::vector<std::wstring> DiskGraphView_::overlayLines() const {
  // The shell call requires the structure's size in its first field. The zeros are what the
  // overlay shows when there is no drive record.
  SHQUERYRBINFO info{sizeof(SHQUERYRBINFO), 0, 0};
  if (driveRecord_ != nullptr) SHQueryRecycleBinW(driveRecord_->root.c_str(), &info);
  return {L"Items in Recycle Bin: " + std::to_wstring(info.i64NumItems),
          L"Recycle Bin size: " + formatSizeText(static_cast<ULONGLONG>(info.i64Size), 2),
          L"Graph Order: " + std::to_wstring(graph() == nullptr ? 0 : graph()->order())};
}

void DiskGraphView_::beginDraw(qk::Rectangle& rectangle) {
  qk::WxView::beginDraw(rectangle);
  // Printed pictures go without the overlay.
  if (printing) return;
  qk::DrawingTools& tools = *getDrawingTools();
  tools.selectFont(overlayFace, overlaySize);
  tools.setPenColor({150, 150, 150});
  // The lines start at y = 4, 16 and 28; the step is fixed, while each text's rectangle has its
  // measured size.
  std::int32_t y = 4;
  for (const std::wstring& text : overlayLines()) {
    const qk::Size extent = tools.getTextSizeSelectedFont(text);
    tools.drawTextSelectedFont(text, {4, y, 4 + static_cast<std::int32_t>(extent.width),
                                      y + static_cast<std::int32_t>(extent.height)});
    y += 12;
  }
  tools.restoreFont();
}

void DiskGraphView_::selectionChanged() {
  // Without a main window there is nobody to tell, so the change goes unannounced.
  if (canvas_.host().mainFrame() == nullptr) return;
  auto* event = new wxCommandEvent(EVT_SELECTION_CHANGED);
  event->SetClientData(this);
  canvas_.host().queueEvent(event);
}

bool DiskGraphView_::canChangeFirstVertex(const qk::ViewEntry& edgeEntry, qk::Vertex* newParent) {
  if (driveRecord_ == nullptr || driveRecord_->graph == nullptr || !driveRecord_->scanIdle()) return false;
  qk::Edge* edge = edgeEntry.edge();
  qk::Vertex* folder = edge->second();
  if (newParent == folder || newParent == edge->first()) return false;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  // A path from the folder down to the new parent means the target lies inside the folder: "C:\a"
  // cannot go into "C:\a\b".
  if (driveRecord_->graph->ancestorPath(folder, newParent, vertices, edges)) return false;
  return moveFolderOnDisk(folder, newParent);
}

bool DiskGraphView_::moveFolderOnDisk(qk::Vertex* folder, qk::Vertex* newParent) {
  std::wstring name, source, destination;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  // Both paths are worked out before the shell is asked, so a folder without a path to the root
  // leaves the disk untouched.
  if (!getFullPath(folder, driveRecord_->rootVertex, driveRecord_->graph, name, source, vertices, edges))
    return false;
  if (!getFullPath(newParent, driveRecord_->rootVertex, driveRecord_->graph, name, destination, vertices, edges))
    return false;
  return shellMoveFolder(source, destination);
}

bool DiskGraphView_::shellMoveFolder(const std::wstring& source, const std::wstring& destination) {
  // The shell reads a list of paths ended by an empty one, so each needs two terminators: one is
  // appended here, c_str() supplies the other. Both strings must live until the call returns.
  std::wstring from = source + L'\0';
  std::wstring to = destination + L'\0';
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_MOVE;
  operation.pFrom = from.c_str();
  operation.pTo = to.c_str();
  operation.fFlags = FOF_SILENT;
  // The call can return zero although the user cancelled, hence the second test.
  if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) return false;
  GlobalData& data = canvas_.host().globalData();
  // Registered only after success. Moving "C:\a\x" into "C:\b" enters "C:\a\x" with true, then
  // "C:\b" and "C:\b\x" with false.
  data.ownChanges().addIgnoreOnce(source, true);
  data.ownChanges().addIgnoreOnce(destination, false);
  data.ownChanges().addIgnoreOnce(joined(destination, lastElement(source)), false);
  return true;
}

// Relies on canChangeFirstVertex having checked the drive record and its graph. If either chain
// cannot be found, it returns before sizes and icons are touched.
void DiskGraphView_::firstVertexChanged(qk::Edge* newEdge, qk::Vertex* oldFirst) {
  qk::Graph* disk = driveRecord_->graph;
  qk::Vertex* root = driveRecord_->rootVertex;
  disk->updateIncidenceLists(true);
  std::wstring name, path;
  std::vector<qk::Vertex*> oldChain, newChain;
  std::vector<qk::Edge*> edges;
  if (!getFullPath(oldFirst, root, disk, name, path, oldChain, edges)) return;
  if (!getFullPath(newEdge->second(), root, disk, name, path, newChain, edges)) return;
  {
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    disk->updateIncidenceLists(true);
    // Runs before the fading and icon steps below, which are to follow the new sizes.
    filesy::SubtreeSizeCalculator(disk, root).run();
  }
  if (!qk::isFadingOff(fading().fadingLevels)) fading().applyFading();
  if (canvas_.host().mainFrame() != nullptr) {
    wxCommandEvent event(EVT_AUTO_FADING);
    event.SetClientData(this);
    canvas_.host().autoFadingNow(event);
  }
  // Joins both chains without duplicates: root, a and root, b, x give root, a, b, x. The loop
  // below leaves out the root and folders not shown.
  std::vector<qk::Vertex*> chain = oldChain;
  for (qk::Vertex* vertex : newChain)
    if (std::find(chain.begin(), chain.end(), vertex) == chain.end()) chain.push_back(vertex);
  const std::uint64_t largest = canvas_.folderIcons().maxChildSize();
  for (qk::Vertex* vertex : chain)
    if (vertex != root && vertexMap().count(vertex) != 0) canvas_.folderIcons().setFolderView(vertex, largest);
  canvas_.Refresh();
  // Paints at once instead of waiting for the next paint event.
  canvas_.Update();
}

// True only when the value changed, which unfadeChain uses to stop. A vertex that is not shown or
// an index beyond its properties gives false.
bool DiskGraphView_::unfadeVertex(qk::Vertex* vertex, std::uint64_t index) {
  auto found = vertexMap().find(vertex);
  if (found == vertexMap().end() || index >= found->second.properties->properties.size()) return false;
  auto& value = found->second.properties->at<qk::Unfaded>(index);
  if (value.get()) return false;
  value.set(true);
  bringToFront(vertex);
  return true;
}

bool DiskGraphView_::unfadeEdge(qk::Edge* edge, std::uint64_t index) {
  auto found = edgeMap().find(edge);
  if (found == edgeMap().end() || index >= found->second.properties->properties.size()) return false;
  auto& value = found->second.properties->at<qk::Unfaded>(index);
  if (value.get()) return false;
  value.set(true);
  return true;
}

void DiskGraphView_::unfadeChain(const std::vector<qk::Vertex*>& vertices, const std::vector<qk::Edge*>& edges,
                                 std::uint64_t vertexIndex, std::uint64_t edgeIndex) {
  // Walks from the far end towards the root and stops at the first element that needs no change.
  // With root, a, b lit already, the path root, a, b, c sets c and stops at b. Vertices and edges
  // stop independently.
  for (auto vertex = vertices.rbegin(); vertex != vertices.rend(); ++vertex)
    if (!unfadeVertex(*vertex, vertexIndex)) break;
  for (auto edge = edges.rbegin(); edge != edges.rend(); ++edge)
    if (!unfadeEdge(*edge, edgeIndex)) break;
}

void DiskGraphView_::unfadePaths(const EntryList& vertices, const EntryList& edges, std::uint64_t vertexIndex,
                                 std::uint64_t edgeIndex) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  qk::Graph* disk = driveRecord_->graph;
  qk::Vertex* root = driveRecord_->rootVertex;
  for (qk::ViewEntry* entry : vertices) {
    std::vector<qk::Vertex*> path;
    std::vector<qk::Edge*> pathEdges;
    // The root has no path above it to light, and a vertex the root does not reach is passed over.
    if (entry->vertex() == root || !disk->ancestorPath(root, entry->vertex(), path, pathEdges)) continue;
    unfadeChain(path, pathEdges, vertexIndex, edgeIndex);
  }
  for (qk::ViewEntry* entry : edges) {
    std::vector<qk::Vertex*> path;
    std::vector<qk::Edge*> pathEdges;
    qk::Vertex* first = entry->edge()->first();
    if (first != root && !disk->ancestorPath(root, first, path, pathEdges)) continue;
    // An edge starting at the root needs no search; its path is the root alone.
    if (first == root) path = {root};
    // Put last, so that unfadeChain starts with the selected edge itself.
    pathEdges.push_back(entry->edge());
    unfadeChain(path, pathEdges, vertexIndex, edgeIndex);
  }
}

void DiskGraphView_::unfadeSubtrees(const EntryList& vertices, const EntryList& edges, std::uint64_t vertexIndex,
                                    std::uint64_t edgeIndex) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  for (qk::ViewEntry* entry : vertices) unfadeSubtree(entry->vertex(), vertexIndex, edgeIndex);
  for (qk::ViewEntry* entry : edges) {
    // The result is ignored: an edge already lit does not keep its subtree from being visited.
    unfadeEdge(entry->edge(), edgeIndex);
    unfadeSubtree(entry->edge()->second(), vertexIndex, edgeIndex);
  }
}

void DiskGraphView_::unfadeSubtree(qk::Vertex* vertex, std::uint64_t vertexIndex, std::uint64_t edgeIndex) {
  qk::Graph* shown = graph();
  // A stack of its own replaces recursion, so deep folder trees do not use up the call stack.
  std::vector<qk::Vertex*> pending{vertex};
  while (!pending.empty()) {
    qk::Vertex* next = pending.back();
    pending.pop_back();
    unfadeVertex(next, vertexIndex);
    if (shown == nullptr || !shown->containsVertex(next)) continue;
    for (qk::Edge* edge : shown->incidentEdges(next)) {
      // The edge from the parent ends at this vertex; skipping it keeps the walk going downwards.
      if (edge->second() == next) continue;
      unfadeEdge(edge, edgeIndex);
      pending.push_back(edge->second());
    }
  }
}
