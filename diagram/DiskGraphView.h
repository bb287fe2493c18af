#pragma once
// DiskGraphView: the scrolled window that shows one drive as a diagram. The drive's folder
// graph is far too large to draw, so the canvas shows an induced subgraph of it: the disk
// root, per folder its largest children above a size threshold (at most `width`, down to
// `depth` levels), the folders shown explicitly, minus the subtrees of collapsed folders.
// Its renderer (DiskGraphView_) draws that subgraph. The canvas owns the shown subgraph and
// the window's mouse and paint events; its parts (placement, folder icons, folder operations,
// menus, painting) own the rest and reach the shared state through it.
//
// Concurrency: the recursive diagram mutex guards the subgraph, the renderer's data and the
// disk graph's incidence lists against the update scan and the change listener.
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <wx/scrolwin.h>

#include "diagram/DiagramFolderIcons.h"
#include "diagram/DiagramFolderOps.h"
#include "diagram/DiagramMenus.h"
#include "diagram/DiagramPainter.h"
#include "diagram/DiagramPlacement.h"
#include "graph/Geometry.h"
#include "graph/Property.h"
#include "graph/PointerHash.h"

namespace qk {
class ActualProperties;
class Edge;
class InducedSubgraph;
class Vertex;
}  // namespace qk
class DiagramHost;
class DiskGraphView_;
struct DriveRecord;
class wxDC;

class DiskGraphView : public wxScrolledWindow {
 public:
  using VertexSet = std::unordered_set<qk::Vertex*, qk::PointerHash>;
  // One child passing the filter: the child, its edge from the folder and its total.
  struct ChildRecord {
    qk::Vertex* child;
    qk::Edge* edge;
    std::uint64_t total;
  };

  DiskGraphView(DiagramHost& host, DriveRecord* driveRecord, int depth, int width, int sizeThresholdMB,
                wxWindow* parent);
  // Stores the layout, rotation and build values in the disk graph, then frees the renderer
  // and the subgraph.
  ~DiskGraphView() override;

  // A value below 1 (depth, width) or below 0 (threshold) keeps the current one. Rebuilds
  // when there is no subgraph, all three are kept, or one changed; after a rebuild the host's
  // panes follow the new diagram (DiagramHost::diagramUpdated). std::runtime_error
  // "Property not found" when the property table does not fit the disk graph.
  void buildSubgraph(int depth, int width, int sizeThresholdMB);
  void addChildren(qk::Vertex* folder, int level);
  // Appends the folder's children that are neither hidden nor ignored and whose total is at
  // least the threshold, in incidence order; hidden ones go to hiddenFolders once.
  void collectChildren(qk::Vertex* folder, std::vector<ChildRecord>& out, std::uint64_t threshold);
  // Shows one folder with its path, asking to unhide hidden ancestors.
  void showFolder(qk::Vertex* folder, bool arrange);
  // Adds a root-to-folder edge path; the first vertex not shown before, or null (everything
  // shown, no disk graph, or the update scan runs). A running search does not stop it: the
  // searches show their finds through it.
  qk::Vertex* addPath(const std::vector<qk::Edge*>& path);
  // Removes the folder and its shown descendants from the diagram only.
  void removeFromDiagram(qk::Vertex* folder);
  // Marks the folder's subtree for rescanning, raising priorities at most 1 by 10 when asked.
  void markNotUpToDate(qk::Vertex* folder, bool raisePriority);
  // The update scan is about to remove the folder and everything below it from the disk
  // graph: they leave the diagram, the added, collapsed, hidden and candidate folders and
  // currentFolder, and the renderer drops their entries. Takes the diagram mutex; touches
  // no window (it runs on the scan's thread).
  void removingFolder(qk::Vertex* folder);

  // The canvas's parts: where the folders stand and what the window shows, the folder icons
  // and colours, the folder operations, the context menus, the paint through the back buffer.
  DiagramPlacement& placement() { return placement_; }
  DiagramFolderIcons& folderIcons() { return folderIcons_; }
  DiagramFolderOps& folderOps() { return folderOps_; }
  DiagramMenus& menus() { return menus_; }
  DiagramPainter& painter() { return painter_; }

