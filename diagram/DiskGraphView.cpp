#include "diagram/DiskGraphView.h"

#include <algorithm>
#include <stdexcept>

#include "diagram/DiagramEvents.h"
#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskIconContour.h"
#include "diagram/FolderIconContour.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/ProductProperties.h"
#include "framework/GtkTweaks.h"
#include "framework/GuiHelpers.h"
#include "framework/Stopwatch.h"
#include "framework/Wildcard.h"
#include "graph/ActualProperties.h"
#include "graph/Children.h"
#include "graph/Edge.h"
#include "graph/FileSystemProperties.h"
#include "graph/StringProperties.h"
#include "graph/Subgraph.h"
#include "graphview/EdgeViewFactory.h"
#include "graphview/FileSyVertexViewFactory.h"
#include "graphview/VertexView.h"

namespace {
constexpr std::uint64_t bytesPerMB = 1048576;
// The least size of the diagram: GTK needs this much for its two scroll bars side by side
// (smaller, it cannot lay them out and complains on standard error).
const wxSize leastSize(80, 80);

// The value of class P at the index of the set, or null when the index lies outside it or
// the value there has another class.
template <class P>
qk::Placed<P>* valueIfPresent(qk::ActualProperties* values, std::uint64_t index) {
  if (values == nullptr || index >= values->properties.size()) return nullptr;
  return values->properties[static_cast<std::size_t>(index)].as<P>();
}
}  // namespace

DiskGraphView::DiskGraphView(DiagramHost& host, DriveRecord* driveRecord, int depth, int width, int sizeThresholdMB,
                             wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, leastSize, wxHSCROLL | wxVSCROLL, "panel"),
      host_(host),
      driveRecord_(driveRecord),
      depth_(depth),
      width_(width),
      sizeThresholdMB_(sizeThresholdMB),
      placement_(*this, host),
      folderIcons_(*this, host),
      folderOps_(*this, host),
      menus_(*this, host),
      painter_(*this, host) {
  Freeze();
  SetMinSize(leastSize);
  // Left double-buffered, as GTK makes every window: GTK paints a frame's damaged area in one
  // pass through a buffer, and a window in it drawn unbuffered put the pass on the screen
  // half done; a paint of the diagram lasting longer than the pass left the tool bars, the
  // tabs and the pane captions below it blank.
  // The diagram is larger than the window most of the time: its bars stay in sight.
  useClassicScrollBars(this);
  // The paint covers every pixel from the back buffer: an erase would wipe the buffer's
  // picture and have all of it drawn again.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  renderer_ = new DiskGraphView_(*this);
  renderer_->setDefaultVertexView(
      filesy::FileSyVertexViewFactory::instance()->acquireFolderIconView(L"fs_Folder", 32, L"fs_Folder_Prn"));
  renderer_->getDefaultVertexView()->setContour(new FolderIconContour(32));
  renderer_->getDefaultVertexView()->release();
  renderer_->setDefaultEdgeView(qk::EdgeViewFactory::instance()->acquireStraightEdgeView(qk::DotView::Gray));
  auto styleChanged = [this](wxEvent& event) {
    defaultAttributesKept_ = false;
    event.Skip();
  };
  Bind(wxEVT_SYS_COLOUR_CHANGED, styleChanged);
  Bind(wxEVT_DPI_CHANGED, styleChanged);
  Bind(wxEVT_CONTEXT_MENU, &DiagramMenus::onContextMenu, &menus_);
  Bind(wxEVT_MENU, &DiagramFolderOps::hideCurrentFolder, &folderOps_, DiagramMenus::hideFolder);
  Bind(wxEVT_MENU, &DiagramFolderOps::onRecycleCurrentFolder, &folderOps_, DiagramMenus::recycleFolder);
  Bind(wxEVT_MENU, &DiagramFolderOps::onDeleteCurrentFolder, &folderOps_, DiagramMenus::deleteFolder);
  readGraphState();
  rebuild(-1, -1, -1);  // no pane follows a diagram still being made
  Thaw();
}

DiskGraphView::~DiskGraphView() {
  if (subgraph_ != nullptr) writeGraphState();
  addedFolders_.clear();
  collapsedFolders_.clear();
  hiddenFolders_.clear();
  menus_.subfolderCandidates().clear();
  delete renderer_;
  delete subgraph_;
}

