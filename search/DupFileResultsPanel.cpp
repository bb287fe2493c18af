/*
 * Shows the groups of a duplicate search as a list in a tab. fill turns each file into a row of
 * five texts plus a find record, with the background changing from group to group. From then on
 * the rows are the only state: the commands and the CSV export read names and folders back from
 * the row texts, not from the groups. The event table routes the menu commands here, while the key
 * handler is bound to the list itself. Commands that need the disk graph do nothing without a
 * drive record.
 */
#include "search/DupFileResultsPanel.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "diagram/FileOrFolderPtr.h"
#include "disk/DriveRecord.h"
#include "panes/ContentListCtrl.h"
#include "panes/ListRows.h"
#include "panes/ListServices.h"
#include "search/ResultsCsv.h"
#include "search/ResultsToolBar.h"

namespace {

struct ColumnSpec {
  const char* title;
  int width;
};
// The order must agree with the column indices used in fill and with the titles in csvHeader,
// since texts are matched to columns by position alone.
constexpr ColumnSpec columns[] = {{"Name", 110}, {"Size", 70}, {"#", 40}, {"Location", 450}, {"Checksum", 210}};

// The find record a row keeps of a file.
WIN32_FIND_DATAW findRecord(const KeptFile& file) {
  // Zeroed first, so the copied name ends in a null without one being written.
  WIN32_FIND_DATAW record{};
  record.dwFileAttributes = file.attributes;
  record.ftLastWriteTime = file.lastWrite;
  // A find record holds the size in two halves: 5368709120 bytes become high 1 and low 1073741824.
  record.nFileSizeHigh = static_cast<DWORD>(file.size >> 32);
  record.nFileSizeLow = static_cast<DWORD>(file.size);
  // A name longer than the record holds (no name on disk is) is cut, never overrun.
  const std::size_t length = std::min<std::size_t>(file.name.size(), MAX_PATH - 1);
  std::copy_n(file.name.data(), length, record.cFileName);
  return record;
}

}  // namespace

wxBEGIN_EVENT_TABLE(DupFileResultsPanel, wxPanel)
  EVT_LIST_COL_CLICK(wxID_ANY, DupFileResultsPanel::onColumnClick)
  EVT_MENU(saveResultsId, DupFileResultsPanel::saveCsv)
  EVT_MENU(ContentListCtrl::selectInDiagramCommand, DupFileResultsPanel::showInDiagram)
  EVT_MENU(ContentListCtrl::recycleCommand, DupFileResultsPanel::recycleSelected)
  EVT_MENU(ContentListCtrl::deleteCommand, DupFileResultsPanel::deleteSelected)
  EVT_MENU(ContentListCtrl::openCommand, DupFileResultsPanel::openSelected)
  EVT_MENU(ContentListCtrl::openWithCommand, DupFileResultsPanel::openWithSelected)
  EVT_MENU(ContentListCtrl::openContainingFolderCommand, DupFileResultsPanel::exploreSelected)
wxEND_EVENT_TABLE()

