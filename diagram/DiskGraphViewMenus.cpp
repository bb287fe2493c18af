// The context menus of the diagram: the disk menu of the root, the folder menu, the "Show
// Subfolders" submenu, and what each chosen item does. Menus read the disk graph, so they are
// built under the diagram mutex; it is released before the popup waits for the user.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include <wx/menu.h>

#include "diagram/DiagramEvents.h"
#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DriveScanIdle.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "graph/ActualProperties.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/Edge.h"
#include "graph/StringProperties.h"
#include "graph/Subgraph.h"
#include "resources/Art.h"

namespace {
constexpr std::uint64_t menusBytesPerMB = 1048576;

// Drive types as GetDriveTypeW reports them.
constexpr int removableDrive = 2, fixedDrive = 3, cdromDrive = 5, ramDisk = 6;

// A menu label shows "&" literally.
wxString menuLabel(const wxString& text) {
  wxString label = text;
  label.Replace("&", "&&");
  return label;
}

// The text is used twice: escaped as the label and unchanged as the help string. The menu owns the
// item after Append, so the returned pointer is valid only as long as the menu.
wxMenuItem* appendItem(wxMenu& menu, int id, const wxString& text, const char* artId = nullptr,
                       bool enabled = true) {
  auto* item = new wxMenuItem(&menu, id, menuLabel(text), text);
  // Set before Append, as wxWidgets expects of menu item bitmaps.
  if (artId != nullptr) item->SetBitmap(artBitmap(artId));
  menu.Append(item);
  item->Enable(enabled);
  return item;
}

// When set, it picks the item in place of the popup, so a menu can be run without a user.
DiskGraphView::MenuChooser menuChooser = nullptr;

// The two searches (only while the scan is idle), a separator and "Open in Windows Explorer".
void appendSearchesAndOpen(wxMenu& menu, bool idle) {
  appendItem(menu, DiskGraphView::findAndSelect, "Find and Select Folders...", "qk_Search", idle);
  appendItem(menu, DiskGraphView::findDupFiles, "Find Duplicate Files...", "qk_Search_Dup", idle);
  menu.AppendSeparator();
  appendItem(menu, DiskGraphView::openInExplorerCommand, "Open in Windows Explorer");
}

// Lets the subtree search report the vertices it reaches without filtering them.
class AcceptAll : public qk::VertexSearchVisitor::VertexPredicate {
 public:
  bool test(qk::Vertex*, qk::Graph*) override { return true; }
};
}  // namespace

void DiskGraphView::setMenuChooserForTests(MenuChooser chooser) { menuChooser = chooser; }

// Mouse and keyboard requests end in the same window coordinates for popupMenuAt. A mouse position
// arrives in screen coordinates; the keyboard gives wxDefaultPosition, and the first selected
// folder stands in for it.
void DiskGraphView::onContextMenu(wxContextMenuEvent& event) {
  if (renderer_ == nullptr || !renderer_->isContextMenuAllowed()) return;
  wxPoint position = event.GetPosition();
  if (position == wxDefaultPosition) {
    // From the keyboard: the first selected folder, at its place.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (renderer_->selection().selectedVertices().empty()) return;
    const qk::Point place = renderer_->vertexPosition(renderer_->selection().selectedVertices().front()->vertex());
    // vertexPosition is in diagram coordinates, so the scroll offset is taken off to get a place
    // in the window.
    position = CalcScrolledPosition(wxPoint(static_cast<int>(place.x), static_cast<int>(place.y)));
  } else {
    position = ScreenToClient(position);
  }
  popupMenuAt(position);
}

// contextMenuAt has released the mutex by the time the popup opens, so nothing is held here while
// the user chooses. The popup returns the chosen id instead of sending an event, and
// runMenuCommand acts on it.
void DiskGraphView::popupMenuAt(const wxPoint& windowPoint) {
  std::unique_ptr<wxMenu> menu(contextMenuAt(windowPoint));
  if (!menu) return;
  const int chosen = menuChooser != nullptr ? menuChooser(*menu) : GetPopupMenuSelectionFromUser(*menu, windowPoint);
  runMenuCommand(chosen);
}

// Returns a menu the caller owns, or null when no folder lies under the point.
wxMenu* DiskGraphView::contextMenuAt(const wxPoint& windowPoint) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (renderer_ == nullptr || subgraph_ == nullptr || driveRecord_ == nullptr) return nullptr;
  qk::ViewEntry* entry = renderer_->hitTests().vertexAt(toDiagram(windowPoint));
  if (entry == nullptr) return nullptr;
  // Held by a smart pointer until the end, so the menu is freed if a builder throws, as beginMenu
  // can.
  auto menu = std::make_unique<wxMenu>();
  if (entry->vertex() == driveRecord_->rootVertex)
    buildDiskMenu(*menu, entry->vertex());
  else
    buildFolderMenu(*menu, entry->vertex());
  return menu.release();
}

