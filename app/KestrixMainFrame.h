#pragma once
// KestrixMainFrame: the GUI program's main window. The docking manager arranges the Output
// notebook, the disk notebook, the contents pane and the properties pane; the frame keeps
// the built-in layouts (perspectives) and knows which pane is active. It reaches the panes
// only through their links (PaneLinks.h), made by the installed builders; a pane without a
// builder is a placeholder panel.
#include <wx/aui/auibook.h>

#include "framework/MainFrame.h"

class DiskNotebookLink;
class SelectionPaneLink;

class KestrixMainFrame : public MainFrame {
 public:
  KestrixMainFrame(const wxString& title, const wxPoint& position, const wxSize& size, bool verbose, bool hasMenu);
  // Stops the change listener before any pane goes.
  ~KestrixMainFrame() override;

  void createPerspectives() override;

  virtual void createOutputPane();
  virtual void createDiskPane();
  virtual void createContentsPane();
  virtual void createPropertiesPane();

  // Marks the docking pane of `window` as the only active one (none when no pane matches).
  void setActivePane(wxWindow* window);
  // The window of the first active pane, or null.
  wxWindow* getActivePane();
  // The disk pane's caption: that of the selected page, "Disks" without a disk notebook.
  wxString diskPaneCaption();
  // Has the contents and properties panes show the selected page's drive; no selected page:
  // nothing.
  void showSelectedPage();

  wxAuiNotebook* resultsPane = nullptr;
  DiskNotebookLink* diskPane = nullptr;
  SelectionPaneLink* propertiesPane = nullptr;
  SelectionPaneLink* contentsPane = nullptr;
  wxMenu* diagramMenu = nullptr;
  wxMenu* toolbarsMenu = nullptr;
  int aboutDetails = 1;

  // The windows docked as "DiskPane", "ContentsPane" and "PropertiesPane" (the link's window
  // or the placeholder).
  wxWindow* diskWindow = nullptr;
  wxWindow* contentsWindow = nullptr;
  wxWindow* propertiesWindow = nullptr;

 private:
  void buildPanes();
  void addSidePane(wxWindow* window, const wxString& name, const wxString& caption, int position);
};
