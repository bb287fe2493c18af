// The main window's commands on the current disk page, its log commands and its update-UI.
#include "app/KestrixMainFrame.h"

#include "app/PaneBuilders.h"
#include "app/PaneLinks.h"
#include "disk/DriveRecord.h"
#include "framework/LogPosting.h"
#include "framework/OutputWindow.h"
#include "graphview/GraphView.h"

// Commands look up the disk page they act on at the moment they run, then hand the work to that
// page or its diagram. The lookups build on one another: selectedPage() may return null,
// currentPage() also wants a diagram, and usablePage() also wants the disk pane to be shown. A
// command that finds no suitable page does nothing. Update-UI works from the same lookup:
// updateUiState() gathers page, scan and pane state, and updateUiRule() turns it into the enable
// and check changes for one id.
DiskPageLink* KestrixMainFrame::selectedPage() {
  return diskPane != nullptr ? diskPane->page(diskPane->selection()) : nullptr;
}

// A page without a diagram has nothing the commands could act on.
DiskPageLink* KestrixMainFrame::currentPage() {
  DiskPageLink* page = selectedPage();
  return page != nullptr && page->diagram() != nullptr ? page : nullptr;
}

DiskPageLink* KestrixMainFrame::usablePage() {
  return isShownPane(diskWindow) ? currentPage() : nullptr;
}

DiagramLink* KestrixMainFrame::usableDiagram() {
  DiskPageLink* page = usablePage();
  // Null here means that there is no usable page; a page that came through currentPage() has a
  // diagram.
  return page != nullptr ? page->diagram() : nullptr;
}

void KestrixMainFrame::onSelectAll(wxCommandEvent&) {
  if (DiskPageLink* page = usablePage()) page->selectAll();
}

void KestrixMainFrame::onUnselectAll(wxCommandEvent&) {
  DiagramLink* diagram = usableDiagram();
  if (diagram == nullptr) return;
  qk::GraphView& view = diagram->view();
  view.selection().deselectAllVertices();
  view.selection().deselectAllEdges();
  view.update();
  // Also with nothing selected: the panes then show the drive's root again.
  diagram->selectionChanged();
  diagram->refresh(true);
}

void KestrixMainFrame::onInvertSelection(wxCommandEvent&) {
  if (DiskPageLink* page = usablePage()) page->invertSelection();
}

void KestrixMainFrame::onFindAndSelect(wxCommandEvent& event) {
  if (DiskPageLink* page = usablePage()) page->findAndSelect(event);
}

void KestrixMainFrame::onFindDupFiles(wxCommandEvent& event) {
  if (DiskPageLink* page = usablePage()) page->findDuplicateFiles(event);
}

void KestrixMainFrame::onHideSelected(wxCommandEvent&) {
  if (DiagramLink* diagram = usableDiagram()) diagram->hideSelected();
}

void KestrixMainFrame::onUnhide(wxCommandEvent&) {
  DiagramLink* diagram = usableDiagram();
  // runUnhideDialog is a callable that may be empty, so it is tested before the call; without it
  // the command does nothing.
  if (diagram != nullptr && paneBuilders().runUnhideDialog) paneBuilders().runUnhideDialog(this, diagram);
}

void KestrixMainFrame::onRecycleSelected(wxCommandEvent&) {
  // The flag is what separates this command from onDeleteSelected(): true for the Recycle Bin,
  // false for the permanent delete.
  if (DiagramLink* diagram = usableDiagram()) diagram->removeSelected(true);
}

void KestrixMainFrame::onDeleteSelected(wxCommandEvent&) {
  if (DiagramLink* diagram = usableDiagram()) diagram->removeSelected(false);
}

void KestrixMainFrame::onEmptyRecycleBin(wxCommandEvent&) {
  if (DiskPageLink* page = usablePage()) page->emptyRecycleBin();
}

void KestrixMainFrame::onLayoutCommand(wxCommandEvent& event) {
  DiskPageLink* page = usablePage();
  // Stricter than the selection commands: the disk pane must be the active pane as well as shown.
  if (page == nullptr || getActivePane() != diskWindow) return;
  switch (event.GetId()) {
    // The ids are those that createDiagramMenu() gives its items, so a changed id has to change in
    // both places.
    case 6019: page->hierarchicalLayout(); break;
    case 6020: page->radialLayout(); break;
    case 6021: page->forceDirectedLayout(); break;
    case 6022: page->rotateAnticlockwise(); break;
    case 6023: page->rotateClockwise(); break;
    case 6024: page->flipVertically(); break;
    case 6025: page->flipHorizontally(); break;
    default: break;
  }
}