// Must run before the items are built: it makes the vertex the current folder, on which
// runMenuCommand later acts, and checks that the name property exists before a label needs it. The
// result tells whether items that need an idle scan are enabled.
bool DiskGraphView::beginMenu(qk::Vertex* vertex) {
  currentFolder_ = vertex;
  if (nameIndex_ >= vertex->ownProperties()->properties.size()) throw std::logic_error("Property does not exist");
  return driveScanIdle(driveRecord_);
}

// The root's menu offers no hiding, recycling or deleting.
void DiskGraphView::buildDiskMenu(wxMenu& menu, qk::Vertex* root) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const bool idle = beginMenu(root);
  buildShowSubfoldersMenu(menu, root);
  appendItem(menu, rescanFolder, "Rescan disk " + wxString(folderName(root)), "qk_Disk_Rescan");
  menu.AppendSeparator();
  appendSearchesAndOpen(menu, idle);
}

void DiskGraphView::buildFolderMenu(wxMenu& menu, qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const bool idle = beginMenu(folder);
  std::vector<ChildRecord> children;
  collectChildren(folder, children, static_cast<std::uint64_t>(sizeThresholdMB_) * menusBytesPerMB);
  // Counts the edge to the parent too: 1 means no child is drawn, so "Expand" is offered if there
  // are children above the threshold; more than 1 means "Collapse". A folder without such children
  // and with one edge gets neither.
  const int edges = edgesShown(folder);
  if (!children.empty() && edges == 1)
    appendItem(menu, expandFolder, "Expand", nullptr, idle);
  else if (edges > 1)
    appendItem(menu, collapseFolder, "Collapse");
  buildShowSubfoldersMenu(menu, folder);
  appendItem(menu, hideFolder, "Hide", "qk_Hide");
  // Fixed drives and RAM disks get both removal items, a CD drive gets neither, and other types,
  // such as removable drives, get only the permanent deletion.
  const int type = driveRecord_->driveType;
  if (type == fixedDrive || type == ramDisk)
    appendItem(menu, recycleFolder, "Move Current Folder to Recycle Bin", "qk_Recycle", idle);
  if (type != cdromDrive)
    appendItem(menu, deleteFolder, "Permanently Delete Current Folder", "qk_Edit_Delete", idle);
  menu.AppendSeparator();
  appendItem(menu, rescanFolder, "Rescan", "qk_Folder_Rescan", idle);
  menu.AppendSeparator();
  appendItem(menu, selectPath, "Select Path");
  appendItem(menu, selectSubtree, "Select Subtree");
  appendSearchesAndOpen(menu, idle);
}

// Offers the children that are not drawn yet and stores them in subfolderCandidates_, which
// runMenuCommand reads after the choice. Returns false, leaving the menu unchanged, if there are
// none.
bool DiskGraphView::buildShowSubfoldersMenu(wxMenu& menu, qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Cleared before the early returns, so a menu without this submenu leaves no candidates of an
  // earlier folder behind.
  subfolderCandidates_.clear();
  std::vector<ChildRecord> children;
  // Threshold 0, unlike "Expand": small subfolders are offered here as well.
  collectChildren(folder, children, 0);
  if (children.empty()) return false;
  // Largest first; "3 Largest" relies on this order and simply takes the first three.
  std::stable_sort(children.begin(), children.end(),
                   [](const ChildRecord& a, const ChildRecord& b) { return a.total > b.total; });
  // A quick way out: a folder with 4 children, all drawn, has 5 edges with the parent's, and 4 <
  // 5. The root has no parent edge, so for it the empty candidate list below decides.
  if (static_cast<int>(children.size()) < edgesShown(folder)) return false;
  for (const ChildRecord& record : children)
    if (!subgraph_->containsEdge(record.edge)) subfolderCandidates_.push_back(record.child);
  if (subfolderCandidates_.empty()) return false;
  const bool idle = driveScanIdle(driveRecord_);
  const std::size_t count = subfolderCandidates_.size();
  auto* submenu = new wxMenu;
  // "All" needs at least two candidates to differ from a single item, and "3 Largest" at least
  // four to differ from "All".
  if (count >= 2) appendItem(*submenu, showAll, "All", nullptr, idle);
  if (count >= 4) appendItem(*submenu, showThreeLargest, "3 Largest", nullptr, idle);
  if (count >= 2) submenu->AppendSeparator();
  // The id carries the candidate's index, which runMenuCommand gets back by subtracting
  // firstCandidate. Candidates past the limit have no item of their own but are still included in
  // "All".
  for (std::size_t i = 0; i < count && i < maxCandidateItems; ++i)
    appendItem(*submenu, firstCandidate + static_cast<int>(i), folderName(subfolderCandidates_[i]), nullptr, idle);
  menu.AppendSubMenu(submenu, "Show Subfolders", "");
  menu.AppendSeparator();
  return true;
}

