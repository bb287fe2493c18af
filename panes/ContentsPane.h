#pragma once
// ContentsPane: the docked "Contents" pane. It follows the selection of the diagram on the
// current disk page: with one selected folder, or none (the drive's root), it lists the files
// and subfolders found on disk in that folder now (mode 1, folder contents; the listing also
// marks the folder not up to date when its subfolders differ from the graph); with several
// selected folders it lists those folders (mode 2, folder list). It is the frame's
// SelectionPaneLink.
#include <array>
#include <cstdint>
#include <vector>

#include <wx/font.h>

#include "app/PaneLinks.h"
#include "disk/FolderScan.h"
#include "panes/ContentListCtrl.h"

class wxChildFocusEvent;

class ContentsPane : public ContentListCtrl, public SelectionPaneLink {
 public:
  enum Mode { emptyMode = 0, contentsMode = 1, folderListMode = 2 };

  // Created by the main frame (its parent).
  explicit ContentsPane(wxWindow* parent);
  // Frees every row's data before the control goes.
  ~ContentsPane() override;

  wxWindow* window() override { return this; }
  // Follows the diagram's selection: none → the root is listed; one folder → it is listed;
  // several → the folder list; exactly one edge and nothing else → the list is cleared.
  void showSelection(qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root) override;
  // After the diagram of `renderer` was rebuilt: the listed folders still shown are selected
  // again and the selection is shown afresh as showSelection does (mode 2), or the folder is
  // found again by its path, selected again and listed; the root, or a folder gone or no
  // longer shown, lists the root (mode 1). Another renderer than the followed one is ignored.
  void onDiagramUpdated(qk::GraphView* renderer) override;
  // The list stays; it no longer follows the diagram that goes.
  void diagramClosing(DiagramLink* diagram) override;

  // Deletes or recycles the selected rows: the folder-list pattern in mode 2, the folder
  // contents variant in mode 1, nothing in mode 0.
  void deleteSelected(bool recycle);
  // The pattern over the selected folder rows (mode 2).
  void deleteListedFolders(bool recycle);
  // The selected files and subfolders of the listed folder: one shell operation each, the
  // gone subfolders taken out of the diagram and the graph, the folder rescanned at once and
  // the sizes of it and its ancestors corrected.
  void deleteFolderItems(bool recycle);

  // Lists the shown folder as it is on disk now (mode 1).
  void DisplayFileList();
  // Lists the given folders, by name (mode 2).
  void DisplayGroup(const std::vector<qk::Vertex*>& selected);
  // Sorts the rows by the current mode's sort column and sign.
  void sortRows();
  // Clears the list (rows and columns) and returns to mode 0.
  void clearPane();

  // The Name column gives way down to this width in a narrow list.
  static constexpr int narrowestNameColumn = 70;
  // The Name column's width in a list `listWidth` wide whose other columns take `others`:
  // 160, less in a narrower list so that the other columns show, never below
  // narrowestNameColumn.
  static int nameColumnWidth(int listWidth, int others);
  // The Last Modified column's width: the widest time text of the locale in the list's font
  // (the 28th of each month at 23:58:58) with the cell's margins, at least 150.
  int dateColumnWidth() const;

 protected:
  // Wide enough for the folder contents' columns with the Name column at its narrowest, so a
  // side column of that width shows the size and date of each row whole.
  wxSize DoGetBestClientSize() const override;

 public:
  void onChildFocus(wxChildFocusEvent& event);
  void onColumnClick(wxListEvent& event);
  // Fits the Name column to the new width unless the user has set its width.
  void onSize(wxSizeEvent& event);
  void onKeyUp(wxKeyEvent& event);
  void onRightUp(wxMouseEvent& event);
  void onDoubleClick(wxMouseEvent& event);
  void onSelectInDiagram(wxCommandEvent& event);
  void onRecycle(wxCommandEvent& event);
  void onDelete(wxCommandEvent& event);
  void onOpen(wxCommandEvent& event);
  void onOpenWith(wxCommandEvent& event);

  int mode = emptyMode;
  int contentsSortColumn = 1;
  std::array<int, 4> contentsSortSigns{1, -1, 1, 1};
  int listSortColumn = 0;
  std::array<int, 4> listSortSigns{1, 1, 1, 1};
  FolderScan folderScan;                   // the listed folder's own scan (mode 1)
  DiagramLink* followedRenderer = nullptr;  // the diagram whose selection is shown
  std::vector<qk::Vertex*> vertexPath;     // root down to the listed folder
  wxColour textColour{113, 111, 100};
  wxColour folderColour{80, 80, 250};
  wxColour hiddenColour{230, 239, 255};
  wxFont normalFont;
  wxFont underlinedFont;
  wxFont smallerFont;
  wxFont italicFont;
  wxFont underlinedItalicFont;

 private:
  // A row's text colour, background and font by the item's attributes.
  wxItemAttr rowLook(DWORD attributes, bool folder) const;
  // Adds a folder row (mode 1 or 2) or a file row (mode 1) at the end.
  long addFolderRow(qk::Vertex* folder, const wxString& thirdColumn);
  long addFileRow(const WIN32_FIND_DATAW& file);
  // Prepares the columns of the mode (removing the rows when already in it).
  void enterMode(int newMode);
  // Gives the Name column nameColumnWidth for the list's width.
  void fitNameColumn();
  // The listed folder's path with a trailing "\".
  std::wstring folderPathWithSlash() const;
  // Selects the folder again in the followed diagram; false when the view lacks it.
  bool reselect(qk::Vertex* folder);
  // Applies the followed diagram's fading afresh when its levels are set.
  void refreshFading();
  void listFolderRows(std::vector<WIN32_FIND_DATAW*> onDisk, const std::wstring& fullPath);
  // Reruns the folder's scan after a deletion of its items: its Size, FileCount and
  // ModificationTime become what the scan read, and the SubtreeSize of it (less the removed
  // bytes) and of its ancestors follow.
  void rescanListedFolder(std::uint64_t removedBytes);
  void reportChange(const wchar_t* what, const std::wstring& fullPath, const std::wstring& name);

  int fittedNameWidth_ = -1;  // the Name column's width as fitNameColumn gave it

  wxDECLARE_EVENT_TABLE();
};
