#pragma once
// The disk notebook, its pages and their diagrams as the main frame sees them (the links of
// PaneLinks.h), and the application as the diagram sees it (DiagramHost). installDiskPane()
// installs the disk pane's builder; the links it makes live as long as the notebook window.
#include "diagram/DiagramHost.h"

class Kestrix;

// The program's DiagramHost: the application's settings and store, its main window (null
// before it opens and once it closes) and the main window's handlers.
class KestrixDiagramHost : public DiagramHost {
 public:
  Settings& settings() override;
  GlobalData& globalData() override;
  MainFrame* mainFrame() override;
  void queueEvent(wxEvent* event) override;
  void autoFadingNow(wxCommandEvent& event) override;
  void logVerbose(const wxString& text) override;
  void runUnhide() override;
  void diagramUpdated(DiskGraphView_& renderer) override;
  void refreshDrivePage() override;
  // The main window's panes and an open unhide dialog let go of the page's diagram, then the
  // disk notebook's link forgets the page.
  void pageClosing(DiskPanel& page) override;
  void valuesChanged() override;
  void setActivePane(wxWindow* window) override;
  wxString systemDrive() override;

  // The process's host.
  static KestrixDiagramHost& instance();
};

// Sets paneBuilders().disks to build the DiskPane over the program's host.
void installDiskPane();
