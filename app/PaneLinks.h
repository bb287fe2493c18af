#pragma once
// What the main frame knows of its panes: abstract links that the panes (and the diagram's
// adapters) implement. The frame never sees the pane classes themselves, so the application
// layer stays below the panes.
#include <cstdint>
#include <mutex>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

struct DriveRecord;
class wxCommandEvent;
class wxFrame;
class wxPrintPreview;
class wxPrintout;
class wxWindow;
namespace qk {
class Graph;
class GraphView;
class Vertex;
struct ViewEntry;
}

// One page's diagram: its canvas and renderer.
class DiagramLink {
 public:
  using EntryList = std::vector<qk::ViewEntry*>;

  virtual ~DiagramLink() = default;
  virtual qk::Graph* diskGraph() = 0;
  virtual DriveRecord* driveRecord() = 0;
  // Repaints the canvas, erasing its background first when erase is set.
  virtual void refresh(bool erase) = 0;
  // The renderer: the graph view of the diagram's shown subgraph. Its entries and selection
  // change on the update scan's thread too: walk or change them under lock().
  virtual qk::GraphView& view() = 0;
  // Holds the diagram's mutex (by default the one the drive's page gives the scans); holds
  // nothing while the drive has no page.
  virtual std::unique_lock<std::recursive_mutex> lock();
  // The canvas window.
  virtual wxWindow* canvas() = 0;
  // Hides the selected folders from the diagram.
  virtual void hideSelected() = 0;
  // Moves the selected folders to the trash (recycle) or deletes them.
  virtual void removeSelected(bool recycle) = 0;
  // True when the diagram hides at least one folder.
  virtual bool hasHiddenFolders() = 0;
  // The renderer's selection-changed notification: queues EVT_SELECTION_CHANGED to the frame.
  virtual void selectionChanged() = 0;
  // Unfade the paths from the root to the selected elements, and the subtrees below them; the
  // indices are those of Unfaded in the renderer's vertex-view and edge-view sets.
  virtual void unfadePaths(const EntryList& vertices, const EntryList& edges, std::uint64_t vertexIndex,
                           std::uint64_t edgeIndex) = 0;
  virtual void unfadeSubtrees(const EntryList& vertices, const EntryList& edges, std::uint64_t vertexIndex,
                              std::uint64_t edgeIndex) = 0;
  // Re-assigns the view of every shown folder (after display options changed); nothing by
  // default.
  virtual void updateFolderViews();
  // Sets the renderer's printing flag and the drawing tools' printer flag to printerFlag; the
  // canvas clears both when it next paints. Nothing by default.
  virtual void setPrinting(bool printerFlag);
  // A new printout of the diagram, owned by the caller; null (the default) when the diagram
  // cannot print.
  virtual wxPrintout* createPrintout();
  // The preview window over `preview` (which it then owns); null (the default) when none can
  // be made, and the caller still owns the preview.
  virtual wxFrame* createPreviewFrame(wxPrintPreview* preview, wxWindow* parent, const wxString& title,
                                      const wxSize& size, long style);
};

// One page of the disk notebook: a drive and its diagram, and the page's own commands.
class DiskPageLink {
 public:
  virtual ~DiskPageLink() = default;
  virtual DriveRecord* driveRecord() = 0;
  // Null while the page has no diagram.
  virtual DiagramLink* diagram() = 0;
  // Starts the drive's update scan; no drive: nothing.
  virtual void startUpdateScan();
  virtual void selectAll() = 0;
  virtual void invertSelection() = 0;
  // The search dialogs; the event's client data, when set, is the folder to look in.
  virtual void findAndSelect(wxCommandEvent& event) = 0;
  virtual void findDuplicateFiles(wxCommandEvent& event) = 0;
  virtual void emptyRecycleBin() = 0;
  virtual void hierarchicalLayout() = 0;
  virtual void radialLayout() = 0;
  virtual void forceDirectedLayout() = 0;
  virtual void rotateAnticlockwise() = 0;
  virtual void rotateClockwise() = 0;
  virtual void flipVertically() = 0;
  virtual void flipHorizontally() = 0;
  virtual void rescanDisk() = 0;
  virtual void rescanSelected(wxCommandEvent& event) = 0;
  // The settings dialog changed a limit of the disk panel: queues the panel's event carrying
  // the new value; nothing by default.
  virtual void maxDepthChanged(int value);
  virtual void maxSiblingsChanged(int value);
  virtual void maxSizeThresholdChanged(int value);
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
  // The diagram of the page whose renderer is `renderer` (the client data of the diagram's
  // events); null when no page has it.
  virtual DiagramLink* diagramOf(const void* renderer) = 0;
};

// The contents and the properties pane: they show what is selected in a diagram.
class SelectionPaneLink {
 public:
  virtual ~SelectionPaneLink() = default;
  virtual wxWindow* window() = 0;
  virtual void showSelection(qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root) = 0;
  // The diagram whose renderer this is was rebuilt (a scan, a limit, Unhide, Refresh): the
  // pane follows what it now shows and selects; nothing by default.
  virtual void onDiagramUpdated(qk::GraphView* /*renderer*/) {}
  // Repaints the pane when it shows a drive's page (the properties pane); nothing by default.
  virtual void refreshDrivePage() {}
  // The diagram goes away with its page: the pane no longer uses it; nothing by default.
  virtual void diagramClosing(DiagramLink* /*diagram*/) {}
  // The values of the drive or folder shown may have changed: the pane reads them again
  // (the properties pane); nothing by default.
  virtual void refreshValues() {}
};
