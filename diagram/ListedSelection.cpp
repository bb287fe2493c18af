/*
 * Turns rows of a list, or a single vertex, into a selection in the drive's diagram. The graph's
 * name leads to the drive record, the record to its page, and the page to the canvas and view that
 * are worked on. For a list, one ListedSelection object goes through the rows and gathers the
 * folders it had to add, and its finish step then gives them icons and places and lays the diagram
 * out once for the whole call. The canvas mutex is taken in short stretches and is free while the
 * user is asked a question. It is recursive, so a helper may take it again under its caller's
 * lock.
 */
#include "diagram/ListedSelection.h"

#include <wx/listctrl.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPanel.h"
#include "diagram/DriveScanIdle.h"
#include "diagram/FileOrFolderPtr.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/ProductProperties.h"
#include "framework/GuiHelpers.h"
#include "framework/TextConversion.h"
#include "graph/ActualProperties.h"
#include "graph/Children.h"
#include "graph/Edge.h"
#include "graph/StringProperties.h"
#include "graph/Subgraph.h"
#include "platform/files/Files.h"
#include "platform/files/FindData.h"

namespace {
// The page of the record and its diagram, or nulls.
struct Page {
  DiskPanel* panel = nullptr;
  DiskGraphView* canvas = nullptr;
  DiskGraphView_* view = nullptr;
};

// The fields are filled in order and the search stops at the first null, so a view that is set
// means panel and canvas are set too. Callers therefore test the view alone.
Page pageOf(DriveRecord* record) {
  Page page;
  if (record == nullptr) return page;
  page.panel = dynamic_cast<DiskPanel*>(record->diskPanel.load());
  if (page.panel == nullptr) return page;
  page.canvas = page.panel->diagram;
  page.view = page.canvas != nullptr ? page.canvas->renderer() : nullptr;
  return page;
}

struct FullPath {
  bool ok = false;
  std::wstring path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
};

// The vertices run from the root's side down to the vertex itself, which comes last. The caller
// holds the diagram's mutex, because the path is read from the graph.
FullPath fullPath(qk::Vertex* vertex, qk::Vertex* root, qk::Graph* graph) {
  FullPath result;
  std::wstring name;
  result.ok = getFullPath(vertex, root, graph, name, result.path, result.vertices, result.edges);
  return result;
}

// A file at the path gives false, and so does a path whose attributes cannot be read.
bool folderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One call's work on the diagram.
class ListedSelection {
 public:
  ListedSelection(GlobalData& store, DriveRecord& record, const Page& page, qk::Graph* graph, qk::Vertex* root,
                  const ListRowData& rowData)
      : store_(store), record_(record), page_(page), graph_(graph), root_(root), rowData_(rowData) {}

  // False when the user declined to unhide, which ends the rows.
  bool selectRow(long row, wxListCtrl& list, bool byPath, std::vector<long>& removed);
  void finish(qk::Vertex* anchor);

 private:
  qk::Vertex* rowVertex(long row, wxListCtrl& list, bool byPath);
  void select(qk::Vertex* vertex);
  void removeVanished(qk::Vertex* folder);
  bool unhidePath(const FullPath& path, wxListCtrl& list);
  // Gives a reference into the vertex's own values, so it is used only while the mutex is held and
  // the vertex exists.
  qk::Placed<Hidden>& hidden(qk::Vertex* vertex) {
    return vertex->ownProperties()->at<Hidden>(store_.schema().propertyIndex[PropertySchema::vertexHidden]);
  }

