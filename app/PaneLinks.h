#pragma once
// What the main frame knows of its panes: abstract links that the panes (and the diagram's
// adapters) implement. The frame never sees the pane classes themselves, so the application
// layer stays below the panes.
#include <wx/string.h>

class DriveRecord;
class wxWindow;
namespace qk {
class Graph;
class Vertex;
}

// One page's diagram: its canvas and renderer.
class DiagramLink {
 public:
  virtual ~DiagramLink() = default;
  virtual qk::Graph* diskGraph() = 0;
  virtual DriveRecord* driveRecord() = 0;
  // Repaints the canvas, erasing its background first when erase is set.
  virtual void refresh(bool erase) = 0;
};

// One page of the disk notebook: a drive and its diagram.
class DiskPageLink {
 public:
  virtual ~DiskPageLink() = default;
  virtual DriveRecord* driveRecord() = 0;
  virtual DiagramLink* diagram() = 0;
};

// The disk notebook: one page per drive.
class DiskNotebookLink {
 public:
  virtual ~DiskNotebookLink() = default;
  virtual wxWindow* window() = 0;
  // The selected page's index; -1 when none is selected.
  virtual int selection() const = 0;
  // The page at index i; null out of range.
  virtual DiskPageLink* page(int i) = 0;
  // The caption the docking pane shows for page i.
  virtual wxString pageCaption(int i) = 0;
  // Sets the docking pane's caption to that of the selected page.
  virtual void updatePageCaption() = 0;
};

// The contents and the properties pane: they show what is selected in a diagram.
class SelectionPaneLink {
 public:
  virtual ~SelectionPaneLink() = default;
  virtual wxWindow* window() = 0;
  virtual void showSelection(qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root) = 0;
};
