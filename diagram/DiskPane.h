#pragma once
// DiskPane: the disk notebook: one page (a DiskPanel) per drive record of a known type, in the
// store's order, tabs at the bottom with the drive's root and an image of its kind. Selecting a
// page starts that drive's update scan and puts the drive into the docking pane's caption.
#include <wx/aui/auibook.h>

class DiagramHost;
class DiskPanel;

class DiskPane : public wxAuiNotebook {
 public:
  // At (x, y) with size 0 x 0; the docking manager sizes it. The system drive's page (the
  // environment's SystemDrive + "\", compared with case) is selected.
  DiskPane(DiagramHost& host, wxWindow* parent, int x, int y);

  // The art id of the tab image for a drive type and bus type; null when such a drive gets no
  // page.
  static const char* tabArtId(int driveType, int busType);
  // "Disk (C:)     label     free free of total", "|" and ";" shown as blanks; empty for no
  // page n.
  wxString pageCaption(int n);
  // Sets the docking pane's caption to page n's when it differs; nothing outside a docking
  // manager.
  void updatePageCaption(int n);
  DiskPanel* panel(int n);

  void onPageChanged(wxAuiNotebookEvent& event);
  void onChildFocus(wxChildFocusEvent& event);

 private:
  DiagramHost& host_;

  wxDECLARE_EVENT_TABLE();
};
