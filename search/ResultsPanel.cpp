/*
 * Shows the folders a search found and runs commands on them. fill walks the visitor once and
 * gives each row two texts and a FileOrFolderPtr, which ties the row to its vertex for the later
 * commands. Saving and opening take the path from the row's text, while deletion goes through the
 * vertices and the panel's own driveRecord. Sorting keeps its state in sortColumn and
 * sortDirections, which sortResultRows changes by reference.
 */
#include "search/ResultsPanel.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "diagram/DiagramHost.h"
#include "diagram/FileOrFolderPtr.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/MainFrame.h"
#include "framework/MessageBox.h"
#include "graph/Vertex.h"
#include "graph/VertexSearchVisitor.h"
#include "panes/ContentListCtrl.h"
#include "panes/FolderDeletion.h"
#include "panes/ListRows.h"
#include "panes/ListServices.h"
#include "search/FullPathCache.h"
#include "search/ResultsCsv.h"
#include "search/ResultsToolBar.h"

namespace {

constexpr int folderColumn = 0;
constexpr int pathColumn = 1;

wxWindow* mainWindow() {
  DiagramHost* host = listServices().host;
  return host != nullptr ? host->mainFrame() : nullptr;
}

}  // namespace

wxBEGIN_EVENT_TABLE(ResultsPanel, wxPanel)
  EVT_LIST_COL_CLICK(wxID_ANY, ResultsPanel::onColumnClick)
  EVT_TOOL(saveResultsId, ResultsPanel::saveCsv)
  EVT_MENU(ContentListCtrl::selectInDiagramCommand, ResultsPanel::showInDiagram)
  EVT_MENU(ContentListCtrl::recycleCommand, ResultsPanel::recycleSelected)
  EVT_MENU(ContentListCtrl::deleteCommand, ResultsPanel::deleteSelected)
  EVT_MENU(ContentListCtrl::openCommand, ResultsPanel::openSelected)
wxEND_EVENT_TABLE()

