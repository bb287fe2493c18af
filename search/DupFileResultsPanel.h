#pragma once
// DupFileResultsPanel: the result tab of a duplicate search. One row per file of the
// search's groups ("Name", "Size" in bytes, "#" within the group, "Location", "Checksum"),
// the rows of a group on one background, the groups alternating between two. Its commands
// save the list as CSV, select the files' folders in the diagram, recycle or delete files,
// open a file, open it with a chosen program and open its folder. Each row owns a copy of
// its file's record, so the tab outlives the search's listings and its next run.
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/panel.h>

#include "search/DupFileGroup.h"

class ContentListCtrl;
class wxKeyEvent;
class wxListEvent;
class wxStaticText;
class wxToolBar;
struct DriveRecord;
namespace qk {
class Vertex;
}  // namespace qk

class DupFileResultsPanel : public wxPanel {
 public:
  enum Column { nameColumn, sizeColumn, numberColumn, locationColumn, checksumColumn, columnCount };

  DupFileResultsPanel(DriveRecord* driveRecord, wxWindow* parent);

  // Sets the description and appends one row per entry of the groups, in their order.
  void fill(const std::wstring& title, const std::vector<DupFileGroup>& groups);

  // The commands: 7073 save as CSV, 6064 select the files' folders in the diagram, 6042 and
  // 6044 recycle and delete the selected files, 6065 open, 6066 open with, 6063 open the
  // files' folders.
  void saveCsv(wxCommandEvent& event);
  void showInDiagram(wxCommandEvent& event);
  void recycleSelected(wxCommandEvent& event);
  void deleteSelected(wxCommandEvent& event);
  void openSelected(wxCommandEvent& event);
  void openWithSelected(wxCommandEvent& event);
  void exploreSelected(wxCommandEvent& event);
  // Sorts by the clicked column: Name by name without regard to case, Size and # by size;
  // Location and Checksum leave the order. The same column again reverses.
  void onColumnClick(wxListEvent& event);

  // The CSV's header ("Name,Size,#,Location,Checksum") and its records: each file row's five
  // texts, in list order.
  static const std::vector<std::wstring>& csvHeader();
  std::vector<std::vector<std::wstring>> csvRows() const;
  // "Location", a backslash unless it ends in one, and "Name".
  std::wstring filePath(long row) const;

  DriveRecord* driveRecord;
  wxToolBar* toolBar = nullptr;
  ContentListCtrl* list = nullptr;
  wxStaticText* description = nullptr;
  int sortColumn = -1;
  std::vector<int> sortDirections;
  wxColour listTextColour{113, 111, 100};
  wxColour rowTextColour{30, 30, 30};
  wxColour firstBackground{245, 245, 253};
  wxColour secondBackground{253, 253, 253};

 private:
  // Delete and Shift+Delete on the list run the tab's own file deletion (the list's own keys
  // work on folder rows); every other key goes on to the list.
  void onListKeyUp(wxKeyEvent& event);
  // The selected rows that are not folder rows.
  std::vector<long> selectedFileRows() const;
  // Deletes the selected file rows (to the trash when recycle is set), marking and
  // registering the folder of each file that went when it is still in the disk graph.
  void removeSelected(bool recycle);
  // Whether the file went; marks and registers its folder then.
  bool removeFile(long row, bool recycle, bool many);
  wxWindow* mainWindow() const;

  wxDECLARE_EVENT_TABLE();
};