void DiskGraphView::readGraphState() {
  if (driveRecord_ == nullptr || driveRecord_->graph == nullptr) return;
  const auto& index = host_.globalData().schema().propertyIndex;
  qk::ActualProperties* values = driveRecord_->graph->graphProperties();
  if (auto* layout = valueIfPresent<LayoutIndex>(values, index[PropertySchema::graphLayoutIndex]))
    placement_.layoutCommand = layout->get() == 1   ? DiagramPlacement::hierarchical
                               : layout->get() == 3 ? DiagramPlacement::forceDirected
                                                    : DiagramPlacement::radial;
  if (auto* angle = valueIfPresent<RotationAngle>(values, index[PropertySchema::graphRotationAngle]))
    placement_.rotationAngle = angle->get();
}

void DiskGraphView::writeGraphState() {
  if (driveRecord_ == nullptr || driveRecord_->graph == nullptr) return;
  try {
    const auto& index = host_.globalData().schema().propertyIndex;
    qk::ActualProperties* values = driveRecord_->graph->graphProperties();
    if (auto* layout = valueIfPresent<LayoutIndex>(values, index[PropertySchema::graphLayoutIndex]))
      layout->set(placement_.layoutCommand - DiagramPlacement::hierarchical + 1);
    if (auto* angle = valueIfPresent<RotationAngle>(values, index[PropertySchema::graphRotationAngle]))
      angle->set(placement_.rotationAngle);
    if (auto* depth = valueIfPresent<SubgraphDepth>(values, index[PropertySchema::graphSubgraphDepth]))
      depth->set(depth_);
    if (auto* width = valueIfPresent<NumberOfSiblings>(values, index[PropertySchema::graphNumberOfSiblings]))
      width->set(width_);
    if (auto* threshold = valueIfPresent<ThresholdMB>(values, index[PropertySchema::graphThresholdMB]))
      threshold->set(sizeThresholdMB_);
  } catch (const std::exception&) {
    // The values are a convenience for the next start; the canvas goes regardless.
  }
}

template <class P>
qk::Placed<P>& DiskGraphView::own(qk::Vertex* vertex, std::uint64_t index) const {
  return vertex->ownProperties()->at<P>(index);
}

// The folder operations (another file) read these through own.
template qk::Placed<Hidden>& DiskGraphView::own<Hidden>(qk::Vertex*, std::uint64_t) const;
template qk::Placed<filesy::SubtreeSize>& DiskGraphView::own<filesy::SubtreeSize>(qk::Vertex*, std::uint64_t) const;
template qk::Placed<filesy::UpToDate>& DiskGraphView::own<filesy::UpToDate>(qk::Vertex*, std::uint64_t) const;

std::uint64_t DiskGraphView::total(qk::Vertex* vertex) const {
  return own<filesy::Size>(vertex, sizeIndex_).get() + own<filesy::SubtreeSize>(vertex, subtreeSizeIndex_).get();
}

void DiskGraphView::buildSubgraph(int depth, int width, int sizeThresholdMB) {
  if (!rebuild(depth, width, sizeThresholdMB)) return;
  // Outside the mutex: the contents pane reads the listed folder from disk meanwhile. The
  // panes select their folders again, which the canvas then shows.
  host_.diagramUpdated(*renderer_);
  Refresh();
}

