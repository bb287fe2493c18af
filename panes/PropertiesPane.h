#pragma once
// PropertiesPane: the docked "Properties" pane, a property grid that shows one page at a
// time: "Drive Properties" for the drive of the current disk page, or "Folder Properties"
// for one selected folder. The drive's label and the folder's name, attributes, priority and
// up-to-date flag can be edited; the folder edits change the disk graph under the diagram's
// mutex.
//
// Main thread only. The pane reads the disk store it is given; its values are filled only
// once the start-up load of the cached data has finished.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <wx/propgrid/manager.h>

#include "app/PaneLinks.h"
#include "panes/PropertyValues.h"

struct DriveRecord;
namespace qk {
class Graph;
class Vertex;
}  // namespace qk

// The name of a Windows storage bus type (1 "SCSI" ... 15 "File-Backed Virtual"); empty for
// any other value.
wxString busTypeName(int busType);

class PropertiesPane : public wxPropertyGridManager, public SelectionPaneLink {
 public:
  enum PageKind { noPage = 0, drivePage = 1, folderPage = 2 };

  // The store gives the drive records and the property positions; startupLoadDone is the
  // start-up load's done flag. Both outlive the pane.
  PropertiesPane(wxWindow* parent, GlobalData& store, const std::atomic<bool>& startupLoadDone);

  wxWindow* window() override { return this; }
  // No selected folder and at most one selected edge, or only the root selected: the drive
  // page; exactly one other folder selected: its folder page; anything else: unchanged.
  // Without a diagram there is no selection: the drive page.
  void showSelection(qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root) override;
  // Repaints the pane when it shows the drive page.
  void refreshDrivePage() override;
  // The page shown keeps its values; its edits no longer reach the diagram that goes.
  void diagramClosing(DiagramLink* diagram) override;
  // After a rebuild of the diagram shown: the page follows its selection as showSelection
  // does; with several folders selected the page's values are read again.
  void onDiagramUpdated(qk::GraphView* renderer) override;
  // Reads the page's values again; a folder page whose folder left the graph becomes the
  // drive page.
  void refreshValues() override;

  // Clear the pages and build one with its initial values, unless it is already built.
  void buildDrivePage();
  void buildFolderPage();
  // Fill the pages. Errors of the property look-ups are shown in a box captioned
  // "Error in PropertiesPane::<function> function"; the rows filled so far stay.
  void DisplayDriveProps(qk::Graph* graph, DiagramLink* diagram);
  void DisplayFolderProps(qk::Vertex* folder, qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root);

  void onPropertyChanged(wxPropertyGridEvent& event);
  // Makes the pane the main frame's active pane.
  void onChildFocus(wxChildFocusEvent& event);

  PageKind pageKind() const { return pageKind_; }
  qk::Vertex* folder() const { return folder_; }

 private:
  void fillDriveRows(qk::Graph* graph);
  void fillDeviceRows(const DriveRecord* record, std::uint32_t serial);
  void fillFolderRows();
  // Whether the folder shown is still in its graph.
  bool showsLiveFolder();
  void changeVolumeLabel(const wxString& label);
  void renameFolder(const wxString& name);
  // Refuses the rename with ERROR_INVALID_NAME when the name would reach another folder.
  static bool isPlainName(const std::wstring& name);
  // False, with the box, while a search of the drive runs.
  bool searchesIdle();
  void clearDescendantPaths(qk::Vertex* folder);
  // The position of the folders' cached path, checked on the shown folder.
  std::uint64_t fullPathIndex();
  void changeAttributes(long attributes);
  void changePriority(long priority);
  void changeUpToDate(bool upToDate);
  // The value of the graph (folder) at the store's position; std::logic_error when missing.
  template <class P>
  qk::Placed<P>& value(qk::ActualProperties* values, PropertySchema::PropertyIndexEntry entry) {
    return checkedValue<P>(store_, values, entry);
  }
  template <class P>
  qk::Placed<P>& folderValue(PropertySchema::PropertyIndexEntry entry);
  // The drive's record in the store, by its root path; null when the drive is not mounted.
  DriveRecord* findDriveRecord(const std::wstring& rootPath);
  // Holds the diagram's mutex (the canvas's, else the disk panel's); holds nothing without
  // a diagram.
  static std::unique_lock<std::recursive_mutex> lockDiagram(DiagramLink* diagram);
  void setText(const char* name, const wxString& text);
  // Clears the pages and adds one, selected.
  wxPropertyGridPage& newPage(const wxString& label);
  // Appends the row with its help text; a row that is not editable is greyed.
  static void appendRow(wxPropertyGridPage& page, wxPGProperty* property, const char* help, bool editable);
  // Text rows; only the one named "Name" is editable.
  struct TextRow {
    const char* label;
    const char* name;
    const char* initial;
    const char* help;
  };
  static void appendTextRows(wxPropertyGridPage& page, const std::vector<TextRow>& rows);
  void showError(const std::exception& error, const char* function);

  GlobalData& store_;
  const std::atomic<bool>& startupLoadDone_;
  PageKind pageKind_ = noPage;
  qk::Vertex* folder_ = nullptr;
  qk::Graph* graph_ = nullptr;
  DiagramLink* diagram_ = nullptr;
  qk::Vertex* root_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
