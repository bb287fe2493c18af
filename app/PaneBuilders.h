#pragma once
// The builders of the main frame's panes, installed by the program before the toolkit starts.
// A builder that is not installed leaves its pane a placeholder (and the unhide command inert).
#include <functional>

class DiagramLink;
class DiskNotebookLink;
class SelectionPaneLink;
class wxAuiNotebook;
class wxWindow;

struct PaneBuilders {
  // The Output notebook (its first page, "Log", is added by the frame).
  std::function<wxAuiNotebook*(wxWindow* parent)> results;
  // The disk notebook: one page per drive, the system drive's selected.
  std::function<DiskNotebookLink*(wxWindow* parent)> disks;
  std::function<SelectionPaneLink*(wxWindow* parent)> contents;
  // The properties pane, its drive page built with empty values.
  std::function<SelectionPaneLink*(wxWindow* parent)> properties;
  // Runs the modal unhide dialog over the diagram, with the frame as parent.
  std::function<void(wxWindow* frame, DiagramLink* diagram)> runUnhideDialog;
  // The diagram goes away with its page: an unhide dialog open over it lets go of it.
  std::function<void(DiagramLink* diagram)> diagramClosing;
};

// The process's builders (none installed at first).
PaneBuilders& paneBuilders();
