/*
 * Shows files and folders in a virtual report list whose rows live in rows_, each owning its data,
 * texts and look. The control keeps only a row count and per-index selection, so code that changes
 * rows_ must also update the count, and code that moves rows must carry the selection along. Keys,
 * double clicks and the context menu act on the selected rows, either through the list services or
 * by deleting folders, and rows that are gone are then removed. Several of these actions depend on
 * the number of columns.
 */
#include "panes/ContentListCtrl.h"

#include <algorithm>
#include <memory>

#include <wx/menu.h>

#include "diagram/DiagramHost.h"
#include "diagram/FileOrFolderPtr.h"
#include "disk/DriveRecord.h"
#include "framework/MainFrame.h"
#include "framework/MenuItems.h"
#include "framework/MessageBox.h"
#include "panes/FolderDeletion.h"
#include "panes/ListServices.h"

namespace {

// wxLC_VIRTUAL makes the control ask OnGetItemText and OnGetItemAttr for what it draws, so it
// holds no copy of the texts.
constexpr long listStyle = wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES;

// Null while no host is set; the cast gives both branches of the conditional one type.
wxWindow* mainWindow() {
  DiagramHost* host = listServices().host;
  return host != nullptr ? static_cast<wxWindow*>(host->mainFrame()) : nullptr;
}

bool isEnter(int key) { return key == WXK_RETURN || key == WXK_NUMPAD_ENTER; }

}  // namespace

wxBEGIN_EVENT_TABLE(ContentListCtrl, wxListCtrl)
  EVT_KEY_UP(ContentListCtrl::onKeyUp)
  EVT_LEFT_DCLICK(ContentListCtrl::onDoubleClick)
  EVT_CONTEXT_MENU(ContentListCtrl::onContextMenu)
  EVT_UPDATE_UI(ContentListCtrl::selectInDiagramCommand, ContentListCtrl::onUpdateUI)
  EVT_UPDATE_UI(ContentListCtrl::recycleCommand, ContentListCtrl::onUpdateUI)
  EVT_UPDATE_UI(ContentListCtrl::deleteCommand, ContentListCtrl::onUpdateUI)
  EVT_UPDATE_UI(ContentListCtrl::openCommand, ContentListCtrl::onUpdateUI)
  EVT_UPDATE_UI(ContentListCtrl::openWithCommand, ContentListCtrl::onUpdateUI)
wxEND_EVENT_TABLE()

ContentListCtrl::ContentListCtrl(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, listStyle, wxDefaultValidator, "listCtrl") {
  Freeze();
  SetBackgroundColour(wxColour(255, 255, 255));
  Thaw();
}

ContentListCtrl::~ContentListCtrl() { deleteAllRows(); }

DriveRecord* ContentListCtrl::driveRecord() const {
  return diskGraph != nullptr ? listServices().findDriveRecord(diskGraph) : nullptr;
}

// Changes are allowed only while the update scan, the search and the duplicate search are all
// idle. A missing record, panel or diagram also counts as no.
bool ContentListCtrl::canModify() {
  DriveRecord* record = driveRecord();
  if (record == nullptr || record->diskPanel.load() == nullptr || listServices().diagramOf(record) == nullptr)
    return false;
  return record->updateScan.isIdle() && record->search->isIdle() && record->dupSearch->isIdle();
}

std::vector<long> ContentListCtrl::selectedRows() const {
  std::vector<long> rows;
  for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(row);
  return rows;
}

// Takes ownership of data and answers the new row's index. Existing rows keep their indexes, so
// the selection needs no repair here.
long ContentListCtrl::appendRow(FileOrFolderPtr* data, std::vector<wxString> texts, const wxItemAttr& look) {
  auto row = std::make_unique<ContentListRow>();
  row->data.reset(data);
  row->texts = std::move(texts);
  row->look = look;
  rows_.push_back(std::move(row));
  SetItemCount(static_cast<long>(rows_.size()));
  return static_cast<long>(rows_.size()) - 1;
}

void ContentListCtrl::insertRows(long position, std::vector<ContentListRow> rows) {
  if (rows.empty()) return;
  // Positions outside the list are pulled to its ends: with 4 rows, -1 becomes 0 and 9 becomes 4.
  const auto at = static_cast<std::size_t>(std::clamp<long>(position, 0, static_cast<long>(rows_.size())));
  keepingSelection([&] {
    std::vector<std::unique_ptr<ContentListRow>> added;
    added.reserve(rows.size());
    for (ContentListRow& row : rows) added.push_back(std::make_unique<ContentListRow>(std::move(row)));
    // Only the owning pointers move, so existing rows keep their addresses, by which
    // keepingSelection finds them again.
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
  });
}

