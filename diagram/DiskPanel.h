#pragma once
// DiskPanel: one page of the disk notebook, the whole user interface of one drive: the
// drive's diagram canvas between the main tool bar (selection, searches, rescans, hide and
// unhide, recycle and delete, the trash, layouts, rotation and flips) and the limits tool bar
// (refresh, depth, width and size threshold, pause and continue, the scan's gauge and text).
//
// The panel is its drive record's DiskPanelLink while it exists: set last in construction,
// cleared first in destruction. The update scan reaches it from its pool thread only through
// the link: the canvas's mutex and queued events.
#include <mutex>
#include <string>

#include <wx/panel.h>

#include "disk/DiskPanelLink.h"

class DiagramHost;
class DiskGraphView;
class GlobalData;
class wxGauge;
class wxMenu;
class wxSpinCtrl;
class wxStaticText;
class wxToolBar;
class wxToolBarToolBase;
class wxUpdateUIEvent;
struct DriveRecord;

class DiskPanel : public wxPanel, public DiskPanelLink {
 public:
  // The ids of the hidden-folder menu: item i has firstHiddenId + i, at most 500 items.
  static constexpr int firstHiddenId = 8007;
  static constexpr int lastHiddenId = 8506;

  // Builds the page of the record's drive in the notebook and links the record to it.
  // std::runtime_error "Cannot find LayoutIndex property in the list of graph properties"
  // when the graph-level set has no LayoutIndex.
  DiskPanel(DiagramHost& application, DriveRecord* driveRecord, wxWindow* parent);
  // Unlinks the record, asks its update scan to stop and waits for it, so no scan thread
  // reaches the panel or the canvas's mutex once they are gone.
  ~DiskPanel() override;

  // DiskPanelLink, any thread.
  std::recursive_mutex& diagramMutex() override;
  void postScanStarted() override;
  void postScanPulse() override;
  void postScanText(const std::wstring& text) override;
  void postScanFinished() override;
  // The caller holds the diagram mutex.
  void markNotUpToDate(qk::Vertex* folder, bool raisePriority) override;
  void postRepaint() override;
  // The caller holds the diagram mutex; the canvas lets go of the folder.
  void removingFolder(qk::Vertex* folder) override;

  // Paint: the first paint arranges the diagram once more. Size: the status text takes the room
  // left on the limits tool bar, then the sizer lays out.
  void onPaint(wxPaintEvent& event);
  void onSize(wxSizeEvent& event);

  // Commands of the tools, the drop-down menus and the main window's menus.
  void selectAll(wxCommandEvent& event);
  void unselectAll(wxCommandEvent& event);
  void invertSelection(wxCommandEvent& event);
  void hideSelected(wxCommandEvent& event);
  void recycleSelected(wxCommandEvent& event);
  void deleteSelected(wxCommandEvent& event);
  void onUnhide(wxCommandEvent& event);
  void emptyRecycleBin(wxCommandEvent& event);
  void unhideFolder(wxCommandEvent& event);
  void rearrange(wxCommandEvent& event);
  void hierarchicalLayout(wxCommandEvent& event);
  void radialLayout(wxCommandEvent& event);
  void forceDirectedLayout(wxCommandEvent& event);
  void rotateAnticlockwise(wxCommandEvent& event);
  void rotateClockwise(wxCommandEvent& event);
  void flipVertically(wxCommandEvent& event);
  void flipHorizontally(wxCommandEvent& event);
  // A new limit: the event's integer.
  void onDepthChanged(wxCommandEvent& event);
  void onWidthChanged(wxCommandEvent& event);
  void onSizeThresholdChanged(wxCommandEvent& event);
  void rescanDisk(wxCommandEvent& event);
  void rescanSelected(wxCommandEvent& event);
  void refresh(wxCommandEvent& event);
  void pauseScan(wxCommandEvent& event);
  void continueScan(wxCommandEvent& event);
  // 6026 and 6061: the host's search launcher with the event; nothing without one. They
  // return when the search has ended.
  void findAndSelect(wxCommandEvent& event);
  void findDuplicateFiles(wxCommandEvent& event);

  // Update-UI: rule A enables an item while the scan is idle; rule B by the item's id.
  void onUpdateUINoScan(wxUpdateUIEvent& event);
  void onUpdateUISelection(wxUpdateUIEvent& event);

  // Scan and limit events.
  void onScanStarted(wxCommandEvent& event);
  void onScanFinished(wxCommandEvent& event);
  void onScanPulse(wxCommandEvent& event);
  void onScanText(wxCommandEvent& event);
  void onMaxDepthChanged(wxCommandEvent& event);
  void onMaxSiblingsChanged(wxCommandEvent& event);
  void onMaxSizeThresholdChanged(wxCommandEvent& event);

  // The hidden-folder menu: rebuilt whole, or extended by the hidden list's entries it does
  // not list yet (never beyond lastHiddenId).
  void updateHiddenMenu();
  void appendHiddenMenuItems();

  // True when the drive's update scan has ended or never ran (true without a record).
  bool scanIdle() const;

  DriveRecord* driveRecord = nullptr;
  DiagramHost* application = nullptr;
  GlobalData* globalData = nullptr;
  wxToolBar* mainToolBar = nullptr;
  wxToolBar* limitsToolBar = nullptr;
  DiskGraphView* diagram = nullptr;
  wxMenu* layoutMenu = nullptr;
  wxSpinCtrl* depthSpin = nullptr;
  wxSpinCtrl* widthSpin = nullptr;
  wxSpinCtrl* sizeSpin = nullptr;
  wxGauge* gauge = nullptr;
  wxStaticText* statusText = nullptr;
  wxToolBarToolBase* arrangeTool = nullptr;
  wxToolBarToolBase* pauseTool = nullptr;
  wxToolBarToolBase* continueTool = nullptr;
  wxToolBarToolBase* refreshTool = nullptr;
  wxMenu* hiddenMenu = nullptr;
  bool arranged = false;

 private:
  void createMainToolBar();
  void createLimitsToolBar();
  wxStaticText* addText(const wxString& text, long style = 0);
  // Gives the status text the width the limits tool bar has left after its other items (at
  // least a few characters), so that the bar never pushes items into its overflow menu; a
  // longer path is shortened in the middle.
  void fitStatusText();
  wxSpinCtrl* addSpin(int id, int width, int minimum, int maximum, int value);
  // Runs one layout command, then shows its image on the Arrange tool.
  void layout(int command, const wxString& artId);
  void rotate(int direction);
  void flip(bool vertical);
  // Refreshes the canvas with its background erased.
  void refreshCanvas();
  // Rebuilds with the limit (the others kept) and renews the hidden menu.
  void rebuildWith(int depth, int width, int thresholdMB);
  // The renderer's selection-changed notice after a selection command, then a refresh.
  void selectionDone();
  // Holds the canvas's diagram mutex.
  std::unique_lock<std::recursive_mutex> lockDiagram();

  wxDECLARE_EVENT_TABLE();
};
