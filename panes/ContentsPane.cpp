/*
 * Drives a list that mirrors the selection of one followed diagram. showSelection stores the
 * graph, root and diagram, then lists one folder's contents, lists several folders or clears the
 * pane; the mode in force decides how sorting, keys, opening and deletion act afterwards. After a
 * rebuild, onDiagramUpdated selects the listed folders again before it fills the list afresh, and
 * it does nothing until showSelection has supplied a graph and a diagram. Diagram state is read
 * under a lock that is released before the listing functions run. In contents mode a row is opened
 * through the scanned folder's path plus the row's own name text.
 */
#include "panes/ContentsPane.h"

#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "app/KestrixMainFrame.h"
#include "diagram/DiagramHost.h"
#include "diagram/FileOrFolderPtr.h"
#include "disk/DiskPaths.h"
#include "disk/Settings.h"
#include "graph/FormalProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graphview/GraphView.h"
#include "panes/FolderDeletion.h"
#include "panes/ListRows.h"
#include "panes/ListServices.h"

namespace {

// Null without a host. onChildFocus copes because dynamic_cast of a null pointer gives null.
wxWindow* paneMainWindow() {
  DiagramHost* host = listServices().host;
  return host != nullptr ? static_cast<wxWindow*>(host->mainFrame()) : nullptr;
}

}  // namespace

// These handlers run before those of ContentListCtrl, whose table sees an event only if there is
// no entry here or the handler calls Skip.
wxBEGIN_EVENT_TABLE(ContentsPane, ContentListCtrl)
  EVT_CHILD_FOCUS(ContentsPane::onChildFocus)
  EVT_LIST_COL_CLICK(wxID_ANY, ContentsPane::onColumnClick)
  EVT_KEY_UP(ContentsPane::onKeyUp)
  EVT_RIGHT_UP(ContentsPane::onRightUp)
  EVT_LEFT_DCLICK(ContentsPane::onDoubleClick)
  EVT_SIZE(ContentsPane::onSize)
  EVT_MENU(ContentListCtrl::selectInDiagramCommand, ContentsPane::onSelectInDiagram)
  EVT_MENU(ContentListCtrl::recycleCommand, ContentsPane::onRecycle)
  EVT_MENU(ContentListCtrl::deleteCommand, ContentsPane::onDelete)
  EVT_MENU(ContentListCtrl::openCommand, ContentsPane::onOpen)
  EVT_MENU(ContentListCtrl::openWithCommand, ContentsPane::onOpenWith)
wxEND_EVENT_TABLE()

ContentsPane::ContentsPane(wxWindow* parent) : ContentListCtrl(parent) {
  normalFont = GetFont();
  underlinedFont = normalFont.Underlined();
  smallerFont = normalFont.Smaller();
  // Smaller() scales by a factor, so the size is set again to exactly one point below the normal
  // font, and at least 1.
  smallerFont.SetPointSize(std::max(1, normalFont.GetPointSize() - 1));
  italicFont = normalFont.Italic();
  underlinedItalicFont = normalFont.Underlined().Italic();
  Freeze();
  SetTextColour(textColour);
  SetBackgroundColour(wxColour(255, 255, 255));
  Thaw();
}

ContentsPane::~ContentsPane() { deleteAllRows(); }

int ContentsPane::nameColumnWidth(int listWidth, int others) {
  constexpr int widest = 160;
  // With others at 250, a list 600 wide gives 160, one 400 wide gives 150, and one 300 wide gives
  // 50, raised to 70. The outer max wins, so in a very narrow list the columns together are wider
  // than the list.
  return std::max(narrowestNameColumn, std::min(widest, listWidth - others));
}

void ContentsPane::fitNameColumn() {
  if (GetColumnCount() < 3) return;
  const int others = GetColumnWidth(1) + GetColumnWidth(2);
  // Remembered so that onSize can tell a fitted width from one the user dragged: only while the
  // column still has this width is it fitted again.
  fittedNameWidth_ = nameColumnWidth(GetClientSize().x, others);
  if (GetColumnWidth(0) != fittedNameWidth_) SetColumnWidth(0, fittedNameWidth_);
}

