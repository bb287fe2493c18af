#pragma once
// ResultsPanel: the result tab of a folder search in the Output notebook: the tool bar with
// "Save results" and the search's description above the list of the folders found (newest
// first). Its commands save the list as CSV, select the folders in the diagram, move them to
// the trash or delete them, and open them in the file manager. The list owns the rows' data.
// The duplicate-files tab shares the tool bar and the column sorting (sortResultRows).
#include <vector>

#include <wx/colour.h>
#include <wx/panel.h>

class ContentListCtrl;
class wxListEvent;
class wxStaticText;
class wxToolBar;
struct DriveRecord;
namespace qk {
class VertexSearchVisitor;
}

class ResultsPanel : public wxPanel {
 public:
  // The columns "Folder" and "Full Path", the list bound to the drive's disk graph and root.
  ResultsPanel(DriveRecord* driveRecord, wxWindow* parent);

  // Sets the description and inserts one row per result of the visitor, each at the top.
  // Nothing but the description without a visitor.
  void fill(const wxString& title, qk::VertexSearchVisitor* visitor, DriveRecord* driveRecord);

  void onColumnClick(wxListEvent& event);
  // 7073: the rows as "Folder,FullPath,VertexID" CSV (ResultsCsv.h).
  void saveCsv(wxCommandEvent& event);
  // 6064: the selected rows' folders selected in the diagram; rows of folders gone from the
  // disk are removed.
  void showInDiagram(wxCommandEvent& event);
  // 6042 and 6044: the deletion pattern over the selected rows (parents registered as the
  // program's own changes); rows of folders that went are removed; the panel takes the focus.
  void recycleSelected(wxCommandEvent& event);
  void deleteSelected(wxCommandEvent& event);
  // 6065: each selected row's folder that exists opens in the file manager; a failed start
  // shows an "Error" box and the next row follows.
  void openSelected(wxCommandEvent& event);

  // The rows as the CSV holds them (folder rows only, in list order).
  std::vector<std::vector<std::wstring>> csvRows() const;

  DriveRecord* driveRecord;
  wxToolBar* toolBar = nullptr;
  ContentListCtrl* list = nullptr;
  wxStaticText* description = nullptr;
  int sortColumn = -1;  // none yet
  std::vector<int> sortDirections;
  wxColour listTextColour{113, 111, 100};
  wxColour rowTextColour{30, 30, 30};

 private:
  void removeSelected(bool recycle);

  wxDECLARE_EVENT_TABLE();
};

// The column sorting of both result tabs: a click on the column sorted last reverses its
// direction, another column becomes the one sorted last; then the rows are sorted by the
// result lists' comparison with the key (column + 1) times the column's direction.
void sortResultRows(ContentListCtrl& list, int column, int& sortColumn, std::vector<int>& sortDirections);
