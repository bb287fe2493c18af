// The context menus of the diagram: the disk menu of the root, the folder menu, the "Show
// Subfolders" submenu, and what each chosen item does. Menus read the disk graph, so they are
// built under the diagram mutex; it is released before the popup waits for the user.
#include "diagram/DiagramMenus.h"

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
// Turns a context menu request into a popup and the chosen id into work on the canvas.
// contextMenuAt hit-tests the point and fills a menu through the build methods; popupMenuAt shows
// it and hands the answer to runMenuCommand. The two halves share state instead of arguments:
// building stores the canvas's currentFolder and fills subfolderCandidates_, and running a command
// reads both. A menu therefore has to be built before its command runs, and the list must still
// match the item ids that were handed out.
constexpr std::uint64_t menusBytesPerMB = 1048576;

// Drive types as GetDriveTypeW reports them.
constexpr int removableDrive = 2, fixedDrive = 3, cdromDrive = 5, ramDisk = 6;

// A menu label shows "&" literally.
wxString menuLabel(const wxString& text) {
  // wxWidgets reads a single "&" as the mark of a shortcut letter, so a folder "R&D" becomes
  // "R&&D" here and shows as "R&D".
  wxString label = text;
  label.Replace("&", "&&");
  return label;
}

wxMenuItem* appendItem(wxMenu& menu, int id, const wxString& text, const char* artId = nullptr,
                       bool enabled = true) {
  // The help text takes the unescaped name, since only labels treat "&" specially. The menu owns
  // the item once it is appended, so the returned pointer is valid no longer than the menu.
  auto* item = new wxMenuItem(&menu, id, menuLabel(text), text);
  if (artId != nullptr) item->SetBitmap(artBitmap(artId));
  menu.Append(item);
  item->Enable(enabled);
  return item;
}

// The two searches (only while the scan is idle), a separator and "Open in Windows Explorer".
void appendSearchesAndOpen(wxMenu& menu, bool idle) {
  appendItem(menu, DiagramMenus::findAndSelect, "Find and Select Folders...", "qk_Search", idle);
  appendItem(menu, DiagramMenus::findDupFiles, "Find Duplicate Files...", "qk_Search_Dup", idle);
  menu.AppendSeparator();
  appendItem(menu, DiagramMenus::openInExplorerCommand, "Open in Windows Explorer");
}

// Makes the depth-first search return each vertex it reaches; selectSubtreeOfCurrentFolder does
// its own filtering afterwards.
class AcceptAll : public qk::VertexSearchVisitor::VertexPredicate {
 public:
  bool test(qk::Vertex*, qk::Graph*) override { return true; }
};
}  // namespace

DiagramMenus::DiagramMenus(DiskGraphView& canvas, DiagramHost& host) : canvas_(canvas), host_(host) {}

void DiagramMenus::setMenuChooser(MenuChooser chooser) { menuChooser_ = chooser; }

void DiagramMenus::onContextMenu(wxContextMenuEvent& event) {
  if (canvas_.renderer() == nullptr || !canvas_.renderer()->isContextMenuAllowed()) return;
  wxPoint position = event.GetPosition();
  if (position == wxDefaultPosition) {
    // From the keyboard: the first selected folder, at its place.
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    // With nothing selected there is no place to open the menu, and front() on the empty list
    // below would be undefined.
    if (canvas_.renderer()->selection().selectedVertices().empty()) return;
    const qk::Point place =
        canvas_.renderer()->vertexPosition(canvas_.renderer()->selection().selectedVertices().front()->vertex());
    // The position is a diagram place, while popupMenuAt expects window pixels: with the view
    // scrolled down by 200 pixels, y 300 becomes 100.
    position = canvas_.CalcScrolledPosition(wxPoint(static_cast<int>(place.x), static_cast<int>(place.y)));
  } else {
    // A mouse event reports screen coordinates, so they are brought to the window before the hit
    // test.
    position = canvas_.ScreenToClient(position);
  }
  popupMenuAt(position);
}

void DiagramMenus::popupMenuAt(const wxPoint& windowPoint) {
  // contextMenuAt gives up ownership of the menu, and a popup does not take it, so it is deleted
  // here after the command has run.
  std::unique_ptr<wxMenu> menu(contextMenuAt(windowPoint));
  if (!menu) return;
  const int chosen =
      menuChooser_ != nullptr ? menuChooser_(*menu) : canvas_.GetPopupMenuSelectionFromUser(*menu, windowPoint);
  runMenuCommand(chosen);
}