bool DiskGraphView::rebuild(int depth, int width, int sizeThresholdMB) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const bool allKept = depth < 1 && width < 1 && sizeThresholdMB < 0;
  const bool changed = (depth >= 1 && depth != depth_) || (width > 0 && width != width_) ||
                       (sizeThresholdMB >= 0 && sizeThresholdMB != sizeThresholdMB_);
  if (subgraph_ != nullptr && !allKept && !changed) return false;
  hiddenFolders_.clear();
  if (depth >= 1) depth_ = depth;
  if (width > 0) width_ = width;
  if (sizeThresholdMB >= 0) sizeThresholdMB_ = sizeThresholdMB;
  if (driveRecord_ == nullptr || driveRecord_->graph == nullptr || driveRecord_->rootVertex == nullptr) return false;
  qk::Graph* graph = driveRecord_->graph;
  qk::Vertex* root = driveRecord_->rootVertex;
  graph->updateIncidenceLists(true);
  const auto& index = host_.globalData().schema().propertyIndex;
  nameIndex_ = index[PropertySchema::vertexName];
  sizeIndex_ = index[PropertySchema::vertexSize];
  subtreeSizeIndex_ = index[PropertySchema::vertexSubtreeSize];
  hiddenIndex_ = index[PropertySchema::vertexHidden];
  const std::uint64_t count = root->ownProperties()->properties.size();
  for (std::uint64_t i : {nameIndex_, sizeIndex_, subtreeSizeIndex_, hiddenIndex_})
    if (i >= count) throw std::runtime_error("Property not found");
  stopwatch watch;
  auto* fresh = new qk::InducedSubgraph(graph);
  std::swap(subgraph_, fresh);
  delete fresh;
  renderer_->setGraph(subgraph_);
  subgraph_->addVertexIfAbsent(root);
  addChildren(root, 0);
  subgraph_->updateIncidenceLists(false);
  const std::vector<qk::Vertex*> added(addedFolders_.begin(), addedFolders_.end());
  for (qk::Vertex* folder : added) showFolder(folder, false);
  if (watch.seconds() > 0.1f)
    host_.logVerbose(wxString::Format("Induced subgraph creation took %g seconds. Subgraph order: %llu",
                                      watch.seconds(), static_cast<unsigned long long>(subgraph_->order())));
  finishBuild();
  return true;
}

void DiskGraphView::finishBuild() {
  renderer_->update();
  setRootView();
  const std::uint64_t largest = folderIcons_.maxChildSize();
  for (const auto& [vertex, entry] : renderer_->vertexMap())
    if (vertex != driveRecord_->rootVertex) folderIcons_.setFolderView(vertex, largest);
  placement_.arrange(true);
  if (host_.mainFrame() != nullptr) {
    if (!qk::isFadingOff(renderer_->fading().fadingLevels)) renderer_->fading().applyFading();
    auto* event = new wxCommandEvent(EVT_AUTO_FADING);
    event->SetClientData(renderer_);
    host_.queueEvent(event);
  }
}

void DiskGraphView::setRootView() {
  qk::VertexView* view = filesy::FileSyVertexViewFactory::instance()->acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn");
  view->setContour(new DiskIconContour);
  renderer_->setVertexView(driveRecord_->rootVertex, view);
}

void DiskGraphView::addChildren(qk::Vertex* folder, int level) {
  if (collapsedFolders_.count(folder) != 0 || level >= depth_) return;
  std::vector<ChildRecord> children;
  collectChildren(folder, children, static_cast<std::uint64_t>(sizeThresholdMB_) * bytesPerMB);
  std::sort(children.begin(), children.end(),
            [](const ChildRecord& a, const ChildRecord& b) { return a.total > b.total; });
  int shown = 0;
  for (const ChildRecord& record : children) {
    if (shown++ == width_) break;
    if (!subgraph_->containsEdge(record.edge)) {
      subgraph_->addEdgeIfAbsent(record.edge);
      subgraph_->incidentEdges(folder).push_back(record.edge);
      subgraph_->incidentEdges(record.child).push_back(record.edge);
    }
    addChildren(record.child, level + 1);
  }
}

void DiskGraphView::collectChildren(qk::Vertex* folder, std::vector<ChildRecord>& out, std::uint64_t threshold) {
  const std::vector<std::wstring> patterns = host_.globalData().ignoreList().ignorePatternsCopy();
  for (qk::Edge* edge : driveRecord_->graph->incidentEdges(folder)) {
    qk::Vertex* child = edge->second();
    if (child == folder) continue;
    if (own<Hidden>(child, hiddenIndex_).get()) {
      if (std::find(hiddenFolders_.begin(), hiddenFolders_.end(), child) == hiddenFolders_.end())
        hiddenFolders_.push_back(child);
      continue;
    }
    const std::wstring& name = own<qk::Name>(child, nameIndex_).get();
    if (std::any_of(patterns.begin(), patterns.end(),
                    [&](const std::wstring& pattern) { return wildcardMatchNoCase(name.c_str(), pattern.c_str()); }))
      continue;
    const std::uint64_t childTotal = total(child);
    if (childTotal < threshold) continue;
    out.push_back({child, edge, childTotal});
  }
}

