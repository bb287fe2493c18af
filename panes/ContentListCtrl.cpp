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

constexpr long listStyle = wxLC_REPORT | wxLC_HRULES | wxLC_VRULES;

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

ContentListCtrl::~ContentListCtrl() {
  for (long row = 0; row < GetItemCount(); ++row) delete rowData(row);
}

DriveRecord* ContentListCtrl::driveRecord() const {
  return diskGraph != nullptr ? listServices().findDriveRecord(diskGraph) : nullptr;
}

bool ContentListCtrl::canModify() {
  DriveRecord* record = driveRecord();
  if (record == nullptr || record->diskPanel.load() == nullptr || listServices().diagramOf(record) == nullptr)
    return false;
  return record->updateScan.isIdle() && record->search->isIdle() && record->dupSearch->isIdle();
}

std::vector<long> ContentListCtrl::selectedRows() const {
  std::vector<long> rows;
  for (long row = 0; row < GetItemCount(); ++row)
    if (GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) rows.push_back(row);
  return rows;
}

FileOrFolderPtr* ContentListCtrl::rowData(long row) const {
  return reinterpret_cast<FileOrFolderPtr*>(GetItemData(row));
}

void ContentListCtrl::setRowData(long row, FileOrFolderPtr* data) {
  SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(data));
}

void ContentListCtrl::removeRow(long row) {
  std::unique_ptr<FileOrFolderPtr> data(rowData(row));
  DeleteItem(row);
}

void ContentListCtrl::removeRows(std::vector<long> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    Freeze();
    removeRow(*row);
    Thaw();
  }
}

void ContentListCtrl::deleteAllRows() {
  for (long row = 0; row < GetItemCount(); ++row) {
    delete rowData(row);
    SetItemPtrData(row, 0);
  }
  DeleteAllItems();
}

void ContentListCtrl::clearList() {
  deleteAllRows();
  ClearAll();
}

std::vector<qk::Vertex*> ContentListCtrl::rowFolders(const std::vector<long>& rows) const {
  std::vector<qk::Vertex*> folders;
  for (long row : rows) {
    FileOrFolderPtr* data = rowData(row);
    folders.push_back(data != nullptr ? data->vertex() : nullptr);
  }
  return folders;
}

void ContentListCtrl::selectRowsInDiagram(const std::vector<long>& rows) {
  if (rows.empty()) return;
  std::vector<long> removed;
  listServices().selectInDiskDiagram(rows, diskGraph, rootVertex, shownFolder, this, false, removed);
  removeRows(removed);
}

void ContentListCtrl::selectInDiagram() { selectRowsInDiagram(selectedRows()); }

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
    if (columns == 5) {
      path = GetItemText(row, 3).ToStdWstring();
      if (path.empty() || path.back() != L'\\') path += L'\\';
      path += GetItemText(row, 0).ToStdWstring();
    }
    FileOrFolderPtr* data = rowData(row);
    if (path.empty() || data == nullptr || !itemExists(path)) continue;
    if (data->isFolder) {
      openFolderInExplorer(path);
    } else {
      listServices().openFile(mainWindow(), path);
    }
  }
}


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
  if (data != nullptr && data->isFolder) {
    selectInDiagram();
  } else {
    openSelected();
  }
}

void ContentListCtrl::onUpdateUI(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  if (id == selectInDiagramCommand || id == recycleCommand || id == deleteCommand) event.Enable(canModify());
}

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
  position = position == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(position);
  PopupMenu(menu.get(), position);
}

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
  const bool folderList = columns == 3 && GetColumn(2, header) && header.GetText() == "Full Path";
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