void ContentsPane::onSize(wxSizeEvent& event) {
  event.Skip();
  // A pane beside a narrow window shows the Size and the date or path columns at the Name
  // column's cost; a width the user gave the Name column stays.
  if (GetColumnCount() >= 3 && GetColumnWidth(0) == fittedNameWidth_) fitNameColumn();
}

void ContentsPane::clearPane() {
  clearList();
  // The columns went with the rows, so the mode must go too; in emptyMode column clicks, sorting
  // and deletion do nothing.
  mode = emptyMode;
}

void ContentsPane::showSelection(qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root) {
  diskGraph = graph;
  rootVertex = root;
  followedRenderer = diagram;
  if (graph == nullptr || root == nullptr) {
    clearPane();
    return;
  }
  std::vector<qk::Vertex*> vertices;
  std::size_t edges = 0;
  if (diagram != nullptr) {
    // The lock covers only the copying of the selection; the listing below works on the copied
    // pointers and the edge count. Without a diagram both stay empty and the root is listed.
    auto lock = diagram->lock();
    for (qk::ViewEntry* entry : diagram->view().selection().selectedVertices()) vertices.push_back(entry->vertex());
    edges = diagram->view().selection().selectedEdges().size();
  }
  // Any mix not named below, such as two edges, or one folder together with one edge, matches no
  // branch and leaves the rows as they are.
  if (vertices.empty() && edges == 0) {
    shownFolder = root;
    wxWindowUpdateLocker frozen(this);
    DisplayFileList();
  } else if (vertices.empty() && edges == 1) {
    if (mode != emptyMode) clearPane();
  } else if (edges == 0) {
    wxBusyCursor busy;
    wxWindowUpdateLocker frozen(this);
    if (vertices.size() == 1) {
      shownFolder = vertices[0];
      DisplayFileList();
    } else {
      DisplayGroup(vertices);
    }
  }
}

void ContentsPane::diagramClosing(DiagramLink* diagram) {
  // Another diagram's closing must not detach the pane. Once the pointer is null, reselect,
  // refreshFading and onDiagramUpdated return at once.
  if (diagram == followedRenderer) followedRenderer = nullptr;
}

// Takes no lock itself; onDiagramUpdated calls it while holding one. The view's lookup reports a
// folder it does not show by throwing, which becomes false here.
bool ContentsPane::reselect(qk::Vertex* folder) {
  if (followedRenderer == nullptr) return false;
  qk::GraphView& view = followedRenderer->view();
  try {
    qk::ViewEntry& entry = view.vertexEntry(folder);
    if (!view.selection().isVertexSelected(entry)) view.selection().selectVertex(entry, true);
    return true;
  } catch (const std::runtime_error&) {
    return false;  // the folder is not shown in the diagram
  }
}

void ContentsPane::refreshFading() {
  if (followedRenderer == nullptr || listServices().host == nullptr) return;
  qk::GraphView& view = followedRenderer->view();
  if (qk::isFadingOff(view.fading().fadingLevels)) return;
  // Incidence lists marked dirty are rebuilt before the fading and the path and subtree steps run
  // on the graph.
  if (diskGraph != nullptr && diskGraph->incidenceDirty()) diskGraph->updateIncidenceLists(true);
  view.fading().applyFading();
  const std::uint64_t vertexIndex = view.vertexViewFormalProperties().indexOf(qk::prototypeOf<qk::Unfaded>());
  const std::uint64_t edgeIndex = view.edgeViewFormalProperties().indexOf(qk::prototypeOf<qk::Unfaded>());
  const DiagramLink::EntryList& vertices = view.selection().selectedVertices();
  const DiagramLink::EntryList& edges = view.selection().selectedEdges();
  // Unfading starts from the selection and writes through both property indices, so it needs a
  // selection and both indices; otherwise the plain fading stands.
  if ((vertices.empty() && edges.empty()) || vertexIndex == qk::noPropertyIndex || edgeIndex == qk::noPropertyIndex)
    return;
  const Settings::FadingSettings& fading = listServices().host->settings().fading;
  if (fading.AutoFading_ShowPath) followedRenderer->unfadePaths(vertices, edges, vertexIndex, edgeIndex);
  if (fading.AutoFading_ShowSubtree) followedRenderer->unfadeSubtrees(vertices, edges, vertexIndex, edgeIndex);
}