wxMenu* DiagramMenus::contextMenuAt(const wxPoint& windowPoint) {
  // The build methods lock the mutex again, which works because it is recursive; they are public
  // and can also be called on their own.
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  if (canvas_.renderer() == nullptr || canvas_.subgraph() == nullptr || canvas_.driveRecord() == nullptr)
    return nullptr;
  qk::ViewEntry* entry = canvas_.renderer()->hitTests().vertexAt(canvas_.toDiagram(windowPoint));
  if (entry == nullptr) return nullptr;
  auto menu = std::make_unique<wxMenu>();
  if (entry->vertex() == canvas_.driveRecord()->rootVertex)
    buildDiskMenu(*menu, entry->vertex());
  else
    buildFolderMenu(*menu, entry->vertex());
  // Ownership passes to the caller only on success: if a build method throws, the unique_ptr
  // deletes the half-filled menu.
  return menu.release();
}

bool DiagramMenus::beginMenu(qk::Vertex* vertex) {
  // Set before the check below, so currentFolder has already changed when that check throws.
  canvas_.currentFolder() = vertex;
  if (canvas_.nameIndex() >= vertex->ownProperties()->properties.size())
    throw std::logic_error("Property does not exist");
  // The answer holds for the moment of building; items enabled or disabled by it are not updated
  // while the menu is open.
  return driveScanIdle(canvas_.driveRecord());
}

void DiagramMenus::buildDiskMenu(wxMenu& menu, qk::Vertex* root) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  const bool idle = beginMenu(root);
  buildShowSubfoldersMenu(menu, root);
  // Shares its id with the folder menu's "Rescan", but does not depend on the idle flag, so it is
  // enabled during a scan too.
  appendItem(menu, rescanFolder, "Rescan disk " + wxString(folderName(root)), "qk_Disk_Rescan");
  menu.AppendSeparator();
  appendSearchesAndOpen(menu, idle);
}

