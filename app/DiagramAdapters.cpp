/*
 * Joins the main frame and the disk diagram without either using the other's classes directly.
 * Calls from the frame pass through a NotebookAdapter to a PageAdapter and its DiagramAdapter,
 * which forward them to the notebook, panel and canvas. Calls from the diagram go the other way
 * through KestrixDiagramHost, which finds the application and its main window anew for each call
 * and does nothing when the window it needs is absent. The list of live notebook links ties the
 * two directions together: a closing page is looked up there so that its link can be dropped.
 */
#include "app/DiagramAdapters.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/clntdata.h>

#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "app/PaneBuilders.h"
#include "app/PaneLinks.h"
#include "diagram/DiskGraphPrintout.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPane.h"
#include "diagram/DiskPanel.h"
#include "diagram/DiskPanelEvents.h"
#include "diagram/PrintPreviewFrame.h"
#include "graph/Subgraph.h"

namespace {

// Forwards to one canvas and keeps only a reference to it, so it must not be used once the canvas
// is gone.
class DiagramAdapter : public DiagramLink {
 public:
  explicit DiagramAdapter(DiskGraphView& canvas) : canvas_(canvas) {}
  // A canvas without a drive record has no graph either; callers must expect null.
  qk::Graph* diskGraph() override { return canvas_.driveRecord() != nullptr ? canvas_.driveRecord()->graph : nullptr; }
  DriveRecord* driveRecord() override { return canvas_.driveRecord(); }
  void refresh(bool erase) override { canvas_.Refresh(erase); }
  qk::GraphView& view() override { return *canvas_.renderer(); }
  // The lock is handed to the caller, who holds the diagram until the returned object goes out of
  // scope. The mutex is recursive, so a thread that holds it can call code that locks it again.
  std::unique_lock<std::recursive_mutex> lock() override {
    return std::unique_lock<std::recursive_mutex>(canvas_.mutex());
  }
  wxWindow* canvas() override { return &canvas_; }
  void hideSelected() override { canvas_.folderOps().hideSelected(); }
  void removeSelected(bool recycle) override { canvas_.folderOps().removeSelected(recycle); }
  bool hasHiddenFolders() override { return !canvas_.hiddenFolders().empty(); }
  void selectionChanged() override { canvas_.renderer()->selectionChanged(); }
  void unfadePaths(const EntryList& vertices, const EntryList& edges, std::uint64_t vertexIndex,
                   std::uint64_t edgeIndex) override {
    canvas_.renderer()->unfadePaths(vertices, edges, vertexIndex, edgeIndex);
  }
  void unfadeSubtrees(const EntryList& vertices, const EntryList& edges, std::uint64_t vertexIndex,
                      std::uint64_t edgeIndex) override {
    canvas_.renderer()->unfadeSubtrees(vertices, edges, vertexIndex, edgeIndex);
  }
  void updateFolderViews() override { canvas_.folderIcons().updateFolderViews(); }
  // The renderer and its drawing tools each keep their own flag; both must change together, or one
  // would draw for the printer and the other for the screen.
  void setPrinting(bool printerFlag) override {
    canvas_.renderer()->printing = printerFlag;
    canvas_.renderer()->getDrawingTools()->printMode = printerFlag;
  }
  wxPrintout* createPrintout() override { return new DiskGraphPrintout(canvas_); }
  wxFrame* createPreviewFrame(wxPrintPreview* preview, wxWindow* parent, const wxString& title, const wxSize& size,
                              long style) override {
    return new QelPrintPreviewFrame(preview, parent, title, wxDefaultPosition, size, style);
  }