FileOrFolderPtr* ContentListCtrl::rowData(long row) const {
  return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? rows_[static_cast<std::size_t>(row)]->data.get()
                                                                    : nullptr;
}

void ContentListCtrl::setRowData(long row, FileOrFolderPtr* data) {
  // Owned before the range check, so data is freed rather than leaked when the row does not exist.
  std::unique_ptr<FileOrFolderPtr> owned(data);
  if (row >= 0 && static_cast<std::size_t>(row) < rows_.size()) rows_[static_cast<std::size_t>(row)]->data = std::move(owned);
}

// The result refers into the row, or to a shared empty text for a bad index. Copy it before
// changing the row's texts or removing the row.
const wxString& ContentListCtrl::rowText(long row, int column) const {
  static const wxString none;
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || column < 0) return none;
  const std::vector<wxString>& texts = rows_[static_cast<std::size_t>(row)]->texts;
  return static_cast<std::size_t>(column) < texts.size() ? texts[static_cast<std::size_t>(column)] : none;
}

void ContentListCtrl::setRowText(long row, int column, const wxString& text) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || column < 0) return;
  std::vector<wxString>& texts = rows_[static_cast<std::size_t>(row)]->texts;
  // Texts grow on demand: setting column 3 of a row with one text makes four, with columns 1 and 2
  // empty.
  if (texts.size() <= static_cast<std::size_t>(column)) texts.resize(static_cast<std::size_t>(column) + 1);
  texts[static_cast<std::size_t>(column)] = text;
  RefreshItem(row);
}

void ContentListCtrl::setRowLook(long row, const wxItemAttr& look) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  rows_[static_cast<std::size_t>(row)]->look = look;
  RefreshItem(row);
}

wxString ContentListCtrl::OnGetItemText(long item, long column) const { return rowText(item, static_cast<int>(column)); }

wxItemAttr* ContentListCtrl::OnGetItemAttr(long item) const {
  if (item < 0 || static_cast<std::size_t>(item) >= rows_.size()) return nullptr;
  wxItemAttr& look = rows_[static_cast<std::size_t>(item)]->look;
  // Null lets the control use its own colours. Otherwise the pointer leads into the row, which
  // still owns the look.
  return look.IsDefault() ? nullptr : &look;
}

// -1 means no image.
int ContentListCtrl::OnGetItemColumnImage(long, long) const { return -1; }

// Runs change and then puts selection and focus back on the same rows, which it remembers by
// address because the control knows only indexes. With A, B, C and B selected, inserting one row
// at the front moves the mark from index 1 to 2. The change must move the row objects rather than
// rebuild them, as a row at a new address loses its mark.
void ContentListCtrl::keepingSelection(const std::function<void()>& change) {
  const std::vector<long> selected = selectedRows();
  const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  std::vector<const ContentListRow*> marked;
  for (long row : selected) marked.push_back(rows_[static_cast<std::size_t>(row)].get());
  const ContentListRow* focusedRow =
      focused >= 0 && static_cast<std::size_t>(focused) < rows_.size() ? rows_[static_cast<std::size_t>(focused)].get() : nullptr;
  change();
  // The count comes before the states, since a state can only be set on an index the control
  // knows.
  SetItemCount(static_cast<long>(rows_.size()));
  if (!marked.empty() || focusedRow != nullptr) {
    // Sorted by address for the binary search made below for every row.
    std::sort(marked.begin(), marked.end());
    // Index -1 addresses all rows; without this, the old indexes would stay selected beside the
    // new ones.
    if (!marked.empty()) SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    for (std::size_t row = 0; row < rows_.size(); ++row) {
      const ContentListRow* current = rows_[row].get();
      const long index = static_cast<long>(row);
      if (std::binary_search(marked.begin(), marked.end(), current))
        SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      if (current == focusedRow) SetItemState(index, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    }
  }
  Refresh();
}

// The sort is stable, so rows that compare equal keep their previous order, and sorting by a
// second key leaves the first as tie-breaker. compare receives null for a row stored without data.
void ContentListCtrl::sortRowsBy(int (*compare)(const FileOrFolderPtr*, const FileOrFolderPtr*, long), long key) {
  keepingSelection([&] {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [compare, key](const std::unique_ptr<ContentListRow>& first, const std::unique_ptr<ContentListRow>& second) {
                       return compare(first->data.get(), second->data.get(), key) < 0;
                     });
  });
}

void ContentListCtrl::removeRow(long row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  DeleteItem(row);  // the toolkit lets go of the row before its data goes
  rows_.erase(rows_.begin() + row);
}