// Acts on currentFolder_ as beginMenu left it. The hide and open handlers take their folder from
// an event's client data, so one is made up for them.
void DiskGraphView::runMenuCommand(int id) {
  qk::Vertex* folder = currentFolder_;
  wxCommandEvent folderEvent(wxEVT_MENU, id);
  folderEvent.SetClientData(folder);
  switch (id) {
    case recycleFolder:
    case deleteFolder:
      if (folder != nullptr) removeCurrentFolder(id == recycleFolder);
      return;
    case expandFolder: expandCurrentFolder(); return;
    case collapseFolder: collapseCurrentFolder(); return;
    case hideFolder: hideCurrentFolder(folderEvent); return;
    case rescanFolder: rescanCurrentFolder(); return;
    case openInExplorerCommand: openInExplorer(folderEvent); return;
    case selectPath: selectPathToCurrentFolder(); return;
    case selectSubtree: selectSubtreeOfCurrentFolder(); return;
    case findAndSelect:
    case findDupFiles: {
      // The searches are handled outside the view, through a queued event that carries the folder;
      // without a main frame the choice is dropped.
      if (host_.mainFrame() == nullptr) return;
      auto* event = new wxCommandEvent(id == findAndSelect ? EVT_FIND_AND_SELECT : EVT_FIND_DUP_FILES);
      event->SetClientData(folder);
      host_.queueEvent(event);
      return;
    }
    default: break;
  }
  std::size_t shown = 0;
  if (id == showAll) shown = subfolderCandidates_.size();
  // The smaller of the two keeps the range below inside the list.
  if (id == showThreeLargest) shown = std::min<std::size_t>(3, subfolderCandidates_.size());
  if (shown != 0) {
    // A copy, so the loop does not depend on the member staying unchanged while folders are shown.
    const std::vector<qk::Vertex*> candidates(subfolderCandidates_.begin(), subfolderCandidates_.begin() + shown);
    // False for each folder, with one arrange after the last; the single candidate at the end
    // passes true and is not followed by an arrange here.
    for (qk::Vertex* candidate : candidates) showFolder(candidate, false);
    arrange(false);
    renderer_->selectionChanged();
    return;
  }
  // With firstCandidate + 2 this gives index 2. An id that belongs to no candidate falls outside
  // the range and is ignored.
  const int i = id - firstCandidate;
  if (i >= 0 && i < maxCandidateItems && static_cast<std::size_t>(i) < subfolderCandidates_.size())
    showFolder(subfolderCandidates_[static_cast<std::size_t>(i)], true);
}

// Called with the mutex held, after the selection has been set and the renderer and subgraph
// checked, since it tests neither pointer itself.
void DiskGraphView::applyFadingNow() {
  if (qk::isFadingOff(renderer_->fading().fadingLevels)) return;
  subgraph_->updateIncidenceLists(false);
  renderer_->fading().applyFading();
}

// Takes the folder from the event, not from an open menu. Any folder may arrive this way;
// removeCurrentFolder itself turns the root down.
void DiskGraphView::onRecycleCurrentFolder(wxCommandEvent& event) {
  currentFolder_ = static_cast<qk::Vertex*>(event.GetClientData());
  if (currentFolder_ != nullptr) removeCurrentFolder(true);
}

// The same path as recycling, but without the shell's undo flag.
void DiskGraphView::onDeleteCurrentFolder(wxCommandEvent& event) {
  currentFolder_ = static_cast<qk::Vertex*>(event.GetClientData());
  if (currentFolder_ != nullptr) removeCurrentFolder(false);
}

// Selects the drawn folders on the way from the root to the current folder, leaving out the root.
void DiskGraphView::selectPathToCurrentFolder() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (renderer_ == nullptr || subgraph_ == nullptr || currentFolder_ == nullptr || driveRecord_ == nullptr ||
        driveRecord_->graph == nullptr)
      return;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    // The path comes from the whole disk graph, not the shown subgraph, so it is found even if the
    // folder is not drawn.
    if (!driveRecord_->graph->ancestorPath(driveRecord_->rootVertex, currentFolder_, vertices, edges)) return;
    qk::GraphView::EntryList entries;
    for (qk::Vertex* vertex : vertices)
      if (vertex != driveRecord_->rootVertex && renderer_->vertexMap().count(vertex) != 0)
        entries.push_back(&renderer_->vertexEntry(vertex));
    renderer_->selection().selectVertices(entries, true);
    applyFadingNow();
  }
  // Called after the block, so the panes are not notified under the lock taken there.
  renderer_->selectionChanged();
  Refresh();
}

// Unlike the path selection, this walks the shown subgraph, so the folder must be in the diagram
// and folders that are not shown are not reached.
void DiskGraphView::selectSubtreeOfCurrentFolder() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (renderer_ == nullptr || subgraph_ == nullptr || currentFolder_ == nullptr ||
        !subgraph_->containsVertex(currentFolder_))
      return;
    AcceptAll all;
    // The search keeps its visited marks in the subgraph's own property, so the lock must last
    // until the walk is over.
    qk::DirectedDepthFirstVertexSearchVisitor search(subgraph_, currentFolder_, subgraph_->visitedIndex(), &all, 0);
    qk::GraphView::EntryList entries;
    for (qk::Vertex* vertex = search.first(); vertex != nullptr; vertex = search.next())
      if (renderer_->vertexMap().count(vertex) != 0) entries.push_back(&renderer_->vertexEntry(vertex));
    renderer_->selection().selectVertices(entries, true);
    applyFadingNow();
  }
  renderer_->selectionChanged();
  Refresh();
}
