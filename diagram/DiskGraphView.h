#pragma once
// DiskGraphView: the scrolled window that shows one drive as a diagram. The drive's folder
// graph is far too large to draw, so the canvas shows an induced subgraph of it: the disk
// root, per folder its largest children above a size threshold (at most `width`, down to
// `depth` levels), the folders shown explicitly, minus the subtrees of collapsed folders.
// Its renderer (DiskGraphView_) draws that subgraph.
//
// Concurrency: the recursive diagram mutex guards the subgraph, the renderer's data and the
// disk graph's incidence lists against the update scan and the change listener.
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <wx/scrolwin.h>

#include "graph/Geometry.h"
#include "graph/Property.h"
#include "graph/PointerHash.h"
#include "platform/ShellFileOperations.h"
#include "platform/Types.h"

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
class wxMenu;

class DiskGraphView : public wxScrolledWindow {
 public:
  using VertexSet = std::unordered_set<qk::Vertex*, qk::PointerHash>;
  // One child passing the filter: the child, its edge from the folder and its total.
  struct ChildRecord {
    qk::Vertex* child;
    qk::Edge* edge;
    std::uint64_t total;
  };
  enum LayoutCommand { hierarchical = 6019, radial = 6020, forceDirected = 6021 };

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

  // Folder operations (DiskGraphViewFolderOps.cpp), on the main thread; every change of the
  // disk graph and the diagram is made under the diagram mutex.
  // Sets the folder's own Hidden value.
  void setHidden(qk::Vertex* folder, bool hidden);
  // Hides the selected folders (never the root) and lists them in the page's Unhide menu.
  void hideSelected();
  // Hides the folder in the event's client data (null: nothing).
  void hideCurrentFolder(wxCommandEvent& event);
  // Deletes or recycles the selected folders through the shell, then takes them out of the
  // diagram and the disk graph and lowers their ancestors' sizes. Nothing while the update
  // scan runs; the root is skipped; one question from two folders on, a progress dialog from
  // 31 on. A folder the shell did not remove is marked not up to date.
  void removeSelected(bool recycle);
  // The same for currentFolder (never the root); the shell asks.
  void removeCurrentFolder(bool recycle);
  // One shell delete (recycle: to the trash; single: the shell asks). True when the folder
  // counts as removed: done (its parent then goes to the own-change register) or not found.
  bool shellRemoveFolder(const std::wstring& path, bool recycle, bool single);
  // Marks currentFolder for rescanning with raised priorities and starts the update scan;
  // nothing while it runs.
  void rescanCurrentFolder();
  // Shows more children of currentFolder up to `width`, forgetting its collapse; or hides
  // its shown children and remembers the collapse.
  void expandCurrentFolder();
  void collapseCurrentFolder();
  // Opens the folder in the event's client data in the file manager.
  void openInExplorer(wxCommandEvent& event);
  // Test and benchmark seam: the shell call of shellRemoveFolder (null restores the layer's).
  using ShellOperation = int (*)(SHFILEOPSTRUCTW* operation);
  static void setShellOperationForTests(ShellOperation operation);

  // Folder icons and colours.
  void setFolderView(qk::Vertex* folder, std::uint64_t largest);
  std::uint64_t maxChildSize();
  void updateFolderViews();

  // Layout, rotation and scrolling.
  void arrange(bool initial);
  void hierarchicalLayout();
  void radialLayout();
  void forceDirectedLayout();
  void radialStartLayout();
  void normaliseRotation();
  void centreDiagram(qk::Rectangle& out);
  // centreDiagram, then updateScrollbars with its rectangle: the whole diagram in reach.
  void centreAndScroll();
  void updateScrollbars(const qk::Rectangle* rectangle);
  // Scrolls so that the folder's picture (icon and labels) lies wholly inside the window,
  // as near its middle as the scroll range allows; nothing for a folder the diagram does not
  // show. A picture larger than the window is centred on it.
  void scrollIntoView(qk::Vertex* folder);
  // scrollIntoView of the first selected folder (in selection order), or of the root when
  // none is selected. After the page's first arrangement and after a layout, rotation or
  // flip the user asked for; rebuilds after scans keep the view where it is.
  void scrollToFocus();

