// Deleting the files and subfolders of the folder the contents pane lists: the gone
// subfolders leave the diagram and the graph at once, and the folder is rescanned at once, its
// own size and the subtree sizes of it and its ancestors corrected, instead of waiting for
// the update scan.
#include <algorithm>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/FileOrFolderPtr.h"
#include "disk/DiskPaths.h"
#include "disk/GlobalData.h"
#include "framework/GuiHelpers.h"
#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/Subgraph.h"
#include "panes/ContentsPane.h"
#include "panes/FolderDeletion.h"
#include "panes/ListServices.h"

namespace {

// A folder's own value of class P at the store's index; null when the set lacks it.
template <class P>
qk::Placed<P>* placedValue(qk::Vertex* folder, std::uint64_t index) {
  qk::ActualProperties* values = folder != nullptr ? folder->ownProperties() : nullptr;
  return values != nullptr && index < values->count() ? &values->at<P>(index) : nullptr;
}

// value + delta, never below 0.
std::uint64_t addClamped(std::uint64_t value, std::int64_t delta) {
  if (delta >= 0) return value + static_cast<std::uint64_t>(delta);
  const std::uint64_t decrease = static_cast<std::uint64_t>(-(delta + 1)) + 1;
  return value > decrease ? value - decrease : 0;
}

// The child of the folder whose Name is exactly `name`; null when none.
qk::Vertex* childNamed(qk::Graph* graph, qk::Vertex* folder, const std::wstring& name) {
  if (graph == nullptr || !graph->containsVertex(folder)) return nullptr;
  for (qk::Edge* edge : graph->incidentEdges(folder))
    if (edge->second() != folder && folderName(edge->second()) == name) return edge->second();
  return nullptr;
}

}  // namespace

void ContentsPane::deleteFolderItems(bool recycle) {
  DiagramHost* host = listServices().host;
  const std::vector<long> rows = selectedRows();
  if (folderScan.path.empty() || host == nullptr || rows.empty()) {
    SetFocus();
    return;
  }
  DriveRecord* record = driveRecord();
  DiskGraphView* diagram = record != nullptr ? listServices().diagramOf(record) : nullptr;
  const bool many = rows.size() >= 2;
  if (many && confirmDeleteItems(rows.size(), recycle, this) != wxYES) {
    SetFocus();
    return;
  }
  GlobalData& store = host->globalData();
  const std::uint64_t sizeIndex = store.schema().propertyIndex[PropertySchema::vertexSize];
  const std::uint64_t subtreeIndex = store.schema().propertyIndex[PropertySchema::vertexSubtreeSize];
  const std::wstring folderPath = folderPathWithSlash();
  std::uint64_t removedBytes = 0;
  std::vector<long> goneRows;
  for (long row : rows) {
    const std::wstring name = rowText(row, 0).ToStdWstring();
    if (!shellDeleteItem(folderPath + name, recycle, many, false)) continue;
    try {
      auto lock = diagramLock(record);
      qk::Vertex* child = childNamed(diskGraph, shownFolder, name);
      if (child != nullptr) {
        if (diagram != nullptr && diagram->subgraph() != nullptr && diagram->subgraph()->containsVertex(child)) {
          DiskGraphView_& renderer = *diagram->renderer();
          const std::size_t selectedBefore = renderer.selection().selectedVertices().size();
          diagram->removeFromDiagram(child);
          diagram->subgraph()->updateIncidenceLists(true);
          renderer.update();
          if (renderer.selection().selectedVertices().size() != selectedBefore) renderer.selectionChanged();
        }
        const auto* size = placedValue<filesy::Size>(child, sizeIndex);
        const auto* subtree = placedValue<filesy::SubtreeSize>(child, subtreeIndex);
        removedBytes += (size != nullptr ? size->get() : 0) + (subtree != nullptr ? subtree->get() : 0);
        if (record != nullptr) {
          store.scans().removeFolder(*record, child);
        } else {
          removeFolderSubtree(diskGraph, child);
        }
      }
      goneRows.push_back(row);
    } catch (const std::runtime_error&) {
      // The folder is no longer in the graph as the row knew it: the row stays.
    }
  }
  if (!goneRows.empty()) store.ownChanges().addIgnoreOnce(folderScan.path, false);
  removeRows(goneRows);
  rescanListedFolder(removedBytes);
  if (diagram != nullptr) diagram->Refresh();
  host->valuesChanged();  // the folder's and its ancestors' totals
  SetFocus();
}

void ContentsPane::rescanListedFolder(std::uint64_t removedBytes) {
  GlobalData& store = listServices().host->globalData();
  const auto& index = store.schema().propertyIndex;
  const std::wstring path = folderScan.path;
  const std::wstring pattern = folderScan.pattern;
  folderScan.setup(path, pattern, folderScan.mode, folderScan.caseSensitive);
  folderScan.readOwnTimes = true;  // the deletions changed the folder's modification time
  folderScan.run();
  auto lock = diagramLock(driveRecord());
  if (diskGraph == nullptr || !diskGraph->containsVertex(shownFolder)) return;
  auto* size = placedValue<filesy::Size>(shownFolder, index[PropertySchema::vertexSize]);
  auto* subtree = placedValue<filesy::SubtreeSize>(shownFolder, index[PropertySchema::vertexSubtreeSize]);
  const std::uint64_t oldTotal = size != nullptr ? size->get() : 0;
  const std::uint64_t newTotal = folderScan.totalSize;
  if (size != nullptr) size->set(newTotal);
  if (auto* count = placedValue<filesy::FileCount>(shownFolder, index[PropertySchema::vertexFileCount]))
    count->set(static_cast<int>(static_cast<std::uint32_t>(folderScan.fileCount)));
  auto* modified = placedValue<filesy::ModificationTime>(shownFolder, index[PropertySchema::vertexModificationTime]);
  if (modified != nullptr && folderScan.ownTimesRead) modified->set(folderScan.ownLastWriteTime);
  if (subtree != nullptr && removedBytes != 0) subtree->set(addClamped(subtree->get(), -static_cast<std::int64_t>(removedBytes)));
  const std::int64_t delta = static_cast<std::int64_t>(newTotal) - static_cast<std::int64_t>(oldTotal) -
                             static_cast<std::int64_t>(removedBytes);
  for (std::size_t i = 0; i + 1 < vertexPath.size(); ++i) {
    auto* ancestorSubtree = placedValue<filesy::SubtreeSize>(vertexPath[i], index[PropertySchema::vertexSubtreeSize]);
    if (ancestorSubtree != nullptr && ancestorSubtree->get() != 0)
      ancestorSubtree->set(addClamped(ancestorSubtree->get(), delta));
  }
}