void ContentsPane::onDiagramUpdated(qk::GraphView* renderer) {
  if (followedRenderer == nullptr || renderer != &followedRenderer->view() || diskGraph == nullptr) return;
  auto lock = diagramLock(driveRecord());
  if (mode == folderListMode) {
    // A folder the rebuilt diagram no longer shows (gone, hidden, beyond the limits) is no
    // longer selected there, so it leaves the list too.
    std::vector<qk::Vertex*> kept;
    // The index advances only past kept rows. With rows A, B, C and B gone, A is kept at 0, B is
    // removed at 1, and C is then tested at 1.
    for (long row = 0; row < GetItemCount();) {
      FileOrFolderPtr* data = rowData(row);
      qk::Vertex* folder = data != nullptr ? data->vertex() : nullptr;
      // The order of the tests matters: the graph is asked whether it still holds the vertex
      // before reselect passes it to the view.
      if (folder != nullptr && diskGraph->containsVertex(folder) && reselect(folder)) {
        kept.push_back(folder);
        ++row;
      } else {
        removeRow(row);  // the next row now has this index
      }
    }
    refreshFading();
    // Released before listing, since showSelection and sortRows take a diagram lock themselves.
    lock = {};
    // The rows again, with the rebuilt graph's totals; below two folders kept, the pane
    // shows the selection as a click would: that folder, or the root.
    if (kept.size() >= 2) {
      DisplayGroup(kept);
    } else {
      showSelection(diskGraph, followedRenderer, rootVertex);
    }
  } else if (mode == contentsMode) {
    // A folder still shown is selected again and listed afresh. Otherwise (the root, a folder
    // gone or no longer shown, when nothing is selected) the root is listed afresh: its
    // sizes, order and folders follow the rebuilt diagram too.
    qk::Vertex* found = findVertexByPath(folderScan.path, diskGraph, rootVertex);
    if (found != nullptr && found != rootVertex && reselect(found)) {
      refreshFading();
    } else {
      found = rootVertex;
    }
    shownFolder = found;
    lock = {};
    DisplayFileList();
  }
}

void ContentsPane::sortRows() {
  // The folders' rows compare the graph's values, which a running update scan writes under
  // the diagram's lock.
  auto lock = diagramLock(driveRecord());
  if (mode == contentsMode) {
    // The key carries both column and direction: column 1 with sign -1 gives -2. One is added
    // because column 0 could not carry a sign otherwise.
    sortRowsBy(compareContentsItems,
               (contentsSortColumn + 1) * contentsSortSigns[static_cast<std::size_t>(contentsSortColumn)]);
  } else if (mode == folderListMode) {
    sortRowsBy(compareResultItems, (listSortColumn + 1) * listSortSigns[static_cast<std::size_t>(listSortColumn)]);
  }
}

void ContentsPane::onColumnClick(wxListEvent& event) {
  const int column = event.GetColumn();
  // The sign arrays have four entries, and a click beside the columns reports -1.
  if (column < 0 || column > 3 || mode == emptyMode) return;
  int& sortColumn = mode == contentsMode ? contentsSortColumn : listSortColumn;
  std::array<int, 4>& signs = mode == contentsMode ? contentsSortSigns : listSortSigns;
  // Each column keeps its own sign. From the initial contents sort (column 1, key -2), clicking
  // column 1 gives 2, clicking column 0 gives 1, and returning to column 1 gives 2 again, without
  // a flip.
  if (column == sortColumn) {
    signs[static_cast<std::size_t>(column)] = -signs[static_cast<std::size_t>(column)];
  } else {
    sortColumn = column;
  }
  sortRows();
}

void ContentsPane::onChildFocus(wxChildFocusEvent& event) {
  auto* frame = dynamic_cast<KestrixMainFrame*>(paneMainWindow());
  if (frame != nullptr) frame->setActivePane(this);
  event.Skip();
}

void ContentsPane::onRightUp(wxMouseEvent&) {}

