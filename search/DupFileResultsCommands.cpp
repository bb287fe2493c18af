// The duplicate tab's commands on files: recycle and delete, open, open with, and open the
// containing folder.
#include <memory>

#include <wx/evtloop.h>
#include <wx/gauge.h>

#include "diagram/DeletionProgressDialog.h"
#include "diagram/DiagramHost.h"
#include "diagram/FileOrFolderPtr.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/GuiHelpers.h"
#include "framework/MainFrame.h"
#include "framework/MessageBox.h"
#include "panes/ContentListCtrl.h"
#include "panes/FolderDeletion.h"
#include "panes/ListServices.h"
#include "search/DupFileResultsPanel.h"

namespace {

// From this many files on a progress dialog shows how far the deletion has come.
constexpr std::size_t progressFrom = 31;

}  // namespace

// Null when the list services have no host; callers that need a window must check.
wxWindow* DupFileResultsPanel::mainWindow() const {
  DiagramHost* host = listServices().host;
  return host != nullptr ? static_cast<wxWindow*>(host->mainFrame()) : nullptr;
}

void DupFileResultsPanel::recycleSelected(wxCommandEvent&) { removeSelected(true); }

void DupFileResultsPanel::deleteSelected(wxCommandEvent&) { removeSelected(false); }

// Delete alone recycles and Shift+Delete deletes for good. Ctrl or Alt without Shift, like any
// other key, is passed on with Skip; a handled key is not.
void DupFileResultsPanel::onListKeyUp(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_DELETE || (!event.ShiftDown() && (event.ControlDown() || event.AltDown()))) {
    event.Skip();
    return;
  }
  // Deletion changes the rows and the disk graph, so the key is refused with a message while the
  // list may not be modified.
  if (!list->canModify()) {
    showMessageBox("Cannot delete while the scan is running\n\n", "Kestrix", wxOK | wxICON_INFORMATION | wxCENTRE,
                   list);
    return;
  }
  removeSelected(!event.ShiftDown());
}

// Removes the selected files one after another and drops just the rows whose file really went. The
// row numbers are collected once at the start and must stay valid through the loop.
void DupFileResultsPanel::removeSelected(bool recycle) {
  const std::vector<long> rows = selectedFileRows();
  const bool many = rows.size() >= 2;
  // Only two or more files are confirmed here as a whole; many is passed down to the shell call,
  // which thus learns whether the question was already put.
  if (rows.empty() || driveRecord == nullptr || (many && confirmDeleteItems(rows.size(), recycle, this) != wxYES)) {
    SetFocus();
    return;
  }
  DeletionProgressDialog* progress = nullptr;
  if (rows.size() >= progressFrom) {
    progress = new DeletionProgressDialog(mainWindow());
    progress->Centre();
    progress->Show();
    progress->gauge->SetRange(static_cast<int>(rows.size()));
    // The loop below does not return to the event loop, so the dialog gets its chance to paint
    // now. Only user interface events are handled.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
  }
  std::vector<long> gone;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Shows the files finished so far: 0 before the first, one less than the range before the
    // last.
    if (progress != nullptr) progress->gauge->SetValue(static_cast<int>(i));
    if (removeFile(rows[i], recycle, many)) gone.push_back(rows[i]);
  }
  listServices().startUpdateScan(*driveRecord);
  // Rows go in one step after the loop. Dropping row 2 at once would turn row 5 into row 4, and
  // the next removal would hit the wrong file.
  list->removeRows(gone);
  if (progress != nullptr) progress->Destroy();
  SetFocus();
}

// Returns whether the file is gone, and so whether its row may go. A failed or declined deletion
// returns before anything is marked or registered.
bool DupFileResultsPanel::removeFile(long row, bool recycle, bool many) {
  const std::wstring path = filePath(row);
  qk::Vertex* folder = nullptr;
  {
    // The row holds no vertex, so the folder is searched by its location text. The lock covers
    // just the search and is not held during the shell call, which can take long.
    auto lock = diagramLock(driveRecord);
    folder = findVertexByPath(list->rowText(row, locationColumn).ToStdWstring(), driveRecord->graph,
                              driveRecord->rootVertex);
  }
  if (!shellDeleteItem(path, recycle, many)) return false;
  // A folder that left the disk graph meanwhile is neither marked nor registered.
  if (folder == nullptr || driveRecord->store == nullptr) return true;
  {
    auto lock = diagramLock(driveRecord);
    clearUpToDate(*driveRecord->store, driveRecord, folder);
  }
  driveRecord->store->ownChanges().addIgnoreOnce(path, true);
  return true;
}

void DupFileResultsPanel::openSelected(wxCommandEvent&) {
  for (long row : list->selectedRows()) {
    const std::wstring path = filePath(row);
    // A file may have vanished since the search, so each one is checked on disk first; a missing
    // one is skipped without a message and the rest still open.
    if (!itemExists(path) || list->rowData(row) == nullptr) continue;
    if (wxWindow* main = mainWindow()) listServices().openFile(main, path);
  }
}

void DupFileResultsPanel::openWithSelected(wxCommandEvent&) {
  for (long row : list->selectedRows()) {
    const std::wstring path = filePath(row);
    if (!itemExists(path) || list->rowData(row) == nullptr) continue;
    listServices().openWith(mainWindow(), path);
  }
}

// Starts one window per selected row, from the location column alone: two files of one folder
// start it twice. A failure is reported for its row and the loop goes on.
void DupFileResultsPanel::exploreSelected(wxCommandEvent&) {
  for (long row : list->selectedRows()) {
    if (list->rowData(row) == nullptr) continue;
    std::wstring error;
    if (!listServices().startExplorer(list->rowText(row, locationColumn).ToStdWstring(), error))
      showMessageBox(error, "Error", wxOK, this);
  }
}