  // Mouse and paint. Mouse positions are window pixels; adding the scroll offset gives the
  // diagram point, and drawing contexts get the negated offset as their viewport origin.
  qk::Point toDiagram(const wxPoint& windowPoint) const;
  void onSize(wxSizeEvent& event);
  void onMouseMove(wxMouseEvent& event);
  void onLeftDown(wxMouseEvent& event);
  void onLeftUp(wxMouseEvent& event);
  void onLeftDoubleClick(wxMouseEvent& event);
  void onRightDown(wxMouseEvent& event);
  void onRightUp(wxMouseEvent& event);
  void onCaptureLost(wxMouseCaptureLostEvent& event);
  void onEraseBackground(wxEraseEvent& event);
  void onPaint(wxPaintEvent& event);
  // DiagramPainter::markStale, then the window's refresh; the renderer's own notices refresh
  // without erasing.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
  // The toolkit's style asked once, not at every paint: each paint context takes the window's
  // font and colours, and without own ones those come from a style query. Asked again after
  // the theme or the resolution changes.
  wxVisualAttributes GetDefaultAttributes() const override;
  // Draws the whole diagram on a printer's (or preview's) context with the print icons, no
  // overlay and no fading.
  virtual void drawOnDC(wxDC& dc);

  std::recursive_mutex& mutex() { return mutex_; }
  // The subgraph, the renderer's entries, the folder sets and lists and currentFolder change
  // on the update scan's thread too (removingFolder): use them under the mutex.
  DiskGraphView_* renderer() const { return renderer_; }
  qk::InducedSubgraph* subgraph() const { return subgraph_; }
  DriveRecord* driveRecord() const { return driveRecord_; }
  DiagramHost& host() const { return host_; }
  std::vector<qk::Vertex*>& hiddenFolders() { return hiddenFolders_; }
  VertexSet& addedFolders() { return addedFolders_; }
  VertexSet& collapsedFolders() { return collapsedFolders_; }
  qk::Vertex*& currentFolder() { return currentFolder_; }
  // The renderer's view-level values of currentFolder; null when it is not shown.
  qk::ActualProperties* currentFolderProperties() const;
  int depth() const { return depth_; }
  int width() const { return width_; }
  int sizeThresholdMB() const { return sizeThresholdMB_; }
  std::uint64_t nameIndex() const { return nameIndex_; }
  std::uint64_t subtreeSizeIndex() const { return subtreeSizeIndex_; }
  // A folder's total: its own files and everything below it.
  std::uint64_t total(qk::Vertex* vertex) const;
  // The folder's edges in the diagram: its parent edge and its shown children.
  int edgesShown(qk::Vertex* folder) const;
  // Binds the renderer's drawing tools to the context at the scroll offset and the canvas
  // as its window; false without a renderer.
  bool prepareRenderer(wxDC& dc);

 private:
  // buildSubgraph without the panes' follow-up; true when it rebuilt.
  bool rebuild(int depth, int width, int sizeThresholdMB);
  void readGraphState();
  void writeGraphState();
  void setRootView();
  // Drops the folder and everything below it in the disk graph from the folder sets and
  // lists and from currentFolder.
  void forgetSubtree(qk::Vertex* folder);
  void finishBuild();
  template <class P>
  qk::Placed<P>& own(qk::Vertex* vertex, std::uint64_t index) const;

  DiagramHost& host_;
  DriveRecord* driveRecord_;
  qk::InducedSubgraph* subgraph_ = nullptr;
  DiskGraphView_* renderer_ = nullptr;
  std::recursive_mutex mutex_;
  std::uint64_t nameIndex_ = static_cast<std::uint64_t>(-1);
  std::uint64_t sizeIndex_ = static_cast<std::uint64_t>(-1);
  std::uint64_t subtreeSizeIndex_ = static_cast<std::uint64_t>(-1);
  std::uint64_t hiddenIndex_ = static_cast<std::uint64_t>(-1);
  int depth_;
  int width_;
  int sizeThresholdMB_;
  qk::Vertex* currentFolder_ = nullptr;
  std::vector<qk::Vertex*> hiddenFolders_;
  VertexSet addedFolders_;
  VertexSet collapsedFolders_;
  DiagramPlacement placement_;
  DiagramFolderIcons folderIcons_;
  DiagramFolderOps folderOps_;
  DiagramMenus menus_;
  DiagramPainter painter_;
  mutable wxVisualAttributes defaultAttributes_;
  mutable bool defaultAttributesKept_ = false;

  wxDECLARE_EVENT_TABLE();
};
