#pragma once
// DiagramHost: what the diagram reaches of the application: the settings record, the disk
// store, the main window (null when there is none) and the events it queues there. The
// program supplies one; tests fake it.
#include <functional>

#include <wx/event.h>
#include <wx/string.h>

#include "framework/LogPosting.h"

class DiskGraphView_;
class DiskPanel;
class GlobalData;
class MainFrame;
class Settings;
class wxWindow;

class DiagramHost {
 public:
  virtual ~DiagramHost() = default;
  virtual Settings& settings() = 0;
  virtual GlobalData& globalData() = 0;
  virtual MainFrame* mainFrame() = 0;
  // Queues the event to the main window, which takes it; deletes it when there is none.
  virtual void queueEvent(wxEvent* event) = 0;
  // Runs the main window's automatic-fading handler at once.
  virtual void autoFadingNow(wxCommandEvent& event) = 0;
  // A verbose log line of the main window; nothing when there is none.
  virtual void logVerbose(const wxString& text) = 0;
  // A normal log line (HTML: outside text escaped by the caller).
  virtual void logNormal(const wxString& text) { logLine(text); }

  // The main window's parts the drive page reaches; each does nothing while its window does
  // not exist.
  // The main window's Unhide command: the modal Unhide dialog for the current page.
  virtual void runUnhide() {}
  // The contents pane follows a rebuilt diagram (drops or refreshes what a rescan changed).
  virtual void diagramUpdated(DiskGraphView_& /*renderer*/) {}
  // The properties pane shows its drive page again when it shows one.
  virtual void refreshDrivePage() {}
  // The drive's page is about to be destroyed (the page closed, the main window closing):
  // every window that holds its diagram lets go of it now, while it is still whole.
  virtual void pageClosing(DiskPanel& /*page*/) {}
  // Folder values changed outside a rebuild (sizes after a deletion, up-to-date flags after
  // a marking): the properties pane shows its page's values again.
  virtual void valuesChanged() {}
  // Makes the window's docking pane the main window's active pane; nothing without one.
  virtual void setActivePane(wxWindow* /*window*/) {}
  // The environment's SystemDrive ("C:") as the application took it at start.
  virtual wxString systemDrive() { return "C:"; }

  // The launchers of the page's two searches, find and select (6026) and find duplicate files
  // (6061), with the page and the command event (its client data the folder to search, or
  // null). The searches' windows live above the diagram, so the program installs them
  // (search/SearchLauncher.h); while none is installed the command does nothing.
  using SearchLauncher = std::function<void(DiskPanel& page, wxCommandEvent& event)>;
  SearchLauncher findAndSelect;
  SearchLauncher findDuplicateFiles;
};