// Scan, pause and the rescans act on the selected page also while the disk pane is hidden.
void KestrixMainFrame::onScan(wxCommandEvent&) {
  if (DiskPageLink* page = currentPage()) page->startUpdateScan();
}

void KestrixMainFrame::onPause(wxCommandEvent&) {
  DiskPageLink* page = currentPage();
  DriveRecord* record = page != nullptr ? page->driveRecord() : nullptr;
  // This sets the scan's pause flag and returns at once; unlike stopUpdateScans(), it does not
  // wait for the scan to become idle.
  if (record != nullptr) record->updateScan.pause.exchange(1);
}

void KestrixMainFrame::onRescanDisk(wxCommandEvent&) {
  if (DiskPageLink* page = currentPage()) page->rescanDisk();
}

void KestrixMainFrame::onRescanSelected(wxCommandEvent& event) {
  if (DiskPageLink* page = currentPage()) page->rescanSelected(event);
}

void KestrixMainFrame::onClearLog(wxCommandEvent&) {
  // QueueEvent() takes ownership of the event, so it is not deleted here, and the output window
  // gets it later from the event loop.
  if (outputWindow != nullptr) static_cast<wxEvtHandler*>(outputWindow)->QueueEvent(new wxCommandEvent(EVT_LOG_CLEAR));
}

void KestrixMainFrame::onCopySelectedLog(wxCommandEvent& event) {
  if (outputWindow != nullptr) outputWindow->onCopySelection(event);
}

void KestrixMainFrame::onCopyAllLog(wxCommandEvent& event) {
  if (outputWindow != nullptr) outputWindow->onCopyAll(event);
}

UpdateUiState KestrixMainFrame::updateUiState() {
  UpdateUiState state;
  DiskPageLink* page = usablePage();
  DiagramLink* diagram = page != nullptr ? page->diagram() : nullptr;
  DriveRecord* record = page != nullptr ? page->driveRecord() : nullptr;
  // Without both a diagram and a drive record, the scan, selection and drive fields keep the
  // defaults of UpdateUiState.
  state.diskPageUsable = diagram != nullptr && record != nullptr;
  if (state.diskPageUsable) {
    const DriveGraphUpdateScan& scan = record->updateScan;
    // A disabled scan is reported as running even when it is idle, so neverRun and idle are told
    // apart just for an enabled scan at rest.
    if (!scan.isIdle() || scan.disabled.load() != 0) {
      state.scan = UpdateUiState::Scan::running;
    } else {
      state.scan = scan.neverRun.load() ? UpdateUiState::Scan::neverRun : UpdateUiState::Scan::idle;
    }
    state.selectionEmpty = diagram->view().selection().selectedVertices().empty();
    state.hiddenEmpty = !diagram->hasHiddenFolders();
    state.driveType = record->driveType;
  }
  state.outputShown = isShownPane(resultsPane);
  state.contentsShown = isShownPane(contentsWindow);
  state.propertiesShown = isShownPane(propertiesWindow);
  wxWindow* const bars[] = {viewToolBar, printToolBar, settingsToolBar, helpToolBar};
  // The loop is bounded by toolBarShown, so bars needs an entry for each of its slots, in the same
  // order as in onToggleToolBar().
  for (size_t i = 0; i < state.toolBarShown.size(); ++i) state.toolBarShown[i] = isShownPane(bars[i]);
  state.menuBarAttached = GetMenuBar() != nullptr;
  return state;
}

void KestrixMainFrame::onUpdateUI(wxUpdateUIEvent& event) {
  const UpdateUiRule rule = updateUiRule(event.GetId(), updateUiState());
  // A rule has three outcomes: on, off and unchanged. With unchanged the event is not touched, so
  // the item keeps the state it has.
  if (rule.enable != UpdateUiRule::Change::unchanged) event.Enable(rule.enable == UpdateUiRule::Change::on);
  if (rule.check != UpdateUiRule::Change::unchanged) event.Check(rule.check == UpdateUiRule::Change::on);
}