// Removes from the highest index down, since each removal shifts the rows behind it. For {2, 5, 2}
// it drops the duplicate, then removes 5 and 2; starting with 2 would move row 5 to index 4.
void ContentListCtrl::removeRows(std::vector<long> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) removeRow(*row);
}

void ContentListCtrl::deleteAllRows() {
  DeleteAllItems();
  rows_.clear();
}

// ClearAll removes the columns too, so they must be added again before the list is refilled.
void ContentListCtrl::clearList() {
  deleteAllRows();
  ClearAll();
}

std::vector<qk::Vertex*> ContentListCtrl::rowFolders(const std::vector<long>& rows) const {
  std::vector<qk::Vertex*> folders;
  for (long row : rows) {
    FileOrFolderPtr* data = rowData(row);
    // A row without data still adds an entry, so that result i belongs to rows[i]; deleteSelected
    // relies on that match.
    folders.push_back(data != nullptr ? data->vertex() : nullptr);
  }
  return folders;
}

// The service fills removed with row indexes of the list as it stands, so the rows are taken out
// only after it returns.
void ContentListCtrl::selectRowsInDiagram(const std::vector<long>& rows) {
  if (rows.empty()) return;
  std::vector<long> removed;
  listServices().selectInDiskDiagram(rows, diskGraph, rootVertex, shownFolder, this, false, removed);
  removeRows(removed);
}

void ContentListCtrl::selectInDiagram() { selectRowsInDiagram(selectedRows()); }

// gone[i] answers for rows[i]. The indexes are gathered first and removed together, because
// removing inside the loop would make the remaining ones point at other rows.
void ContentListCtrl::deleteSelected(bool recycle) {
  const std::vector<long> rows = selectedRows();
  const std::vector<bool> gone = deleteListedFolders(rowFolders(rows), diskGraph, rootVertex, recycle, this, true);
  std::vector<long> goneRows;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (gone[i]) goneRows.push_back(rows[i]);
  removeRows(goneRows);
  SetFocus();
}

void ContentListCtrl::openFolderInExplorer(const std::wstring& path) {
  std::wstring error;
  if (!listServices().startExplorer(path, error)) showMessageBox(error, "Error", wxOK, this);
}

void ContentListCtrl::openSelected() {
  const int columns = GetColumnCount();
  if (columns == 2 || columns == 3) return;
  for (long row : selectedRows()) {
    std::wstring path;
    // Only the five-column layout yields a path, from the folder in column 3 and the name in
    // column 0: "C:\Data" and "a.txt" give "C:\Data\a.txt", while "C:\" gets no second backslash.
    // Any other layout leaves the path empty, and the row is skipped.
    if (columns == 5) {
      path = rowText(row, 3).ToStdWstring();
      if (path.empty() || path.back() != L'\\') path += L'\\';
      path += rowText(row, 0).ToStdWstring();
    }
    FileOrFolderPtr* data = rowData(row);
    // One unusable row is passed over silently and the rest are still opened.
    if (path.empty() || data == nullptr || !itemExists(path)) continue;
    if (data->isFolder) {
      openFolderInExplorer(path);
    } else {
      listServices().openFile(mainWindow(), path);
    }
  }
}


// Enter shows the single selected row in the diagram and Ctrl+Enter opens it. Both are consumed
// even when the selection is not exactly one row; Enter with other modifiers goes on to the
// default handling.
void ContentListCtrl::onKeyUp(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int modifiers = event.GetModifiers();
  if (isEnter(key)) {
    if (modifiers == wxMOD_NONE || modifiers == wxMOD_CONTROL) {
      if (selectedRows().size() == 1) {
        if (modifiers == wxMOD_NONE) {
          selectInDiagram();
        } else {
          openSelected();
        }
      }
      return;
    }
    event.Skip();
    return;
  }
  if (key != WXK_DELETE) {
    event.Skip();
    return;
  }
  handleDeleteKey(event, [this](bool recycle) { deleteSelected(recycle); });
}

// Decides how to delete and leaves the deletion to remove, whose argument is true for the recycle
// bin. Shift is tested before Ctrl and Alt, so Ctrl+Shift+Delete also deletes permanently, whereas
// Ctrl+Delete alone is passed on.
void ContentListCtrl::handleDeleteKey(wxKeyEvent& event, const std::function<void(bool recycle)>& remove) {
  if (!canModify()) {
    showMessageBox("Cannot delete while the scan is running\n\n", "Kestrix", wxOK | wxICON_INFORMATION | wxCENTRE,
                   this);
  } else if (event.ShiftDown()) {
    remove(false);
  } else if (!event.ControlDown() && !event.AltDown()) {
    remove(true);
  } else {
    event.Skip();
  }
}