 private:
  DiskGraphView& canvas_;
};

// The diagram's link is made once, in the constructor. A panel that has no diagram at that moment
// answers null from diagram() for as long as this link lives.
class PageAdapter : public DiskPageLink {
 public:
  explicit PageAdapter(DiskPanel& panel) : panel_(panel) {
    if (panel.diagram != nullptr) diagram_ = std::make_unique<DiagramAdapter>(*panel.diagram);
  }
  DriveRecord* driveRecord() override { return panel_.driveRecord; }
  DiagramLink* diagram() override { return diagram_.get(); }
  DiskPanel& panel() const { return panel_; }
  void selectAll() override { run(&DiskPanel::selectAll); }
  void invertSelection() override { run(&DiskPanel::invertSelection); }
  // The searches are the page's commands 6026 and 6061, handled by the page alone.
  void findAndSelect(wxCommandEvent& event) override { send(event, 6026); }
  void findDuplicateFiles(wxCommandEvent& event) override { send(event, 6061); }
  void emptyRecycleBin() override { run(&DiskPanel::emptyRecycleBin); }
  void hierarchicalLayout() override { run(&DiskPanel::hierarchicalLayout); }
  void radialLayout() override { run(&DiskPanel::radialLayout); }
  void forceDirectedLayout() override { run(&DiskPanel::forceDirectedLayout); }
  void rotateAnticlockwise() override { run(&DiskPanel::rotateAnticlockwise); }
  void rotateClockwise() override { run(&DiskPanel::rotateClockwise); }
  void flipVertically() override { run(&DiskPanel::flipVertically); }
  void flipHorizontally() override { run(&DiskPanel::flipHorizontally); }
  void rescanDisk() override { run(&DiskPanel::rescanDisk); }
  void rescanSelected(wxCommandEvent& event) override { panel_.rescanSelected(event); }
  void maxDepthChanged(int value) override { queuePanelEvent(&panel_, EVT_MAX_DEPTH_CHANGED, wxString(), value); }
  void maxSiblingsChanged(int value) override {
    queuePanelEvent(&panel_, EVT_MAX_SIBLINGS_CHANGED, wxString(), value);
  }
  void maxSizeThresholdChanged(int value) override {
    queuePanelEvent(&panel_, EVT_MAX_SIZE_THRESHOLD_CHANGED, wxString(), value);
  }

 private:
  // Calls the panel's handler directly with a fresh menu event, past the event tables. The event
  // carries no command id or text, so only handlers that need neither can be run this way.
  void run(void (DiskPanel::*command)(wxCommandEvent&)) {
    wxCommandEvent event(wxEVT_MENU);
    (panel_.*command)(event);
  }
  // Works on a copy, so the caller's event keeps its own id and type. ProcessEventLocally does not
  // pass an unhandled event up to the parent windows, which keeps the command from reaching the
  // main frame by that way.
  void send(const wxCommandEvent& original, int id) {
    wxCommandEvent event(original);
    event.SetId(id);
    event.SetEventType(wxEVT_MENU);
    panel_.GetEventHandler()->ProcessEventLocally(event);
  }

  DiskPanel& panel_;
  std::unique_ptr<DiagramAdapter> diagram_;
};

// Lives in the notebook's client data, so it goes with the window. A page is found through
// the notebook, so a page that went leaves no gap; its link goes with it (forget).
class NotebookAdapter : public DiskNotebookLink, public wxClientData {
 public:
  explicit NotebookAdapter(DiskPane& pane) : pane_(pane) {
    // Page numbers run from 0 without gaps, so the first null panel marks the end. Pages added to
    // the notebook later get no link here.
    for (int i = 0; pane.panel(i) != nullptr; ++i) pages_.push_back(std::make_unique<PageAdapter>(*pane.panel(i)));
    live().push_back(this);
  }
  // wxWidgets deletes client data from the event handler base's destructor, when the DiskPane part
  // is already destroyed, so nothing here may use pane_. The search finds this link because the
  // constructor entered it and copying is ruled out.
  ~NotebookAdapter() override { live().erase(std::find(live().begin(), live().end(), this)); }
  NotebookAdapter(const NotebookAdapter&) = delete;
  NotebookAdapter& operator=(const NotebookAdapter&) = delete;
  wxWindow* window() override { return &pane_; }
  int selection() const override { return pane_.GetSelection(); }
  DiskPageLink* page(int i) override { return linkOf(pane_.panel(i)); }
  // The link of the panel; null when the panel is none of this notebook's pages.
  PageAdapter* linkOf(const DiskPanel* panel) {
    // Compares panel addresses, not positions, so the order of pages_ need not match the
    // notebook's.
    auto found = std::find_if(pages_.begin(), pages_.end(), [panel](const auto& page) { return &page->panel() == panel; });
    return panel != nullptr && found != pages_.end() ? found->get() : nullptr;
  }
  // Destroys the page's link and the diagram link inside it; pointers to either that were handed
  // out earlier are invalid afterwards.
  void forget(const DiskPanel& panel) {
    pages_.erase(std::remove_if(pages_.begin(), pages_.end(), [&panel](const auto& page) { return &page->panel() == &panel; }),
                 pages_.end());
  }
  // The notebooks' links that exist now.
  static std::vector<NotebookAdapter*>& live() {
    static std::vector<NotebookAdapter*> adapters;
    return adapters;
  }
  wxString pageCaption(int i) override { return pane_.pageCaption(i); }
  void updatePageCaption() override { pane_.updatePageCaption(pane_.GetSelection()); }
  // The comparison is by plain address, so `renderer` must hold the address of the object's
  // GraphView part. It is never dereferenced, and an unknown address gives null.
  DiagramLink* diagramOf(const void* renderer) override {
    for (auto& page : pages_) {
      DiagramLink* diagram = page->diagram();
      if (diagram != nullptr && &diagram->view() == renderer) return diagram;
    }
    return nullptr;
  }