void DiskGraphView::showFolder(qk::Vertex* folder, bool arrange) {
  // Held through the unhide questions too: the path found first must still be the graph's
  // when it is added (a scan waits while a question is open).
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::wstring name, path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  if (!getFullPath(folder, driveRecord_->rootVertex, driveRecord_->graph, name, path, vertices, edges)) return;
  std::vector<qk::Vertex*> asked;
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    if (!own<Hidden>(vertices[i], hiddenIndex_).get()) continue;
    std::wstring ancestorName, ancestorPath;
    std::vector<qk::Vertex*> ancestorVertices;
    std::vector<qk::Edge*> ancestorEdges;
    getFullPath(vertices[i], driveRecord_->rootVertex, driveRecord_->graph, ancestorName, ancestorPath,
                ancestorVertices, ancestorEdges);
    if (!confirmUnhide(ancestorPath, this)) return;
    asked.push_back(vertices[i]);
  }
  for (qk::Vertex* vertex : asked) own<Hidden>(vertex, hiddenIndex_).set(false);
  qk::Vertex* first = addPath(edges);
  if (first == nullptr) return;
  const auto start = std::find(vertices.begin(), vertices.end(), first);
  const std::vector<qk::Vertex*> fresh(start, vertices.end());
  addedFolders_.insert(fresh.begin(), fresh.end());
  renderer_->update();
  try {
    const std::uint64_t largest = folderIcons_.maxChildSize();
    for (qk::Vertex* vertex : fresh) folderIcons_.setFolderView(vertex, largest);
    const bool placed = currentFolder_ != nullptr && renderer_->vertexMap().count(currentFolder_) != 0;
    const std::int32_t x = placed ? renderer_->getX(renderer_->vertexEntry(currentFolder_)) : 0;
    const std::int32_t y = placed ? renderer_->getY(renderer_->vertexEntry(currentFolder_)) : 0;
    for (qk::Vertex* vertex : fresh) {
      qk::ViewEntry& entry = renderer_->vertexEntry(vertex);
      renderer_->setX(entry, x);
      renderer_->setY(entry, y);
    }
    if (arrange) {
      renderer_->update(subgraph_);
      placement_.arrange(false);
    }
  } catch (const std::exception&) {
    // The folder is shown; a view or position that could not be given stays as it was.
  }
}

qk::Vertex* DiskGraphView::addPath(const std::vector<qk::Edge*>& path) {
  if (driveRecord_ == nullptr || driveRecord_->graph == nullptr || subgraph_ == nullptr) return nullptr;
  if (!driveRecord_->updateScan.isIdle()) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto edge = std::find_if(path.begin(), path.end(), [&](qk::Edge* e) { return !subgraph_->containsEdge(e); });
  if (edge == path.end()) return nullptr;
  qk::Vertex* first = (*edge)->second();
  for (; edge != path.end(); ++edge) {
    if (subgraph_->containsEdge(*edge)) continue;
    subgraph_->addEdgeIfAbsent(*edge);
    subgraph_->incidentEdges((*edge)->first()).push_back(*edge);
    subgraph_->incidentEdges((*edge)->second()).push_back(*edge);
    addedFolders_.insert((*edge)->second());
  }
  return first;
}

void DiskGraphView::removeFromDiagram(qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (subgraph_ == nullptr) return;
  std::vector<qk::Vertex*> pending{folder};
  while (!pending.empty()) {
    qk::Vertex* vertex = pending.back();
    pending.pop_back();
    if (!subgraph_->containsVertex(vertex)) continue;
    subgraph_->updateIncidenceLists(true);
    for (qk::Edge* edge : subgraph_->incidentEdges(vertex))
      if (edge->second() != vertex) pending.push_back(edge->second());
    subgraph_->removeVertex(vertex);
    addedFolders_.erase(vertex);
  }
}

void DiskGraphView::removingFolder(qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const bool shown = subgraph_ != nullptr && subgraph_->containsVertex(folder);
  removeFromDiagram(folder);
  forgetSubtree(folder);
  // The removal frees the folders' graph-level values, which the renderer's entries reach
  // through the subgraph: they go now, before any draw, hit test or layout can use them.
  if (shown) renderer_->update();
}