  GlobalData& store_;
  DriveRecord& record_;
  Page page_;
  qk::Graph* graph_;
  qk::Vertex* root_;
  // Held by reference: the caller's function must outlive this object.
  const ListRowData& rowData_;
  // Set at the first selection, so that later rows add to the selection instead of replacing it.
  bool cleared_ = false;
  // Collected over all rows, so that icons, places and layout are done once in finish.
  std::vector<qk::Vertex*> added_;
};

// The row's data must exist in both modes, but with byPath its kind does not matter, since the
// folder is then searched by the text in column 3. Null means that the row is passed over.
qk::Vertex* ListedSelection::rowVertex(long row, wxListCtrl& list, bool byPath) {
  FileOrFolderPtr* data = rowData_ ? rowData_(row) : reinterpret_cast<FileOrFolderPtr*>(list.GetItemData(row));
  if (data == nullptr || (!byPath && !data->isFolder)) return nullptr;
  if (!byPath) return data->vertex();
  std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
  return findVertexByPath(list.GetItemText(row, 3).ToStdWstring(), graph_, root_);
}

// The view must already have an entry for the vertex, which is why selectRow looks in the vertex
// map before each call.
void ListedSelection::select(qk::Vertex* vertex) {
  std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
  qk::ViewEntry& entry = page_.view->vertexEntry(vertex);
  // For rows A and B, A empties the old selection and is selected, then B only joins it. If no row
  // yields a folder, the old selection stays.
  if (!cleared_) {
    page_.view->selection().deselectAllEdges();
    page_.view->selection().deselectAllVertices();
    cleared_ = true;
  }
  if (!page_.view->selection().isVertexSelected(entry)) page_.view->selection().selectVertex(entry, true);
}

void ListedSelection::removeVanished(qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
  // The diagram lets go of the folder and everything below it before their values are freed.
  page_.canvas->removeFromDiagram(folder);
  // The list grows while it is walked: each folder appends its children, which are visited in
  // turn, until the whole subtree is in it. The index stays valid when the vector moves its
  // storage, where an iterator would not.
  std::vector<qk::Vertex*> subtree{folder};
  for (std::size_t i = 0; i < subtree.size(); ++i)
    qk::forEachChild(*graph_, subtree[i], [&](qk::Vertex* child) { subtree.push_back(child); });
  auto forget = [&](std::vector<qk::Vertex*>& list) {
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [&](qk::Vertex* v) { return std::find(subtree.begin(), subtree.end(), v) != subtree.end(); }),
        list.end());
  };
  // These canvas lists hold bare vertex pointers. An entry left in one of them would dangle once
  // the folder is removed below.
  forget(page_.canvas->hiddenFolders());
  forget(page_.canvas->menus().subfolderCandidates());
  for (qk::Vertex* vertex : subtree) {
    page_.canvas->addedFolders().erase(vertex);
    page_.canvas->collapsedFolders().erase(vertex);
    if (page_.canvas->currentFolder() == vertex) page_.canvas->currentFolder() = nullptr;
  }
  // Comes after all the clearing above, because the pointers in subtree must not be followed from
  // here on.
  store_.scans().removeFolder(record_, folder);
  graph_->updateIncidenceLists(true);
  page_.view->update();
}

// Works in two passes, first all the questions and then all the changes. If folders A and B are
// hidden and the user agrees to A but declines B, both stay hidden.
bool ListedSelection::unhidePath(const FullPath& path, wxListCtrl& list) {
  std::vector<qk::Vertex*> agreed;
  for (qk::Vertex* vertex : path.vertices) {
    bool isHidden = false;
    FullPath shown;
    {
      std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
      isHidden = hidden(vertex).get();
      // The path text is built under the lock, so the question can be shown without touching the
      // graph.
      if (isHidden) shown = fullPath(vertex, root_, graph_);
    }
    if (!isHidden) continue;
    if (!confirmUnhide(shown.path, &list)) return false;
    agreed.push_back(vertex);
  }
  if (agreed.empty()) return true;
  {
    std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
    std::vector<qk::Vertex*>& hiddenList = page_.canvas->hiddenFolders();
    for (qk::Vertex* vertex : agreed) {
      // The flag and the canvas's list of hidden folders change under one lock, so that nobody
      // holding the mutex sees them disagree.
      hidden(vertex).set(false);
      hiddenList.erase(std::remove(hiddenList.begin(), hiddenList.end(), vertex), hiddenList.end());
    }
  }
  page_.panel->updateHiddenMenu();
  return true;
}

// Tries the cheapest case first: a folder already shown is just selected, without a look at the
// disk. Otherwise the folder must exist on disk and be unhidden before its path is added.
bool ListedSelection::selectRow(long row, wxListCtrl& list, bool byPath, std::vector<long>& removed) {
  qk::Vertex* vertex = rowVertex(row, list, byPath);
  if (vertex == nullptr) return true;
  {
    std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
    if (page_.view->vertexMap().count(vertex) != 0) {
      select(vertex);
      return true;
    }
  }
  FullPath path;
  {
    std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
    path = fullPath(vertex, root_, graph_);
  }
  if (!path.ok || !folderExists(path.path)) {
    // While a scan runs the row stays: the scan finds the folder gone and removes it itself.
    if (!driveScanIdle(&record_)) return true;
    removeVanished(vertex);
    // Only the number is noted and the list itself is left alone, so the row numbers still to come
    // keep their meaning.
    removed.push_back(row);
    return true;
  }
  if (!unhidePath(path, list)) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
    if (qk::Vertex* first = page_.canvas->addPath(path.edges)) {
      // What addPath returns marks where the new part of the path begins: for root, A, B, C and a
      // result of B, the folders B and C are recorded as added. A vertex that is not on the path
      // adds none.
      const auto start = std::find(path.vertices.begin(), path.vertices.end(), first);
      added_.insert(added_.end(), start, path.vertices.end());
      page_.view->update();
    }
  }
  if (page_.view->vertexMap().count(vertex) != 0) select(vertex);
  return true;
}