ResultsPanel::ResultsPanel(DriveRecord* driveRecord, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      driveRecord(driveRecord) {
  Freeze();
  list = new ContentListCtrl(this);
  // One direction per column, both starting at 1; the size of this vector also decides which
  // columns sortResultRows accepts, so it must grow with the columns.
  sortDirections.assign(2, 1);
  list->SetTextColour(listTextColour);
  list->SetBackgroundColour(*wxWHITE);
  list->AppendColumn("Folder", wxLIST_FORMAT_LEFT, 110);
  list->AppendColumn("Full Path", wxLIST_FORMAT_LEFT, 500);
  if (driveRecord != nullptr) {
    list->diskGraph = driveRecord->graph;
    list->rootVertex = driveRecord->rootVertex;
  }
  toolBar = createResultsToolBar(this, description);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(toolBar, 0, wxEXPAND | wxALL, 1);
  column->Add(list, 1, wxEXPAND);
  SetSizer(column);
  Thaw();
}

void ResultsPanel::fill(const wxString& title, qk::VertexSearchVisitor* visitor, DriveRecord* record) {
  Freeze();
  if (visitor != nullptr) {
    description->SetLabelText(title);
    // Lays the bar out again now that the description has a new text.
    toolBar->Realize();
    const std::uint64_t fullPath = record != nullptr && record->store != nullptr
                                       ? record->store->schema().propertyIndex[PropertySchema::vertexFullPath]
                                       : 0;
    std::vector<ContentListRow> rows;
    wxItemAttr look;
    look.SetTextColour(rowTextColour);
    for (qk::Vertex* folder = visitor->first(); folder != nullptr; folder = visitor->next()) {
      ContentListRow row;
      // readFullPath only reads the cached value and computes nothing, so a folder whose path was
      // not stored yet gets an empty path cell, and openSelected then skips that row.
      row.texts = {wxString(folderName(folder)), readFullPath(folder, fullPath)};
      row.look = look;
      row.data = std::make_unique<FileOrFolderPtr>(folder, record != nullptr ? record->graph : nullptr,
                                                   record != nullptr ? record->rootVertex : nullptr);
      rows.push_back(std::move(row));
    }
    // Results A, B, C become rows C, B, A, inserted above existing rows in a single call.
    std::reverse(rows.begin(), rows.end());  // each result goes on top of the ones before
    list->insertRows(0, std::move(rows));
  }
  Thaw();
}

// The key carries both column and direction; the + 1 lets column 0 have a sign too. Starting
// fresh, a click on column 1 gives key 2 and a second click gives -2. A click on column 0 then
// gives 1, and going back to column 1 gives -2 again, because each column remembers its direction.
void sortResultRows(ContentListCtrl& list, int column, int& sortColumn, std::vector<int>& sortDirections) {
  // A click beside the headers can report column -1, which changes nothing.
  if (column < 0 || static_cast<std::size_t>(column) >= sortDirections.size()) return;
  if (column == sortColumn) {
    sortDirections[static_cast<std::size_t>(column)] = -sortDirections[static_cast<std::size_t>(column)];
  } else {
    sortColumn = column;
  }
  list.sortRowsBy(compareResultItems, (column + 1) * sortDirections[static_cast<std::size_t>(column)]);
}

void ResultsPanel::onColumnClick(wxListEvent& event) {
  sortResultRows(*list, event.GetColumn(), sortColumn, sortDirections);
}

std::vector<std::vector<std::wstring>> ResultsPanel::csvRows() const {
  std::vector<std::vector<std::wstring>> rows;
  for (long row = 0; row < list->GetItemCount(); ++row) {
    const FileOrFolderPtr* data = list->rowData(row);
    // Rows without data are skipped as well, so the file may hold fewer lines than the list shows.
    if (data == nullptr || !data->isFolder) continue;
    rows.push_back({list->rowText(row, folderColumn).ToStdWstring(),
                    list->rowText(row, pathColumn).ToStdWstring(), std::to_wstring(data->vertex()->id())});
  }
  return rows;
}

void ResultsPanel::saveCsv(wxCommandEvent&) {
  // The header names must stay in the order in which csvRows pushes its fields.
  if (list != nullptr) saveCsvAs(this, {L"Folder", L"FullPath", L"VertexID"}, csvRows());
}

void ResultsPanel::showInDiagram(wxCommandEvent&) { list->selectInDiagram(); }

void ResultsPanel::recycleSelected(wxCommandEvent&) { removeSelected(true); }

void ResultsPanel::deleteSelected(wxCommandEvent&) { removeSelected(false); }

void ResultsPanel::removeSelected(bool recycle) {
  const std::vector<long> rows = list->selectedRows();
  std::vector<qk::Vertex*> folders;
  for (long row : rows) {
    // A row without data still adds a null, so that folders[i], rows[i] and later gone[i] keep
    // speaking of the same row.
    const FileOrFolderPtr* data = list->rowData(row);
    folders.push_back(data != nullptr ? data->vertex() : nullptr);
  }
  if (driveRecord != nullptr && !rows.empty()) {
    const std::vector<bool> gone =
        deleteListedFolders(folders, driveRecord->graph, driveRecord->rootVertex, recycle, this, true);
    // With rows 2, 5, 7 and gone true, false, true, rows 2 and 7 are removed. They are collected
    // first and passed on together, since removing them one at a time here would shift the numbers
    // still to come.
    std::vector<long> goneRows;
    for (std::size_t i = 0; i < rows.size() && i < gone.size(); ++i)
      if (gone[i]) goneRows.push_back(rows[i]);
    list->removeRows(goneRows);
  }
  SetFocus();
}

void ResultsPanel::openSelected(wxCommandEvent&) {
  for (long row : list->selectedRows()) {
    const std::wstring path = list->rowText(row, pathColumn).ToStdWstring();
    const FileOrFolderPtr* data = list->rowData(row);
    // One unusable row is passed over without a message, and the remaining selected rows are still
    // opened.
    if (path.empty() || data == nullptr || !itemExists(path)) continue;
    if (!data->isFolder) {
      // A file needs the main window as owner; without one, nothing is opened.
      if (wxWindow* owner = mainWindow()) listServices().openFile(owner, path);
      continue;
    }
    std::wstring error;
    if (!listServices().startExplorer(path, error)) showMessageBox(error, "Error", wxOK, this);
  }
}