void DiskGraphView::forgetSubtree(qk::Vertex* folder) {
  qk::Graph* graph = driveRecord_ == nullptr ? nullptr : driveRecord_->graph;
  if (graph == nullptr || !graph->containsVertex(folder)) return;
  std::vector<qk::Vertex*>& candidates = menus_.subfolderCandidates();
  if (addedFolders_.empty() && collapsedFolders_.empty() && hiddenFolders_.empty() && candidates.empty() &&
      currentFolder_ == nullptr)
    return;
  graph->updateIncidenceLists(true);
  VertexSet gone;
  for (std::vector<qk::Vertex*> pending{folder}; !pending.empty();) {
    qk::Vertex* vertex = pending.back();
    pending.pop_back();
    if (!gone.insert(vertex).second) continue;
    qk::forEachChild(*graph, vertex, [&](qk::Vertex* child) { pending.push_back(child); });
  }
  auto isGone = [&gone](qk::Vertex* vertex) { return gone.count(vertex) != 0; };
  for (VertexSet* set : {&addedFolders_, &collapsedFolders_})
    for (auto member = set->begin(); member != set->end();)
      member = isGone(*member) ? set->erase(member) : std::next(member);
  for (std::vector<qk::Vertex*>* list : {&hiddenFolders_, &candidates})
    list->erase(std::remove_if(list->begin(), list->end(), isGone), list->end());
  if (isGone(currentFolder_)) currentFolder_ = nullptr;
}

qk::ActualProperties* DiskGraphView::currentFolderProperties() const {
  if (currentFolder_ == nullptr || renderer_ == nullptr) return nullptr;
  auto entry = renderer_->vertexMap().find(currentFolder_);
  return entry == renderer_->vertexMap().end() ? nullptr : entry->second.properties;
}

void DiskGraphView::markNotUpToDate(qk::Vertex* folder, bool raisePriority) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  qk::Graph* graph = driveRecord_ == nullptr ? nullptr : driveRecord_->graph;
  if (graph == nullptr || !graph->containsVertex(folder)) return;
  const auto& index = host_.globalData().schema().propertyIndex;
  const std::uint64_t subtreeUpToDate = index[PropertySchema::vertexSubtreeUpToDate];
  const std::uint64_t priority = index[PropertySchema::vertexPriority];
  qk::Vertex* root = driveRecord_->rootVertex;
  auto subtreeFlag = [&](qk::Vertex* vertex) -> auto& { return own<filesy::UpToDate>(vertex, subtreeUpToDate).value; };
  // Above the folder: the walk up stops at the first ancestor already marked.
  for (qk::Vertex* vertex = folder; vertex != root;) {
    qk::Edge* inEdge = nullptr;
    for (qk::Edge* edge : graph->incidentEdges(vertex))
      if (edge->second() == vertex && edge->first() != vertex) {
        inEdge = edge;
        break;
      }
    if (inEdge == nullptr) break;
    vertex = inEdge->first();
    if (!subtreeFlag(vertex).exchange(false)) break;
  }
  // Marking the root marks every folder: the stale-folder table grows once.
  if (folder == root) driveRecord_->staleFolders.reserve(static_cast<std::size_t>(graph->order()));
  // Below it (disk graphs are forests): each folder with a folder below it is the parent the
  // walk up from that child would mark, so it is marked here, with no walk up.
  const qk::VertexMap& members = graph->vertexMap();
  std::vector<qk::Vertex*> pending{folder};
  while (!pending.empty()) {
    qk::Vertex* vertex = pending.back();
    pending.pop_back();
    const auto member = members.find(vertex);  // one look-up for membership and edges
    if (member == members.end()) continue;
    const std::size_t before = pending.size();
    for (qk::Edge* edge : member->second.incidentEdges)
      if (edge->second() != vertex) pending.push_back(edge->second());
    // Through the store, so the update scan finds the folder among the stale ones.
    host_.globalData().scans().setFolderUpToDate(*driveRecord_, vertex, false);
    if (pending.size() != before) subtreeFlag(vertex).store(false);
    if (raisePriority) {
      auto& value = own<Priority>(vertex, priority);
      if (value.get() <= 1) value.set(value.get() + 10);
    }
  }
}