void ContentListCtrl::onDoubleClick(wxMouseEvent& event) {
  const std::vector<long> rows = selectedRows();
  if (rows.size() != 1) {
    event.Skip();
    return;
  }
  FileOrFolderPtr* data = rowData(rows[0]);
  // Folders go to the diagram; files, and rows without data, go to openSelected.
  if (data != nullptr && data->isFolder) {
    selectInDiagram();
  } else {
    openSelected();
  }
}

void ContentListCtrl::onUpdateUI(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  // Other ids are left untouched, so the open commands are not disabled while a scan runs.
  if (id == selectInDiagramCommand || id == recycleCommand || id == deleteCommand) event.Enable(canModify());
}

// The caller owns the menu; null means that nothing is selected. The smart pointer frees a
// half-built menu if adding items throws.
wxMenu* ContentListCtrl::buildContextMenu() {
  const std::vector<long> rows = selectedRows();
  if (rows.empty()) return nullptr;
  auto menu = std::make_unique<wxMenu>();
  appendMenuItems(*menu, rows);
  return menu.release();
}

void ContentListCtrl::onContextMenu(wxContextMenuEvent& event) {
  std::unique_ptr<wxMenu> menu(buildContextMenu());
  if (menu == nullptr) return;
  wxPoint position = event.GetPosition();
  // The default position, as sent for a menu asked for by keyboard, is no screen point and must
  // not be converted.
  position = position == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(position);
  // PopupMenu returns once the menu is dismissed, so the local owner outlives its use.
  PopupMenu(menu.get(), position);
}

// Picks the entries by column count and by whether the rows hold folders, files or both; a row
// without data counts as a file.
void ContentListCtrl::appendMenuItems(wxMenu& menu, const std::vector<long>& rows) {
  bool folder = false;
  bool file = false;
  for (long row : rows) {
    FileOrFolderPtr* data = rowData(row);
    if (data != nullptr && data->isFolder) {
      folder = true;
    } else {
      file = true;
    }
  }
  const bool oneFolder = rows.size() == 1 && folder;
  const int columns = GetColumnCount();
  wxListItem header;
  header.SetMask(wxLIST_MASK_TEXT);
  // Columns count from 0, so this reads the third title, which separates the two three-column
  // layouts. The mask set above makes GetColumn fetch the text.
  const bool folderList = columns == 3 && GetColumn(2, header) && header.GetText() == "Full Path";
  // addOpen and addSelect share one command id, so they differ in wording and not in what they
  // trigger.
  auto addOpen = [&menu] {
    menu.Append(selectInDiagramCommand, "Open", "Open chosen folder and select it in Disk Diagram as a new selection");
  };
  auto addSelect = [&menu] {
    menu.Append(selectInDiagramCommand, "Select in Disk Diagram", "Select chosen folders in Disk Diagram as a new selection");
  };
  auto addRemoves = [&menu](bool leadingSeparator) {
    if (leadingSeparator) menu.AppendSeparator();
    appendMenuItem(&menu, recycleCommand, "Move to Recycle Bin", "Move to Recycle Bin", "qk_Recycle");
    appendMenuItem(&menu, deleteCommand, "Permanently delete", "Permanently delete", "qk_Edit_Delete");
    menu.AppendSeparator();
  };
  auto addOpenIn = [&menu](bool explorer) {
    const wxString text = explorer ? "Open in Windows Explorer" : "Open in Default Application";
    menu.Append(openCommand, text, text);
    if (!explorer) menu.Append(openWithCommand, "Open With...", "Open With...");
  };
  if (folderList) {
    if (oneFolder) addOpen();
    addSelect();
    addRemoves(true);
    addOpenIn(true);
  } else if (columns == 3) {
    // Here a mixed selection counts as files: a folder with a file gets no diagram entry, and the
    // default application is offered instead of Explorer.
    if (folder && !file) {
      if (oneFolder) {
        addOpen();
      } else {
        addSelect();
      }
      menu.AppendSeparator();
    }
    addRemoves(false);
    addOpenIn(folder && !file);
  } else if (columns == 2 || columns == 5) {
    // Here a single folder is enough for the folder entries: a folder with a file gets "Select in
    // Disk Diagram" and Explorer.
    if (!folder) {
      menu.Append(selectInDiagramCommand, "Select Containing Folders in Disk Diagram",
                  "Select Containing Folders in Disk Diagram");
    } else if (oneFolder) {
      addOpen();
    } else {
      addSelect();
    }
    addRemoves(true);
    addOpenIn(folder);
    if (!folder)
      menu.Append(openContainingFolderCommand, "Open Containing Folder in Windows Explorer",
                  "Open Containing Folder in Windows Explorer");
  } else {
    showMessageBox("Unknown ContentListCtrl", "Error", wxOK, this);
  }
}