void DiagramMenus::buildFolderMenu(wxMenu& menu, qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  const bool idle = beginMenu(folder);
  std::vector<DiskGraphView::ChildRecord> children;
  // The threshold is widened to 64 bits before the multiplication: 5000 MB is 5242880000 bytes,
  // more than 32 bits hold.
  canvas_.collectChildren(folder, children, static_cast<std::uint64_t>(canvas_.sizeThresholdMB()) * menusBytesPerMB);
  const int edges = canvas_.edgesShown(folder);
  // Expand needs exactly one shown edge and at least one collected child, Collapse more than one
  // shown edge, so the two never appear together. A folder with one edge and no collected children
  // gets neither.
  if (!children.empty() && edges == 1)
    appendItem(menu, expandFolder, "Expand", nullptr, idle);
  else if (edges > 1)
    appendItem(menu, collapseFolder, "Collapse");
  buildShowSubfoldersMenu(menu, folder);
  appendItem(menu, hideFolder, "Hide", "qk_Hide");
  // A fixed drive (3) or RAM disk (6) gets both removal items, a removable drive (2) only the
  // permanent deletion, and a CD drive (5) neither.
  const int type = canvas_.driveRecord()->driveType;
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

bool DiagramMenus::buildShowSubfoldersMenu(wxMenu& menu, qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  // Cleared before any early return, so a folder without a submenu leaves no candidates of an
  // earlier menu behind.
  subfolderCandidates_.clear();
  std::vector<DiskGraphView::ChildRecord> children;
  canvas_.collectChildren(folder, children, 0);
  if (children.empty()) return false;
  // Largest first, which "3 Largest" relies on; children of equal size keep the order in which
  // they were collected.
  std::stable_sort(
      children.begin(), children.end(),
      [](const DiskGraphView::ChildRecord& a, const DiskGraphView::ChildRecord& b) { return a.total > b.total; });
  // A cheap exit before the edges are compared: 3 children with 4 shown edges stop here, while 3
  // children with 3 edges go on to the loop, which decides edge by edge.
  if (static_cast<int>(children.size()) < canvas_.edgesShown(folder)) return false;
  for (const DiskGraphView::ChildRecord& record : children)
    if (!canvas_.subgraph()->containsEdge(record.edge)) subfolderCandidates_.push_back(record.child);
  if (subfolderCandidates_.empty()) return false;
  const bool idle = driveScanIdle(canvas_.driveRecord());
  const std::size_t count = subfolderCandidates_.size();
  auto* submenu = new wxMenu;
  // One candidate gets just its own item, two or three also get "All", and from four on "3
  // Largest" differs from "All" and is added.
  if (count >= 2) appendItem(*submenu, showAll, "All", nullptr, idle);
  if (count >= 4) appendItem(*submenu, showThreeLargest, "3 Largest", nullptr, idle);
  if (count >= 2) submenu->AppendSeparator();
  // The cap keeps the ids apart: 1000 items use 6070 to 7069, below showAll at 7071. Candidates
  // past the cap have no item of their own but are still covered by "All".
  for (std::size_t i = 0; i < count && i < maxCandidateItems; ++i)
    appendItem(*submenu, firstCandidate + static_cast<int>(i), folderName(subfolderCandidates_[i]), nullptr, idle);
  menu.AppendSubMenu(submenu, "Show Subfolders", "");
  menu.AppendSeparator();
  return true;
}

void DiagramMenus::runMenuCommand(int id) {
  qk::Vertex* folder = canvas_.currentFolder();
  // The hide and Explorer operations take the folder from the event's client data, the others from
  // the canvas.
  wxCommandEvent folderEvent(wxEVT_MENU, id);
  folderEvent.SetClientData(folder);
  switch (id) {
    case recycleFolder:
    case deleteFolder:
      if (folder != nullptr) canvas_.folderOps().removeCurrentFolder(id == recycleFolder);
      return;
    case expandFolder: canvas_.folderOps().expandCurrentFolder(); return;
    case collapseFolder: canvas_.folderOps().collapseCurrentFolder(); return;
    case hideFolder: canvas_.folderOps().hideCurrentFolder(folderEvent); return;
    case rescanFolder: canvas_.folderOps().rescanCurrentFolder(); return;
    case openInExplorerCommand: canvas_.folderOps().openInExplorer(folderEvent); return;
    case selectPath: selectPathToCurrentFolder(); return;
    case selectSubtree: selectSubtreeOfCurrentFolder(); return;
    case findAndSelect:
    case findDupFiles: {
      // Checked before the event is allocated, as queueEvent takes it over.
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
  // Takes fewer than three if the list has shrunk since the menu was built.
  if (id == showThreeLargest) shown = std::min<std::size_t>(3, subfolderCandidates_.size());
  if (shown != 0) {
    // Works on a copy, so changes to subfolderCandidates_ while folders are being shown cannot
    // upset the loop.
    const std::vector<qk::Vertex*> candidates(subfolderCandidates_.begin(), subfolderCandidates_.begin() + shown);
    for (qk::Vertex* candidate : candidates) canvas_.showFolder(candidate, false);
    // Layout and selection notice follow once for the whole batch, after the last folder is shown.
    canvas_.placement().arrange(false);
    canvas_.renderer()->selectionChanged();
    return;
  }
  // Id 6072 gives index 2. A dismissed menu's wxID_NONE gives a negative index and does nothing,
  // and the size check covers a list that has become shorter.
  const int i = id - firstCandidate;
  if (i >= 0 && i < maxCandidateItems && static_cast<std::size_t>(i) < subfolderCandidates_.size())
    canvas_.showFolder(subfolderCandidates_[static_cast<std::size_t>(i)], true);
}

void DiagramMenus::applyFadingNow() {
  // Callers hold the diagram mutex and have checked the renderer and subgraph, which are used here
  // without a test.
  if (qk::isFadingOff(canvas_.renderer()->fading().fadingLevels)) return;
  canvas_.subgraph()->updateIncidenceLists(false);
  canvas_.renderer()->fading().applyFading();
}

void DiagramMenus::selectPathToCurrentFolder() {
  {
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    if (canvas_.renderer() == nullptr || canvas_.subgraph() == nullptr || canvas_.currentFolder() == nullptr ||
        canvas_.driveRecord() == nullptr || canvas_.driveRecord()->graph == nullptr)
      return;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    // The path is sought in the drive's full graph, not the shown subgraph; when there is none the
    // selection stays as it was.
    if (!canvas_.driveRecord()->graph->ancestorPath(canvas_.driveRecord()->rootVertex, canvas_.currentFolder(),
                                                    vertices, edges))
      return;
    qk::GraphView::EntryList entries;
    for (qk::Vertex* vertex : vertices)
      if (vertex != canvas_.driveRecord()->rootVertex && canvas_.renderer()->vertexMap().count(vertex) != 0)
        entries.push_back(&canvas_.renderer()->vertexEntry(vertex));
    canvas_.renderer()->selection().selectVertices(entries, true);
    applyFadingNow();
  }
  // Notice and repaint come after the block has released its lock on the mutex.
  canvas_.renderer()->selectionChanged();
  canvas_.Refresh();
}

void DiagramMenus::selectSubtreeOfCurrentFolder() {
  {
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    if (canvas_.renderer() == nullptr || canvas_.subgraph() == nullptr || canvas_.currentFolder() == nullptr ||
        !canvas_.subgraph()->containsVertex(canvas_.currentFolder()))
      return;
    AcceptAll all;
    // Walks the subgraph, so folders that are not shown are not reached; the check above ensures
    // that the start vertex belongs to it.
    qk::DirectedDepthFirstVertexSearchVisitor search(canvas_.subgraph(), canvas_.currentFolder(),
                                                     canvas_.subgraph()->visitedIndex(), &all, 0);
    qk::GraphView::EntryList entries;
    for (qk::Vertex* vertex = search.first(); vertex != nullptr; vertex = search.next())
      if (canvas_.renderer()->vertexMap().count(vertex) != 0)
        entries.push_back(&canvas_.renderer()->vertexEntry(vertex));
    canvas_.renderer()->selection().selectVertices(entries, true);
    applyFadingNow();
  }
  canvas_.renderer()->selectionChanged();
  canvas_.Refresh();
}