DupFileResultsPanel::DupFileResultsPanel(DriveRecord* driveRecord, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      driveRecord(driveRecord),
      sortDirections(columnCount, 1) {
  Freeze();
  list = new ContentListCtrl(this);
  list->SetTextColour(listTextColour);
  list->SetBackgroundColour(*wxWHITE);
  for (const ColumnSpec& column : columns) list->AppendColumn(column.title, wxLIST_FORMAT_LEFT, column.width);
  // Without a drive record the list still shows its rows, but has no graph to find them in.
  if (driveRecord != nullptr) {
    list->diskGraph = driveRecord->graph;
    list->rootVertex = driveRecord->rootVertex;
  }
  // Key events do not travel up to the parent window as menu commands do, so an entry in the
  // panel's event table would not see the list's keys.
  list->Bind(wxEVT_KEY_UP, &DupFileResultsPanel::onListKeyUp, this);
  toolBar = createResultsToolBar(this, description);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(toolBar, 0, wxEXPAND | wxALL, 1);
  box->Add(list, 1, wxEXPAND);
  SetSizer(box);
  Thaw();
}

// Appends one row per entry, group after group, between Freeze and Thaw so that a long result is
// not repainted row by row. Rows from an earlier call are not cleared.
void DupFileResultsPanel::fill(const std::wstring& title, const std::vector<DupFileGroup>& groups) {
  Freeze();
  description->SetLabel(title);
  // The label's width has changed with its text, so the toolbar is laid out again.
  toolBar->Realize();
  wxItemAttr looks[2];
  for (int i = 0; i < 2; ++i) {
    looks[i].SetTextColour(rowTextColour);
    looks[i].SetBackgroundColour(i == 0 ? firstBackground : secondBackground);
  }
  for (std::size_t group = 0; group < groups.size(); ++group) {
    const DupFileGroup& files = groups[group];
    for (std::size_t i = 0; i < files.entries.size(); ++i) {
      const DupFileEntry& entry = files.entries[i];
      std::vector<wxString> texts(columnCount);
      texts[nameColumn] = files.name;
      texts[sizeColumn] = std::to_wstring(files.size);
      // Counts within the group, so a 1 marks where the next group begins while the list is
      // unsorted.
      texts[numberColumn] = std::to_wstring(i + 1);
      texts[locationColumn] = *entry.folderPath;
      // Empty when the run computed no checksums.
      texts[checksumColumn] = wxString::FromUTF8(entry.checksum);
      const WIN32_FIND_DATAW record = findRecord(entry.file);
      // Groups 0, 2, 4 take the first look and 1, 3, 5 the second. The look belongs to the row, so
      // after sorting the colours no longer mark neighbours.
      list->appendRow(new FileOrFolderPtr(&record), std::move(texts), looks[group % 2]);
    }
  }
  Thaw();
}

void DupFileResultsPanel::onColumnClick(wxListEvent& event) {
  const int column = event.GetColumn();
  // A click beside the last column header can report -1, which must not index sortDirections.
  if (column < 0 || column >= columnCount) return;
  if (column == sortColumn) {
    // The sign of the key carries the direction, which is why columns count from 1 there: a 0
    // could not be negated. Location, index 3, sorts by 4, and by -4 after another click.
    sortDirections[column] = -sortDirections[column];
  } else {
    // A newly chosen column sorts in the direction it had last; switching columns reverses
    // nothing.
    sortColumn = column;
  }
  // The result lists' keys: 1 name, 2 and 3 sizes, 4 folder paths (files compare equal).
  list->sortRowsBy(compareResultItems, (column + 1) * sortDirections[column]);
}

// Keeps folders away from deletion. A row without data counts as a file here, whereas csvRows
// leaves it out.
std::vector<long> DupFileResultsPanel::selectedFileRows() const {
  std::vector<long> rows;
  for (long row : list->selectedRows()) {
    const FileOrFolderPtr* data = list->rowData(row);
    if (data == nullptr || !data->isFolder) rows.push_back(row);
  }
  return rows;
}

std::wstring DupFileResultsPanel::filePath(long row) const {
  std::wstring path = list->rowText(row, locationColumn).ToStdWstring();
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + list->rowText(row, nameColumn).ToStdWstring();
}

void DupFileResultsPanel::showInDiagram(wxCommandEvent&) {
  const std::vector<long> rows = list->selectedRows();
  if (rows.empty() || driveRecord == nullptr) return;
  std::vector<long> removed;
  // The call hands back in removed the rows that should leave the list; they are dropped
  // afterwards, so the numbers in rows hold during the call.
  listServices().selectInDiskDiagram(rows, driveRecord->graph, driveRecord->rootVertex, nullptr, list, true, removed);
  list->removeRows(removed);
}

const std::vector<std::wstring>& DupFileResultsPanel::csvHeader() {
  static const std::vector<std::wstring> header{L"Name", L"Size", L"#", L"Location", L"Checksum"};
  return header;
}

// Walks the list from top to bottom, so the export follows the current sort order and lacks rows
// already removed. Fields are taken in column order, to match csvHeader.
std::vector<std::vector<std::wstring>> DupFileResultsPanel::csvRows() const {
  std::vector<std::vector<std::wstring>> records;
  for (long row = 0; row < list->GetItemCount(); ++row) {
    const FileOrFolderPtr* data = list->rowData(row);
    if (data == nullptr || data->isFolder) continue;
    std::vector<std::wstring> fields;
    for (int column = 0; column < columnCount; ++column) fields.push_back(list->rowText(row, column).ToStdWstring());
    records.push_back(std::move(fields));
  }
  return records;
}

void DupFileResultsPanel::saveCsv(wxCommandEvent&) {
  if (list != nullptr) saveCsvAs(this, csvHeader(), csvRows());
}
