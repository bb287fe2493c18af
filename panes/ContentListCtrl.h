#pragma once
// ContentListCtrl: the report list of every list of files and folders (the contents pane
// derives from it; the result tabs each own one). It is a virtual list: the rows (column
// texts, look, and a FileOrFolderPtr the row owns) live in the control's own array and are
// drawn from it, so filling, sorting and clearing make no call into the toolkit per row.
// removeRow, removeRows, deleteAllRows and the destructor free the rows' data, so an owner
// never deletes row data itself; the toolkit forgets a row before its data is freed. The list
// handles its keys, double click and context menu; the menu's commands travel to the owner
// (its parent window), which handles them.
//
// Commands shared by every window: 6064 select in the diagram, 6042 move to the trash,
// 6044 delete permanently, 6065 open, 6066 open with, 6063 open the containing folder.
#include <functional>
#include <memory>
#include <vector>

#include <wx/listctrl.h>

#include "diagram/FileOrFolderPtr.h"

class wxMenu;
struct DriveRecord;
namespace qk {
class Graph;
class Vertex;
}  // namespace qk

// One row: a text per column (missing ones read as empty), its colours and font (unset ones
// are the list's), and its data.
struct ContentListRow {
  std::vector<wxString> texts;
  wxItemAttr look;
  std::unique_ptr<FileOrFolderPtr> data;
};

class ContentListCtrl : public wxListCtrl {
 public:
  enum Command {
    selectInDiagramCommand = 6064,
    recycleCommand = 6042,
    deleteCommand = 6044,
    openCommand = 6065,
    openWithCommand = 6066,
    openContainingFolderCommand = 6063
  };

  // Report style with horizontal and vertical rules, window name "listCtrl", white.
  explicit ContentListCtrl(wxWindow* parent);
  // Frees every row's data.
  ~ContentListCtrl() override;

  // Whether listed folders of the list's drive may be changed now: the drive is known, has
  // a page with a diagram, and its scan is idle (no update scan, no search running).
  bool canModify();
  // Selects the selected rows' folders in the diagram; rows whose folder is gone from disk
  // are removed.
  void selectInDiagram();
  // Opens the selected rows of a five-column (duplicate files) list; two or three columns:
  // nothing.
  void openSelected();
  // Deletes (recycle false) or recycles the selected folder rows by the shared pattern and
  // removes the rows of the folders that went; the list takes the focus.
  void deleteSelected(bool recycle);

  // The selected rows, ascending.
  std::vector<long> selectedRows() const;
  // Adds a row at the end (the list owns its data from now on); returns its index.
  long appendRow(FileOrFolderPtr* data, std::vector<wxString> texts, const wxItemAttr& look = wxItemAttr());
  // Inserts the rows before `position` (clamped to the end), in their order; the selected rows
  // stay selected.
  void insertRows(long position, std::vector<ContentListRow> rows);
  // The row's data, or null (also for a row that does not exist).
  FileOrFolderPtr* rowData(long row) const;
  // Stores the data (the list owns it from now on) in the row, freeing the data it held.
  void setRowData(long row, FileOrFolderPtr* data);
  // The row's text in the column; empty for a row or column that does not exist.
  const wxString& rowText(long row, int column) const;
  void setRowText(long row, int column, const wxString& text);
  // The row's colours and font (unset ones are the list's).
  void setRowLook(long row, const wxItemAttr& look);
  // Sorts the rows by compare(first's data, second's data, key) < 0, equal rows keeping their
  // order; the selected and the focused rows stay so wherever they go.
  void sortRowsBy(int (*compare)(const FileOrFolderPtr*, const FileOrFolderPtr*, long), long key);
  // Removes one row and frees its data.
  void removeRow(long row);
  // Removes the given rows (any order, repeats ignored), highest index first.
  void removeRows(std::vector<long> rows);
  // Removes every row (the columns stay) and frees the data.
  void deleteAllRows();
  // Removes every row and every column, freeing the data.
  void clearList();

  // The context menu for the current selection, as the list would show it; null without a
  // selection. "Unknown ContentListCtrl" is reported for an unexpected column count and
  // the menu is then empty. The caller owns the menu.
  wxMenu* buildContextMenu();

  // The drive of the list's disk graph (null when unknown), and its diagram's scan state.
  DriveRecord* driveRecord() const;

  qk::Vertex* rootVertex = nullptr;   // root folder of the rows' disk graph
  qk::Vertex* shownFolder = nullptr;  // the folder the contents pane lists
  qk::Graph* diskGraph = nullptr;     // the rows' disk graph

  void onKeyUp(wxKeyEvent& event);
  void onDoubleClick(wxMouseEvent& event);
  void onContextMenu(wxContextMenuEvent& event);
  void onUpdateUI(wxUpdateUIEvent& event);

 protected:
  // The Delete key: while the scan runs the box "Cannot delete while the scan is running";
  // with Shift remove(false) (delete), without Ctrl, Alt and Shift remove(true) (recycle);
  // Ctrl or Alt without Shift: skipped.
  void handleDeleteKey(wxKeyEvent& event, const std::function<void(bool recycle)>& remove);
  // Hands the rows to the diagram's selection and drops the rows it returns.
  void selectRowsInDiagram(const std::vector<long>& rows);
  // The folder vertices of the rows, in order (null for rows without one).
  std::vector<qk::Vertex*> rowFolders(const std::vector<long>& rows) const;
  // Starts the file manager on a folder, or reports the failure in an "Error" box.
  void openFolderInExplorer(const std::wstring& path);

 protected:
  // What the toolkit draws: the row's column text, its look (null: the list's), no image.
  wxString OnGetItemText(long item, long column) const override;
  wxItemAttr* OnGetItemAttr(long item) const override;
  int OnGetItemColumnImage(long item, long column) const override;

 private:
  void appendMenuItems(wxMenu& menu, const std::vector<long>& rows);
  // Runs the change of the rows' order or number, tells the toolkit the new number, and
  // selects and focuses again the rows that were selected and focused before.
  void keepingSelection(const std::function<void()>& change);

  std::vector<std::unique_ptr<ContentListRow>> rows_;

  wxDECLARE_EVENT_TABLE();
};