 private:
  DiskPane& pane_;
  std::vector<std::unique_ptr<PageAdapter>> pages_;
};

// Null when there is no main window and also when it is of another class, since dynamic_cast
// passes a null pointer through; one test by the caller covers both.
KestrixMainFrame* frameOf(DiagramHost& host) { return dynamic_cast<KestrixMainFrame*>(host.mainFrame()); }

}  // namespace

Settings& KestrixDiagramHost::settings() { return Kestrix::get()->settings; }
GlobalData& KestrixDiagramHost::globalData() { return Kestrix::get()->globalData; }

MainFrame* KestrixDiagramHost::mainFrame() {
  Kestrix* app = Kestrix::get();
  return app != nullptr ? app->mainFrame.load() : nullptr;
}

// Takes ownership of the event: wxQueueEvent passes it to the frame's queue, and without a frame
// it is deleted here. The caller must not touch it afterwards in either case.
void KestrixDiagramHost::queueEvent(wxEvent* event) {
  if (MainFrame* frame = mainFrame())
    wxQueueEvent(frame, event);
  else
    delete event;
}

// Runs the handler before returning, unlike queueEvent, so the caller must be on the main thread.
void KestrixDiagramHost::autoFadingNow(wxCommandEvent& event) {
  if (KestrixMainFrame* frame = frameOf(*this)) frame->onAutoFading(event);
}

void KestrixDiagramHost::logVerbose(const wxString& text) {
  if (MainFrame* frame = mainFrame()) frame->logVerbose(text);
}

void KestrixDiagramHost::runUnhide() {
  if (KestrixMainFrame* frame = frameOf(*this)) {
    wxCommandEvent event(wxEVT_MENU, 6050);
    frame->onUnhide(event);
  }
}

// A rebuilt diagram: the contents pane selects its folders again and lists them, then the
// properties pane shows what is selected now.
void KestrixDiagramHost::diagramUpdated(DiskGraphView_& renderer) {
  KestrixMainFrame* frame = frameOf(*this);
  if (frame == nullptr) return;
  // Either pane may be missing, so each is tested on its own and one still gets the update without
  // the other.
  if (frame->contentsPane != nullptr) frame->contentsPane->onDiagramUpdated(&renderer);
  if (frame->propertiesPane != nullptr) frame->propertiesPane->onDiagramUpdated(&renderer);
}

void KestrixDiagramHost::valuesChanged() {
  KestrixMainFrame* frame = frameOf(*this);
  if (frame != nullptr && frame->propertiesPane != nullptr) frame->propertiesPane->refreshValues();
}

// A drive page's values changed: the properties pane shows them when it shows the drive page.
void KestrixDiagramHost::refreshDrivePage() {
  KestrixMainFrame* frame = frameOf(*this);
  if (frame != nullptr && frame->propertiesPane != nullptr) frame->propertiesPane->refreshDrivePage();
}

// Searches each live notebook for the page; a page that none of them knows is ignored. Returning
// right after the match is enough, as a panel belongs to one notebook.
void KestrixDiagramHost::pageClosing(DiskPanel& page) {
  for (NotebookAdapter* notebook : NotebookAdapter::live()) {
    PageAdapter* link = notebook->linkOf(&page);
    if (link == nullptr) continue;
    KestrixMainFrame* frame = frameOf(*this);
    // Must come before forget(), which destroys the diagram link the frame is being told to
    // release.
    if (frame != nullptr && link->diagram() != nullptr) frame->diagramClosing(link->diagram());
    notebook->forget(page);
    return;
  }
}

void KestrixDiagramHost::setActivePane(wxWindow* window) {
  if (KestrixMainFrame* frame = frameOf(*this)) frame->setActivePane(window);
}

wxString KestrixDiagramHost::systemDrive() {
  Kestrix* app = Kestrix::get();
  return app != nullptr ? app->systemDrive : wxString();
}

KestrixDiagramHost& KestrixDiagramHost::instance() {
  // Built at the first call and kept until the process ends, so the panes can hold a reference to
  // it.
  static KestrixDiagramHost host;
  return host;
}

void installDiskPane() {
  paneBuilders().disks = [](wxWindow* parent) -> DiskNotebookLink* {
    const wxSize client = parent->GetClientSize();
    auto* pane = new DiskPane(KestrixDiagramHost::instance(), parent, client.x, client.y);
    auto* link = new NotebookAdapter(*pane);
    // The window now owns the link and deletes it with itself. The pointer returned below is for
    // use only, and the caller must not delete it.
    pane->SetClientObject(link);
    return link;
  };
}