// Also runs after the user declined a folder, so what earlier rows added still gets its icons and
// layout.
void ListedSelection::finish(qk::Vertex* anchor) {
  try {
    if (!added_.empty()) {
      std::lock_guard<std::recursive_mutex> lock(page_.canvas->mutex());
      page_.view->update();
      const std::uint64_t largest = page_.canvas->folderIcons().maxChildSize();
      for (qk::Vertex* vertex : added_) page_.canvas->folderIcons().setFolderView(vertex, largest);
      if (anchor != nullptr && page_.view->vertexMap().count(anchor) != 0) {
        qk::ViewEntry& place = page_.view->vertexEntry(anchor);
        const std::int32_t x = page_.view->getX(place);
        const std::int32_t y = page_.view->getY(place);
        // All added folders start stacked on the anchor's position, before the arrange call below
        // lays the diagram out.
        for (qk::Vertex* vertex : added_) {
          qk::ViewEntry& entry = page_.view->vertexEntry(vertex);
          page_.view->setX(entry, x);
          page_.view->setY(entry, y);
        }
      }
    }
    page_.canvas->Refresh();
    page_.view->selectionChanged();
    // A call that only selected folders leaves the layout as it was.
    if (!added_.empty()) page_.canvas->placement().arrange(false);
    page_.canvas->placement().scrollToFocus();
  } catch (const std::exception&) {
    // Icons, places and the layout are extras; the selection made stands.
  }
}
}  // namespace

DriveRecord* findDriveRecord(GlobalData& store, qk::Graph* diskGraph) {
  if (diskGraph == nullptr || diskGraph->graphProperties() == nullptr) return nullptr;
  const std::uint64_t index = store.schema().propertyIndex[PropertySchema::graphName];
  auto* name = index < diskGraph->graphProperties()->properties.size()
                   ? diskGraph->graphProperties()->properties[static_cast<std::size_t>(index)].as<qk::Name>()
                   : nullptr;
  if (name == nullptr) return nullptr;
  // The map's keys are UTF-8, hence the conversion. The record stays owned by the map.
  const auto found = store.drives().driveMap.find(wideToUtf8(name->get()));
  return found == store.drives().driveMap.end() ? nullptr : found->second.get();
}

void selectInDiskDiagram(GlobalData& store, const std::vector<long>& rows, qk::Graph* diskGraph, qk::Vertex* root,
                         qk::Vertex* anchor, wxListCtrl& list, bool byPath, std::vector<long>& removed,
                         const ListRowData& rowData) {
  DriveRecord* record = findDriveRecord(store, diskGraph);
  const Page page = pageOf(record);
  // This test also covers a missing record, since pageOf finds no view for null, so record can be
  // dereferenced below.
  if (page.view == nullptr) return;
  ListedSelection selection(store, *record, page, diskGraph, root, rowData);
  for (long row : rows)
    if (!selection.selectRow(row, list, byPath, removed)) break;
  selection.finish(anchor);
}

qk::Vertex* selectContainingFolder(GlobalData& store, qk::Graph* diskGraph, qk::Vertex* root, qk::Vertex* vertex) {
  const Page page = pageOf(findDriveRecord(store, diskGraph));
  if (page.view == nullptr || vertex == nullptr) return nullptr;
  qk::Vertex* folder = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(page.canvas->mutex());
    // Cleared before the path is known, so asking for the root's container leaves nothing
    // selected.
    page.view->selection().deselectAllEdges();
    page.view->selection().deselectAllVertices();
    const FullPath path = fullPath(vertex, root, diskGraph);
    // The last vertex is the one asked about and the one before it is its container: for root, A,
    // B the size is 3 and index 1 gives A. The root's own path is too short, and the result stays
    // null.
    if (path.vertices.size() >= 2) {
      folder = path.vertices[path.vertices.size() - 2];
      qk::ViewEntry& entry = page.view->vertexEntry(folder);
      if (!page.view->selection().isVertexSelected(entry)) page.view->selection().selectVertex(entry, true);
    }
  }
  try {
    page.canvas->Refresh();
    page.view->selectionChanged();
    page.canvas->placement().scrollIntoView(folder);
  } catch (const std::exception&) {
    // The selection stands without the notice.
  }
  return folder;
}