  // Mouse, paint and context menus. Mouse positions are window pixels; adding the scroll
  // offset gives the diagram point, and drawing contexts get the negated offset as their
  // viewport origin.
  enum MenuCommand {
    recycleFolder = 6041, deleteFolder = 6043, expandFolder = 6046, collapseFolder = 6047, hideFolder = 6048,
    rescanFolder = 6051, selectPath = 6058, selectSubtree = 6059, findAndSelect = 6060, findDupFiles = 6062,
    openInExplorerCommand = 6063, firstCandidate = 6070, showAll = 7071, showThreeLargest = 7072
  };
  static constexpr int maxCandidateItems = 1000;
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
  // Draws what is stale in the back buffer (moving its pixels first when the view scrolled)
  // and copies the update region from it to the window.
  void onPaint(wxPaintEvent& event);
  // The area (window pixels; without one, the whole window) is drawn again into the back
  // buffer at the next paint. A whole refresh with erasing also tells the renderer that the
  // folders' labels may have changed; the renderer's own notices refresh without erasing.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
  void onContextMenu(wxContextMenuEvent& event);
  // Command events 6041 and 6043 whose client data is the folder (null: nothing).
  void onRecycleCurrentFolder(wxCommandEvent& event);
  void onDeleteCurrentFolder(wxCommandEvent& event);
  // The context menu of the folder under the window point, built under the diagram mutex;
  // null when no folder is there. Sets currentFolder. std::logic_error "Property does not
  // exist" when the folder's values lack its Name.
  wxMenu* contextMenuAt(const wxPoint& windowPoint);
  void buildDiskMenu(wxMenu& menu, qk::Vertex* root);
  void buildFolderMenu(wxMenu& menu, qk::Vertex* folder);
  // Appends "Show Subfolders" and a separator when the folder has children that are not
  // shown (at most 1000 items; subfolderCandidates holds them, largest first); false when
  // there is no submenu.
  bool buildShowSubfoldersMenu(wxMenu& menu, qk::Vertex* folder);
  // Carries out a context-menu choice for currentFolder (wxID_NONE: nothing).
  void runMenuCommand(int id);
  // Extend the selection by the path from the root to currentFolder (root excluded), or by
  // currentFolder's shown subtree; fading, notice, repaint.
  void selectPathToCurrentFolder();
  void selectSubtreeOfCurrentFolder();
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
  std::vector<qk::Vertex*>& subfolderCandidates() { return subfolderCandidates_; }
  VertexSet& addedFolders() { return addedFolders_; }
  VertexSet& collapsedFolders() { return collapsedFolders_; }
  qk::Vertex*& currentFolder() { return currentFolder_; }
  // The renderer's view-level values of currentFolder; null when it is not shown.
  qk::ActualProperties* currentFolderProperties() const;
  int depth() const { return depth_; }
  int width() const { return width_; }
  int sizeThresholdMB() const { return sizeThresholdMB_; }
  int layoutCommand = radial;
  int rotationAngle = 0;
  int extentMarginX = 50;
  int extentMarginY = 30;

  // The current time as a file time; tests set their own clock (null restores the system's).
  using Clock = FILETIME (*)();
  static void setClockForTests(Clock clock);
  // Answers the context menu in place of the user (the chosen id, wxID_NONE for none); null
  // restores the popup.
  using MenuChooser = int (*)(wxMenu& menu);
  static void setMenuChooserForTests(MenuChooser chooser);
  static FILETIME now();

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
  // One layout run of the given kind; start: the radial run before a first force-directed one.
  void runLayout(int command, bool start);
  template <class P>
  qk::Placed<P>& own(qk::Vertex* vertex, std::uint64_t index) const;
  std::uint64_t total(qk::Vertex* vertex) const;
  // Binds the renderer's drawing tools to the context at the scroll offset and the canvas
  // as its window; false without a renderer.
  bool prepareRenderer(wxDC& dc);
  int edgesShown(qk::Vertex* folder) const;
  void popupMenuAt(const wxPoint& windowPoint);
  // Makes the vertex the current folder for a menu; whether the drive's scan is idle.
  bool beginMenu(qk::Vertex* vertex);
  void applyFadingNow();
  // Parts of the folder operations.
  enum class Removal { removed, aborted, failed };
  Removal shellRemove(const std::wstring& path, bool recycle, bool single);
  bool hideOne(qk::Vertex* folder);
  void appendToHiddenMenu();
  // Takes a removed folder out of the diagram and the graph and lowers its ancestors'
  // sizes by total; path: the root down to the folder.
  void dropRemovedFolder(qk::Vertex* folder, const std::vector<qk::Vertex*>& path, std::uint64_t total);
  // The diagram after removals: the selection-changed notice when asked or when the number
  // of selected folders is no longer selectedBefore.
  void removalDone(std::size_t selectedBefore, bool notify);

  // The back buffer holds the window's picture as it was at bufferStart_ (the view start
  // in pixels) and client size bufferClient_, in the buffer bufferSerial_ names, except
  // stale_ (window pixels), which the next paint draws again.
  bool bufferKept_ = false;
  wxPoint bufferStart_;
  wxSize bufferClient_;
  std::uint64_t bufferSerial_ = 0;
  wxRegion stale_;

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
  std::vector<qk::Vertex*> subfolderCandidates_;
  VertexSet addedFolders_;
  VertexSet collapsedFolders_;

  wxDECLARE_EVENT_TABLE();
};