// Backspace is consumed in every mode but acts only in contents mode. Enter needs exactly one
// selected row: a folder is selected in the diagram, or opened with Ctrl, while a file opens
// either way. Enter with other modifiers is passed on.
void ContentsPane::onKeyUp(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int modifiers = event.GetModifiers();
  if (key == WXK_BACK) {
    if (mode == contentsMode) listServices().selectContainingFolder(diskGraph, rootVertex, shownFolder);
    return;
  }
  wxCommandEvent none;
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    if (modifiers != wxMOD_NONE && modifiers != wxMOD_CONTROL) {
      event.Skip();
      return;
    }
    const std::vector<long> rows = selectedRows();
    if (rows.size() != 1) return;
    FileOrFolderPtr* data = rowData(rows[0]);
    if (modifiers == wxMOD_NONE && data != nullptr && data->isFolder) {
      onSelectInDiagram(none);
    } else {
      onOpen(none);
    }
    return;
  }
  if (key != WXK_DELETE) {
    event.Skip();
    return;
  }
  // deleteSelected is not virtual, so the lambda makes sure the pane's own version runs, which
  // chooses by mode.
  handleDeleteKey(event, [this](bool recycle) { deleteSelected(recycle); });
}

void ContentsPane::onDoubleClick(wxMouseEvent&) {
  const std::vector<long> rows = selectedRows();
  if (rows.size() != 1) return;
  FileOrFolderPtr* data = rowData(rows[0]);
  wxCommandEvent none;
  if (data != nullptr && data->isFolder) {
    onSelectInDiagram(none);
  } else {
    onOpen(none);
  }
}

void ContentsPane::onSelectInDiagram(wxCommandEvent&) {
  const std::vector<long> rows = selectedRows();
  // Does nothing while canModify refuses, for instance during a scan.
  if (!rows.empty() && canModify()) selectRowsInDiagram(rows);
}

void ContentsPane::onRecycle(wxCommandEvent&) { deleteSelected(true); }

void ContentsPane::onDelete(wxCommandEvent&) { deleteSelected(false); }

void ContentsPane::deleteSelected(bool recycle) {
  if (mode == folderListMode) {
    deleteListedFolders(recycle);
  } else if (mode == contentsMode) {
    deleteFolderItems(recycle);
  }
}

// The qualified name is essential: an unqualified call would reach the pane's deleteSelected,
// which calls this method again without end.
void ContentsPane::deleteListedFolders(bool recycle) { ContentListCtrl::deleteSelected(recycle); }

std::wstring ContentsPane::folderPathWithSlash() const {
  std::wstring path = folderScan.path;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}

void ContentsPane::onOpen(wxCommandEvent&) {
  for (long row : selectedRows()) {
    FileOrFolderPtr* data = rowData(row);
    if (data == nullptr) continue;
    if (mode == contentsMode) {
      // The first column doubles as the file name, so its text must stay exactly the name on disk.
      // Items gone since the listing are passed over silently.
      const std::wstring path = folderPathWithSlash() + rowText(row, 0).ToStdWstring();
      if (!itemExists(path)) continue;
      if (data->isFolder) {
        openFolderInExplorer(path);
      } else {
        listServices().openFile(paneMainWindow(), path);
      }
    } else if (mode == folderListMode && data->isFolder) {
      std::wstring name;
      std::wstring path;
      std::vector<qk::Vertex*> vertices;
      std::vector<qk::Edge*> edges;
      // Only path is used; the other arguments just receive the call's further results. A folder
      // whose path cannot be built is skipped.
      if (getFullPath(data->vertex(), rootVertex, diskGraph, name, path, vertices, edges)) openFolderInExplorer(path);
    }
  }
}

void ContentsPane::onOpenWith(wxCommandEvent&) {
  if (mode != contentsMode) return;
  for (long row : selectedRows()) {
    FileOrFolderPtr* data = rowData(row);
    // Folder rows in a mixed selection are skipped, and each remaining file still on disk gets its
    // own openWith call.
    if (data == nullptr || data->isFolder) continue;
    const std::wstring path = folderPathWithSlash() + rowText(row, 0).ToStdWstring();
    if (itemExists(path)) listServices().openWith(paneMainWindow(), path);
  }
}
