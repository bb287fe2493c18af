// The drive page's event table, its commands and its update-UI rules.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPanel.h"
#include "diagram/DiskPanelEvents.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/Settings.h"
#include "framework/LogPosting.h"
#include "framework/MessageBox.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/StringProperties.h"
#include "graph/Subgraph.h"
#include "platform/shell/Trash.h"
#include "resources/Art.h"

// clang-format off
wxBEGIN_EVENT_TABLE(DiskPanel, wxPanel)
  EVT_MENU(5037, DiskPanel::selectAll)
  EVT_MENU(6028, DiskPanel::unselectAll)
  EVT_MENU(6029, DiskPanel::invertSelection)
  EVT_MENU(8003, DiskPanel::hideSelected)
  EVT_MENU(8004, DiskPanel::recycleSelected)
  EVT_MENU(8005, DiskPanel::deleteSelected)
  EVT_MENU(8006, DiskPanel::onUnhide)
  EVT_MENU(8507, DiskPanel::emptyRecycleBin)
  EVT_MENU_RANGE(DiskPanel::firstHiddenId, DiskPanel::lastHiddenId, DiskPanel::unhideFolder)
  EVT_MENU(7999, DiskPanel::rearrange)
  EVT_MENU(6019, DiskPanel::hierarchicalLayout)
  EVT_MENU(6020, DiskPanel::radialLayout)
  EVT_MENU(6021, DiskPanel::forceDirectedLayout)
  EVT_MENU(6022, DiskPanel::rotateAnticlockwise)
  EVT_MENU(6023, DiskPanel::rotateClockwise)
  EVT_MENU(6024, DiskPanel::flipVertically)
  EVT_MENU(6025, DiskPanel::flipHorizontally)
  EVT_COMMAND(8000, wxEVT_SPINCTRL, DiskPanel::onDepthChanged)
  EVT_COMMAND(8001, wxEVT_SPINCTRL, DiskPanel::onWidthChanged)
  EVT_COMMAND(8002, wxEVT_SPINCTRL, DiskPanel::onSizeThresholdChanged)
  EVT_TEXT_ENTER(8000, DiskPanel::onDepthChanged)
  EVT_TEXT_ENTER(8001, DiskPanel::onWidthChanged)
  EVT_TEXT_ENTER(8002, DiskPanel::onSizeThresholdChanged)
  EVT_MENU(8508, DiskPanel::rescanDisk)
  EVT_MENU(6052, DiskPanel::rescanSelected)
  EVT_MENU(6056, DiskPanel::refresh)
  EVT_MENU(6055, DiskPanel::pauseScan)
  EVT_MENU(6054, DiskPanel::continueScan)
  EVT_MENU(6026, DiskPanel::findAndSelect)
  EVT_MENU(6061, DiskPanel::findDuplicateFiles)
  EVT_UPDATE_UI(8508, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(6056, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(6054, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(8000, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(8001, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(8002, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(6026, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(6061, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(7999, DiskPanel::onUpdateUINoScan)
  EVT_UPDATE_UI(8003, DiskPanel::onUpdateUISelection)
  EVT_UPDATE_UI(8004, DiskPanel::onUpdateUISelection)
  EVT_UPDATE_UI(8005, DiskPanel::onUpdateUISelection)
  EVT_UPDATE_UI(8006, DiskPanel::onUpdateUISelection)
  EVT_UPDATE_UI(8507, DiskPanel::onUpdateUISelection)
  EVT_UPDATE_UI(6052, DiskPanel::onUpdateUISelection)
  EVT_UPDATE_UI(6055, DiskPanel::onUpdateUISelection)
  EVT_UPDATE_UI(6028, DiskPanel::onUpdateUISelection)
  EVT_COMMAND(wxID_ANY, EVT_SCAN_STARTED, DiskPanel::onScanStarted)
  EVT_COMMAND(wxID_ANY, EVT_SCAN_FINISHED, DiskPanel::onScanFinished)
  EVT_COMMAND(wxID_ANY, EVT_SCAN_PULSE, DiskPanel::onScanPulse)
  EVT_COMMAND(wxID_ANY, EVT_SCAN_TEXT, DiskPanel::onScanText)
  EVT_COMMAND(wxID_ANY, EVT_MAX_DEPTH_CHANGED, DiskPanel::onMaxDepthChanged)
  EVT_COMMAND(wxID_ANY, EVT_MAX_SIBLINGS_CHANGED, DiskPanel::onMaxSiblingsChanged)
  EVT_COMMAND(wxID_ANY, EVT_MAX_SIZE_THRESHOLD_CHANGED, DiskPanel::onMaxSizeThresholdChanged)
  EVT_SIZE(DiskPanel::onSize)
  EVT_PAINT(DiskPanel::onPaint)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The rotation step in degrees by the settings' AngleIndex; 0 for an index out of range.
int stepDegrees(int angleIndex) {
  // With AngleIndex 1 the step is 45, so an anticlockwise turn passes -45 degrees to the renderer.
  // An index out of range makes every turn a turn by zero degrees.
  switch (angleIndex) {
    case 0: return 90;
    case 1: return 45;
    case 2: return 15;
    default: return 0;
  }
}

// A limit's new value: a spin event carries it, the control's Enter event carries only text.
int limitValue(const wxCommandEvent& event, const wxSpinCtrl* spin) {
  // Typing 12 and pressing Enter arrives as wxEVT_TEXT_ENTER, and the 12 is read from the control;
  // a click on its arrows arrives as wxEVT_SPINCTRL with 12 as the event's integer. Without a
  // control the event's integer is used in both cases.
  return event.GetEventType() == wxEVT_TEXT_ENTER && spin != nullptr ? spin->GetValue() : event.GetInt();
}

}  // namespace

void DiskPanel::onSize(wxSizeEvent& event) {
  fitStatusText();
  // Skip passes the event on to the base class's own size handling; without it the event would end
  // here.
  event.Skip();
}

void DiskPanel::refreshCanvas() { diagram->Refresh(true); }

// The selection commands, the rotations and the flips walk and change the renderer's entries,
// which an update scan's removal erases on its thread: each holds the diagram's mutex for the
// whole of its walk or change.
std::unique_lock<std::recursive_mutex> DiskPanel::lockDiagram() {
  // The lock moves out to the caller, which holds the mutex until its local variable goes out of
  // scope. The mutex is recursive, so a command that holds it can call another method that takes
  // it again on the same thread.
  return std::unique_lock<std::recursive_mutex>(diagram->mutex());
}

// Shared end of the three selection commands. It takes no lock itself: the caller still holds the
// diagram's mutex from its own change, so the selection cannot alter between that change and the
// notice.
void DiskPanel::selectionDone() {
  DiskGraphView_* view = diagram->renderer();
  view->update();
  view->selectionChanged();
  refreshCanvas();
}

void DiskPanel::selectAll(wxCommandEvent&) {
  auto lock = lockDiagram();
  DiskGraphView_* view = diagram->renderer();
  // Edges are cleared as well and not selected again, so the result is exactly the vertices of the
  // draw sequence, whatever was selected before.
  view->selection().deselectAllEdges();
  view->selection().deselectAllVertices();
  view->selection().selectVertices(view->drawSequence(), false);
  selectionDone();
}

void DiskPanel::unselectAll(wxCommandEvent&) {
  auto lock = lockDiagram();
  DiskGraphView_* view = diagram->renderer();
  view->selection().deselectAllVertices();
  view->selection().deselectAllEdges();
  selectionDone();
}

void DiskPanel::invertSelection(wxCommandEvent&) {
  auto lock = lockDiagram();
  DiskGraphView_* view = diagram->renderer();
  qk::GraphView::EntryList inverted;
  const qk::GraphView::EntryList& sequence = view->drawSequence();
  // The list is completed before anything is deselected, because isVertexSelected must still see
  // the old selection. The walk runs backwards: with A, B, C in the sequence and B selected, the
  // list becomes C, A. Selected edges are dropped, not inverted.
  for (auto entry = sequence.rbegin(); entry != sequence.rend(); ++entry)
    if (!view->selection().isVertexSelected(**entry)) inverted.push_back(*entry);
  view->selection().deselectAllVertices();
  view->selection().deselectAllEdges();
  view->selection().selectVertices(inverted, false);
  selectionDone();
}

void DiskPanel::hideSelected(wxCommandEvent&) { diagram->folderOps().hideSelected(); }

// Recycling and deleting share removeSelected; true recycles, and deleteSelected passes false.
void DiskPanel::recycleSelected(wxCommandEvent&) { diagram->folderOps().removeSelected(true); }

void DiskPanel::deleteSelected(wxCommandEvent&) { diagram->folderOps().removeSelected(false); }

void DiskPanel::onUnhide(wxCommandEvent&) {
  application->runUnhide();
  // The menu is rebuilt whole, not extended: a folder that has left the hidden list would
  // otherwise keep its item, and the items after it would no longer match their places in the
  // list.
  updateHiddenMenu();
}

void DiskPanel::unhideFolder(wxCommandEvent& event) {
  // The id's distance from firstHiddenId is the place in the hidden list: id 8010 gives index 3.
  // An id below firstHiddenId would wrap to a huge index here, and the test of the id below turns
  // it away.
  const std::size_t index = static_cast<std::size_t>(event.GetId() - firstHiddenId);
  {
    // The size check, the lookup and setHidden run under one hold of the mutex, since the list is
    // a reference to the canvas's own and not a copy. The block releases this hold before the
    // rebuild.
    auto lock = lockDiagram();
    const std::vector<qk::Vertex*>& hidden = diagram->hiddenFolders();
    if (event.GetId() < firstHiddenId || index >= hidden.size()) return;
    diagram->folderOps().setHidden(hidden[index], false);
  }
  // -1 keeps a limit as it is, so this rebuild differs from the last one by the folder's hidden
  // state and not by its limits.
  diagram->buildSubgraph(-1, -1, -1);
  updateHiddenMenu();
}

void DiskPanel::rearrange(wxCommandEvent&) {
  diagram->placement().arrange(false);
  diagram->placement().scrollToFocus();
}

void DiskPanel::layout(int command, const wxString& artId) {
  auto lock = lockDiagram();
  if (command == DiagramPlacement::hierarchical) diagram->placement().hierarchicalLayout();
  if (command == DiagramPlacement::radial) diagram->placement().radialLayout();
  if (command == DiagramPlacement::forceDirected) diagram->placement().forceDirectedLayout();
  // From here the order matters: the layout has set new places, the kept rotation is applied to
  // them, and only then is the result centred and scrolled.
  diagram->placement().normaliseRotation();
  // The whole accumulated angle is applied at once, so a new layout keeps the rotation chosen
  // earlier: 90 degrees become about 1.571 radians.
  if (diagram->placement().rotationAngle != 0 && diagram->renderer() != nullptr)
    diagram->renderer()->rotate(static_cast<float>(diagram->placement().rotationAngle * M_PI / 180.0));
  // The hierarchical and force-directed layouts place folders at negative coordinates too:
  // the diagram is moved into view and the scroll area sized to it, as after "Arrange".
  diagram->placement().centreAndScroll();
  diagram->placement().scrollToFocus();
  // 7999 is the Arrange tool; it keeps showing the image of the layout last chosen.
  mainToolBar->SetToolNormalBitmap(7999, artBitmap(artId, wxSize(16, 16)));
  mainToolBar->Realize();
  // The layout moves the folders without repainting; they show at once.
  refreshCanvas();
}

void DiskPanel::hierarchicalLayout(wxCommandEvent&) { layout(DiagramPlacement::hierarchical, "qk_Layout_Tree"); }

void DiskPanel::radialLayout(wxCommandEvent&) { layout(DiagramPlacement::radial, "qk_Layout_Radial"); }

void DiskPanel::forceDirectedLayout(wxCommandEvent&) {
  layout(DiagramPlacement::forceDirected, "qk_Layout_ForceDirected");
}

// The direction is 1 for clockwise and -1 for anticlockwise. The step is read from the settings at
// each command, so a changed setting counts from the next turn on.
void DiskPanel::rotate(int direction) {
  auto lock = lockDiagram();
  DiskGraphView_* view = diagram->renderer();
  if (view == nullptr) return;
  const int step = stepDegrees(application->settings().rotation.AngleIndex);
  // When the renderer reports that it did not rotate, the method leaves before the stored angle
  // changes, so the angle does not run ahead of the picture.
  if (!view->rotate(static_cast<float>(direction * step * M_PI / 180.0))) return;
  // The renderer gets only the step, while placement keeps the running total in degrees, which
  // layout() needs to turn a new arrangement the same way. Two clockwise steps of 45 from 0 add up
  // to 90.
  diagram->placement().rotationAngle += direction * step;
  diagram->placement().normaliseRotation();
  diagram->placement().updateScrollbars(nullptr);
  diagram->placement().scrollToFocus();
  refreshCanvas();
}

void DiskPanel::rotateAnticlockwise(wxCommandEvent&) { rotate(-1); }

void DiskPanel::rotateClockwise(wxCommandEvent&) { rotate(1); }

void DiskPanel::flip(bool vertical) {
  auto lock = lockDiagram();
  DiskGraphView_* view = diagram->renderer();
  if (view == nullptr || view->vertexMap().empty()) return;
  // The bounds start at the opposite extremes, so the first entry sets both. They must be complete
  // before any entry moves, hence two separate loops.
  std::int32_t low = std::numeric_limits<std::int32_t>::max();
  std::int32_t high = std::numeric_limits<std::int32_t>::min();
  for (const auto& [vertex, entry] : view->vertexMap()) {
    const std::int32_t position = vertical ? view->getY(entry) : view->getX(entry);
    low = std::min(low, position);
    high = std::max(high, position);
  }
  // All entries share one coordinate on this axis, so mirroring would change nothing.
  if (low >= high) return;
  // Each position is mirrored about the middle of the range. Positions 10, 30 and 70 have the sum
  // 80 and become 70, 50 and 10; the range stays 10 to 70, so a second flip restores the first
  // places.
  for (const auto& [vertex, entry] : view->vertexMap()) {
    if (vertical) {
      view->setY(entry, high + low - view->getY(entry));
    } else {
      view->setX(entry, high + low - view->getX(entry));
    }
  }
  diagram->placement().scrollToFocus();
  refreshCanvas();
}

void DiskPanel::flipVertically(wxCommandEvent&) { flip(true); }

void DiskPanel::flipHorizontally(wxCommandEvent&) { flip(false); }

// A limit of -1 is kept: a new depth of 4 arrives as (4, -1, -1).
void DiskPanel::rebuildWith(int depth, int width, int thresholdMB) {
  if (diagram != nullptr) diagram->buildSubgraph(depth, width, thresholdMB);
  updateHiddenMenu();
}

void DiskPanel::onDepthChanged(wxCommandEvent& event) {
  // A depth that arrives while the update scan runs is dropped; the diagram keeps its old depth.
  if (scanIdle()) rebuildWith(limitValue(event, depthSpin), -1, -1);
}

void DiskPanel::onWidthChanged(wxCommandEvent& event) { rebuildWith(-1, limitValue(event, widthSpin), -1); }

void DiskPanel::onSizeThresholdChanged(wxCommandEvent& event) { rebuildWith(-1, -1, limitValue(event, sizeSpin)); }

void DiskPanel::refresh(wxCommandEvent&) {
  // Both lists are emptied before the rebuild, so that it no longer takes them into account. The
  // hidden folders and the limits stay as they are.
  diagram->addedFolders().clear();
  diagram->collapsedFolders().clear();
  diagram->buildSubgraph(-1, -1, -1);
  diagram->renderer()->selectionChanged();
  updateHiddenMenu();
}

void DiskPanel::rescanDisk(wxCommandEvent&) {
  application->logNormal("Prepearing for disk " + htmlEscape(driveRecord->root) + " full rescan");
  // The root is marked before the scan is started, so that the scan finds it out of date.
  diagram->markNotUpToDate(driveRecord->rootVertex, false);
  refreshCanvas();
  application->valuesChanged();
  driveRecord->startUpdateScan();
}

void DiskPanel::rescanSelected(wxCommandEvent& event) {
  auto lock = lockDiagram();
  // The vertices are copied out first, so the marking below walks this list and not the renderer's
  // live selection.
  std::vector<qk::Vertex*> selected;
  for (const qk::ViewEntry* entry : diagram->renderer()->selection().selectedVertices())
    selected.push_back(entry->vertex());
  // The root covers the whole drive, so a selection that contains it becomes a full rescan and the
  // other selected folders need no marks of their own.
  if (std::find(selected.begin(), selected.end(), driveRecord->rootVertex) != selected.end()) {
    rescanDisk(event);
    return;
  }
  if (selected.size() > 1)
    application->logNormal(wxString::Format("Prepearing to rescan %zu folders on disk ", selected.size()) +
                           htmlEscape(driveRecord->root));
  for (qk::Vertex* folder : selected) {
    // The exception is caught for each folder separately: one that cannot be marked shows its
    // message, the remaining ones are still marked, and the scan starts afterwards.
    try {
      diagram->markNotUpToDate(folder, false);
    } catch (const std::exception& error) {
      showMessageBox(wxString::FromUTF8(error.what()), "Error", wxOK, nullptr);
    }
  }
  refreshCanvas();
  application->valuesChanged();
  driveRecord->startUpdateScan();
}

// This only raises the flag and returns without waiting for the scan to stop. Pause is therefore a
// request, and the page learns of the end through EVT_SCAN_FINISHED.
void DiskPanel::pauseScan(wxCommandEvent&) { driveRecord->updateScan.pause.exchange(1); }

// Starts the scan as the rescan commands do, but marks no folder first.
void DiskPanel::continueScan(wxCommandEvent&) { driveRecord->startUpdateScan(); }

// The launcher is copied first: it runs a nested event loop, during which the host's hook
// could be replaced.
void DiskPanel::findAndSelect(wxCommandEvent& event) {
  if (application == nullptr || !application->findAndSelect) return;
  const DiagramHost::SearchLauncher launch = application->findAndSelect;
  launch(*this, event);
}

void DiskPanel::findDuplicateFiles(wxCommandEvent& event) {
  if (application == nullptr || !application->findDuplicateFiles) return;
  const DiagramHost::SearchLauncher launch = application->findDuplicateFiles;
  launch(*this, event);
}

void DiskPanel::onUpdateUINoScan(wxUpdateUIEvent& event) { event.Enable(scanIdle()); }

void DiskPanel::onUpdateUISelection(wxUpdateUIEvent& event) {
  const bool idle = scanIdle();
  const bool hasDiagram = diagram != nullptr && diagram->renderer() != nullptr;
  // The lock starts out empty and takes the mutex only when there is a canvas, because
  // lockDiagram() reaches the mutex through it. Once taken, it covers the reads of the selection
  // and of the hidden list down to the end of the method.
  std::unique_lock<std::recursive_mutex> lock;
  if (hasDiagram) lock = lockDiagram();
  const bool selection = hasDiagram && !diagram->renderer()->selection().selectedVertices().empty();
  const int type = driveRecord != nullptr ? driveRecord->driveType : 0;
  // With a diagram the scan must be idle and something selected; without one, idleness alone is
  // enough.
  const bool selectionRule = idle && (!hasDiagram || selection);
  switch (event.GetId()) {
    case 6028:
      // Unselecting does not depend on the scan; without a diagram the item keeps its state.
      if (hasDiagram) event.Enable(selection);
      break;
    // Pause is the reverse of Continue, which rule A enables while the scan is idle.
    case 6055: event.Enable(!idle); break;
    // Recycling needs drive type 3 or 6, while deleting excludes only type 5. On a drive of type 2
    // a selection can thus be deleted but not recycled; without a record the type is 0, with the
    // same result.
    case 8004: event.Enable((type == 3 || type == 6) && selectionRule); break;
    case 8005: event.Enable(type != 5 && selectionRule); break;
    case 6052:
    case 8003: event.Enable(selectionRule); break;
    case 8006: event.Enable(idle && hasDiagram && !diagram->hiddenFolders().empty()); break;
    default: break;  // Empty Recycle Bin keeps its state
  }
}

void DiskPanel::emptyRecycleBin(wxCommandEvent&) {
  if (driveRecord == nullptr) return;
  SHQUERYRBINFO info{};
  // The structure's size must be filled in before the query, which relies on it.
  info.cbSize = sizeof(info);
  const HRESULT query = SHQueryRecycleBinW(driveRecord->root.c_str(), &info);
  if (query != S_OK) {
    // A trash that cannot be read is not an empty one.
    showMessageBox(wxString::Format("The Recycle Bin on disk %s cannot be read (error 0x%08X)", driveRecord->root,
                                    static_cast<unsigned>(query)),
                   "Error", wxOK | wxICON_ERROR, nullptr);
    return;
  }
  if (info.i64NumItems <= 0) {
    showMessageBox("Recycle Bin is empty. There is nothing to delete.\n\nThere are no items in Recycle Bin on disk " +
                       driveRecord->root,
                   "Information", wxOK | wxCENTRE, nullptr);
    return;
  }
  // Any result but S_OK leaves the page as it is; the drive page is refreshed only after the bin
  // was emptied.
  if (SHEmptyRecycleBinW(this, driveRecord->root.c_str(), 0) != S_OK) return;
  refreshCanvas();
  application->refreshDrivePage();
}

void DiskPanel::updateHiddenMenu() {
  // The list is copied because Destroy takes each item out of the menu's own list, which must not
  // change under the loop. Afterwards the menu is empty, so appendHiddenMenuItems() starts again
  // at index 0.
  const wxMenuItemList items = hiddenMenu->GetMenuItems();
  for (wxMenuItem* item : items) hiddenMenu->Destroy(item);
  hiddenMenu->UpdateUI();
  appendHiddenMenuItems();
}

void DiskPanel::appendHiddenMenuItems() {
  auto lock = lockDiagram();
  const std::vector<qk::Vertex*>& hidden = diagram->hiddenFolders();
  // The id range holds 8506 - 8007 + 1 = 500 items, so with 620 hidden folders the first 500 are
  // listed.
  const std::size_t limit = std::min<std::size_t>(hidden.size(), lastHiddenId - firstHiddenId + 1);
  const auto& index = globalData->schema().propertyIndex;
  // The item count serves as the first index not yet listed: with 3 items and 5 hidden folders,
  // indexes 3 and 4 are added with the ids 8010 and 8011. This holds only while the listed folders
  // keep their places; after a removal the menu must be rebuilt through updateHiddenMenu().
  for (std::size_t i = hiddenMenu->GetMenuItemCount(); i < limit; ++i) {
    qk::Vertex* folder = hidden[i];
    auto& fullPath = folder->ownProperties()->at<filesy::FullPath>(index[PropertySchema::vertexFullPath]);
    std::wstring name = folder->ownProperties()->at<qk::Name>(index[PropertySchema::vertexName]).get();
    std::wstring path = fullPath.get();
    // The path is worked out only when the folder has none yet, then stored in its property, so
    // later rebuilds of the menu find it there.
    if (path.empty()) {
      std::vector<qk::Vertex*> vertices;
      std::vector<qk::Edge*> edges;
      getFullPath(folder, driveRecord->rootVertex, driveRecord->graph, name, path, vertices, edges);
      fullPath.set(path);
    }
    // "&" in a folder's name is shown, not taken for a mnemonic.
    wxString label(name);
    label.Replace("&", "&&");
    // The id carries the list index that unhideFolder() takes back out of it. The full path
    // becomes the item's help text, which tells apart folders of the same name.
    hiddenMenu->Append(firstHiddenId + static_cast<int>(i), label, wxString(path));
  }
  mainToolBar->Refresh();
  // Update repaints the tool bar at once instead of at the next paint event.
  mainToolBar->Update();
}
