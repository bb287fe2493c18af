/*
 * Lets a main frame be built and driven without its real disk notebook, diagrams and side panes.
 * installFakeBuilders fills the shared paneBuilders() set; when the frame runs those builders,
 * they create fakes owned by a FakePanes and hand back plain pointers. From then on the frame
 * reaches a FakePage through the notebook and a FakeDiagram through the page, and their actions
 * add lines to the CallLog in FakePanes. The pages share the graph of its ViewFixture. The
 * FakePanes therefore has to stay in place until the frame is gone.
 */
#pragma once
// Fake pane links for the main-frame tests: panels as their windows, every call recorded in
// order in one shared log ("page0.selectAll", "properties.show", "diagram.unfadePaths" ...).
// The links belong to the test; their panels belong to the frame.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/panel.h>

#include "app/PaneBuilders.h"
#include "app/PaneLinks.h"
#include "disk/DriveRecord.h"
#include "graph/Graph.h"
#include "graphview/GraphView.h"
#include "graphview/ViewTestSupport.h"

namespace fakes {

using CallLog = std::vector<std::string>;

// The getters answer from public fields that a test or FakePage fills in, while the action methods
// just add a line to the log. The log is held by reference and has to outlive the diagram.
class FakeDiagram : public DiagramLink {
 public:
  explicit FakeDiagram(CallLog& log) : log_(log) {}
  qk::Graph* diskGraph() override { return graph; }
  DriveRecord* driveRecord() override { return record; }
  void refresh(bool erase) override { log_.push_back(erase ? "diagram.refresh(erase)" : "diagram.refresh"); }
  // Dereferences renderer, so that field has to be set first; FakePage's constructor does this for
  // the diagram of a page.
  qk::GraphView& view() override { return *renderer; }
  // The returned lock already holds the mutex and releases it when destroyed. Because the mutex is
  // recursive, a thread that holds it can call lock() again, while another thread waits.
  std::unique_lock<std::recursive_mutex> lock() override { return std::unique_lock<std::recursive_mutex>(mutex); }
  wxWindow* canvas() override { return nullptr; }
  void hideSelected() override { log_.push_back("diagram.hideSelected"); }
  void removeSelected(bool recycle) override { log_.push_back(recycle ? "diagram.recycle" : "diagram.delete"); }
  bool hasHiddenFolders() override { return hidden; }
  void selectionChanged() override { log_.push_back("diagram.selectionChanged"); }
  // The two 64-bit arguments are left unnamed and do not reach the log.
  void unfadePaths(const EntryList& vertices, const EntryList& edges, std::uint64_t, std::uint64_t) override {
    unfadeCall("unfadePaths", vertices, edges);
  }
  void unfadeSubtrees(const EntryList& vertices, const EntryList& edges, std::uint64_t, std::uint64_t) override {
    unfadeCall("unfadeSubtrees", vertices, edges);
  }
  void updateFolderViews() override { log_.push_back(owner + ".updateFolderViews"); }
  void setPrinting(bool printerFlag) override { log_.push_back(printerFlag ? "diagram.setPrinting(printer)" : "diagram.setPrinting"); }
  // An empty makePrintout gives null, so a test sets it only when it needs a printout;
  // makePreviewFrame works the same way.
  wxPrintout* createPrintout() override { return makePrintout ? makePrintout() : nullptr; }
  wxFrame* createPreviewFrame(wxPrintPreview* preview, wxWindow* parent, const wxString& title, const wxSize& size,
                              long style) override {
    return makePreviewFrame ? makePreviewFrame(preview, parent, title, size, style) : nullptr;
  }

  qk::Graph* graph = nullptr;
  DriveRecord* record = nullptr;
  qk::GraphView* renderer = nullptr;  // set by tests that use the view
  bool hidden = false;
  std::recursive_mutex mutex;  // the diagram's mutex
  // The other log lines of a diagram keep the fixed prefix "diagram.", so with several pages only
  // the updateFolderViews lines tell whose diagram was called.
  std::string owner = "diagram";  // the page's name in the lines of updateFolderViews
  std::function<wxPrintout*()> makePrintout;
  std::function<wxFrame*(wxPrintPreview*, wxWindow*, const wxString&, const wxSize&, long)> makePreviewFrame;
  // What the unfade calls saw: the lists' sizes and whether every Unfaded was clear then.
  std::function<std::string()> unfadeProbe;

 private:
  void unfadeCall(const char* name, const EntryList& vertices, const EntryList& edges) {
    // Two vertices and one edge passed to unfadePaths give "diagram.unfadePaths(2,1)", followed by
    // the probe's text if there is a probe.
    std::string line = std::string("diagram.") + name + "(" + std::to_string(vertices.size()) + "," +
                       std::to_string(edges.size()) + ")";
    // The probe runs inside the call, so it sees the state at that moment and not what the caller
    // makes of it afterwards.
    if (unfadeProbe) line += unfadeProbe();
    log_.push_back(line);
  }
  CallLog& log_;
};

// The diagram keeps pointers to this page's record and view, so a page has to stay at one address.
// FakeNotebook holds its pages through unique_ptr, which lets its vector grow without moving them.
class FakePage : public DiskPageLink {
 public:
  // The page's renderer: `renderer`, or a view of its own over the world's sets.
  FakePage(CallLog& log, int index, qk::test::ViewFixture& world, qk::GraphView* renderer)
      : diagram_(log), log_(log), name_("page" + std::to_string(index)) {
    if (renderer == nullptr) {
      ownView_ = std::make_unique<qk::test::TestGraphView>(&world.vertexViewFormal, &world.edgeViewFormal);
      renderer = ownView_.get();
    }
    diagram_.renderer = renderer;
    diagram_.owner = name_;
    // The diagram and the drive record point at the same graph, so code that reaches it by either
    // way sees the same vertices.
    diagram_.graph = world.graph;
    diagram_.record = &record;
    record.graph = world.graph;
  }
  DriveRecord* driveRecord() override { return &record; }
  // Clearing hasDiagram makes the page look as if it had no diagram, though a test still reaches
  // it through fakeDiagram().
  DiagramLink* diagram() override { return hasDiagram ? &diagram_ : nullptr; }
  void startUpdateScan() override { call("startUpdateScan"); }
  void selectAll() override { call("selectAll"); }
  void invertSelection() override { call("invertSelection"); }
  void findAndSelect(wxCommandEvent& event) override { call("findAndSelect", event); }
  void findDuplicateFiles(wxCommandEvent& event) override { call("findDuplicateFiles", event); }
  void emptyRecycleBin() override { call("emptyRecycleBin"); }
  void hierarchicalLayout() override { call("hierarchicalLayout"); }
  void radialLayout() override { call("radialLayout"); }
  void forceDirectedLayout() override { call("forceDirectedLayout"); }
  void rotateAnticlockwise() override { call("rotateAnticlockwise"); }
  void rotateClockwise() override { call("rotateClockwise"); }
  void flipVertically() override { call("flipVertically"); }
  void flipHorizontally() override { call("flipHorizontally"); }
  void rescanDisk() override { call("rescanDisk"); }
  void rescanSelected(wxCommandEvent& event) override { call("rescanSelected", event); }
  // The temporary string lives until the end of the full expression, so its pointer stays valid
  // while call() copies the text. The value 3 on page 0 is logged as "page0.maxDepthChanged(3)".
  void maxDepthChanged(int value) override { call(("maxDepthChanged(" + std::to_string(value) + ")").c_str()); }
  void maxSiblingsChanged(int value) override { call(("maxSiblingsChanged(" + std::to_string(value) + ")").c_str()); }
  void maxSizeThresholdChanged(int value) override {
    call(("maxSizeThresholdChanged(" + std::to_string(value) + ")").c_str());
  }

  FakeDiagram& fakeDiagram() { return diagram_; }
  DriveRecord record;
  bool hasDiagram = true;
  // The client data of the last event a forwarder got.
  void* lastClientData = nullptr;

 private:
  void call(const char* what) { log_.push_back(name_ + "." + what); }
  void call(const char* what, wxCommandEvent& event) {
    // Kept as a plain pointer without ownership. Each forwarded event overwrites it, and actions
    // without an event leave it as it was.
    lastClientData = event.GetClientData();
    call(what);
  }
  // Declared before diagram_, which points at it, so it is destroyed after the diagram. It stays
  // empty when the page was given a renderer.
  std::unique_ptr<qk::test::TestGraphView> ownView_;
  FakeDiagram diagram_;
  CallLog& log_;
  std::string name_;
};

class FakeNotebook : public DiskNotebookLink {
 public:
  // Page 0 draws with the world's view, the others with views of their own.
  FakeNotebook(wxWindow* parent, int pages, CallLog& log, qk::test::ViewFixture& world)
      : panel_(new wxPanel(parent)), log_(log) {
    for (int i = 0; i < pages; ++i) {
      pages_.push_back(std::make_unique<FakePage>(log, i, world, i == 0 ? world.view.get() : nullptr));
    }
    // With no pages the selection is -1, for which page() returns null and pageCaption() returns
    // "none".
    selected = pages > 0 ? 0 : -1;
  }
  wxWindow* window() override { return panel_; }
  int selection() const override { return selected; }
  DiskPageLink* page(int i) override { return fakePage(i); }
  wxString pageCaption(int i) override { return i < 0 ? "none" : "C:\\ (page " + std::to_string(i) + ")"; }
  void updatePageCaption() override { log_.push_back("notebook.updatePageCaption"); }
  DiagramLink* diagramOf(const void* renderer) override {
    for (auto& page : pages_) {
      // Views are matched by address. Null is ruled out first, as it would otherwise match a page
      // whose renderer is null. The result comes from diagram(), so a matching page with
      // hasDiagram cleared also gives null.
      if (renderer != nullptr && page->fakeDiagram().renderer == renderer) return page->diagram();
    }
    return nullptr;
  }

  FakePage* fakePage(int i) {
    // The sign is tested before the cast, because a negative int would turn into a huge size_t. An
    // index outside the pages gives null.
    return i >= 0 && static_cast<size_t>(i) < pages_.size() ? pages_[static_cast<size_t>(i)].get() : nullptr;
  }
  int selected;

 private:
  wxPanel* panel_;
  std::vector<std::unique_ptr<FakePage>> pages_;
  CallLog& log_;
};

// The arguments of one showSelection call, kept as plain pointers without ownership.
struct Shown {
  qk::Graph* graph;
  DiagramLink* diagram;
  qk::Vertex* root;
};

class FakeSelectionPane : public SelectionPaneLink {
 public:
  FakeSelectionPane(wxWindow* parent, const char* name, CallLog& log) : panel_(new wxPanel(parent)), name_(name), log_(log) {}
  wxWindow* window() override { return panel_; }
  void showSelection(qk::Graph* graph, DiagramLink* diagram, qk::Vertex* root) override {
    // Both lists grow together, so entry i of each describes the same call; shownGraphs serves
    // tests that need just the graph or the number of calls.
    shownGraphs.push_back(graph);
    shown.push_back({graph, diagram, root});
    log_.push_back(name_ + ".show");
  }
  void onDiagramUpdated(qk::GraphView* renderer) override {
    updatedRenderers.push_back(renderer);
    log_.push_back(name_ + ".onDiagramUpdated");
  }
  void refreshValues() override { log_.push_back(name_ + ".refreshValues"); }
  std::vector<qk::Graph*> shownGraphs;
  std::vector<Shown> shown;
  std::vector<qk::GraphView*> updatedRenderers;

 private:
  wxPanel* panel_;
  std::string name_;
  CallLog& log_;
};

// The view-level sets of the fake renderers: the defaults with Unfaded.
inline qk::test::Levels fadingLevels() {
  qk::test::Levels levels;
  // Unfaded goes into both the vertex and the edge set, matching the unfade calls, which take a
  // list of each.
  levels.vertexView.push_back(&qk::prototypeOf<qk::Unfaded>());
  levels.edgeView.push_back(&qk::prototypeOf<qk::Unfaded>());
  return levels;
}

// The links the fake builders made, and the log of their calls. The world (graph, space and
// page 0's view) outlives the links.
struct FakePanes {
  qk::test::ViewFixture world{fadingLevels()};
  // Declared ahead of the links, which hold references to it, so it is destroyed after them.
  CallLog log;
  std::unique_ptr<FakeNotebook> disks;
  std::unique_ptr<FakeSelectionPane> contents;
  std::unique_ptr<FakeSelectionPane> properties;
  std::vector<DiagramLink*> unhideDialogs;  // the diagrams the unhide dialog ran over
};

// Installs fake builders (a notebook with `pages` pages) that record what they made.
inline void installFakeBuilders(FakePanes& made, int pages) {
  // The builders capture made by reference and stay installed after this function returns, so they
  // have to be replaced, or not run again, once made is gone. Running one a second time destroys
  // the link it made before, and pointers to that link become stale.
  paneBuilders().disks = [&made, pages](wxWindow* parent) {
    made.disks = std::make_unique<FakeNotebook>(parent, pages, made.log, made.world);
    return made.disks.get();
  };
  paneBuilders().contents = [&made](wxWindow* parent) {
    made.contents = std::make_unique<FakeSelectionPane>(parent, "contents", made.log);
    return made.contents.get();
  };
  paneBuilders().properties = [&made](wxWindow* parent) {
    made.properties = std::make_unique<FakeSelectionPane>(parent, "properties", made.log);
    return made.properties.get();
  };
  // Nothing is shown, so the test does not block; the parent window is ignored and the diagram
  // pointer is stored as given.
  paneBuilders().runUnhideDialog = [&made](wxWindow*, DiagramLink* diagram) {
    made.unhideDialogs.push_back(diagram);
    made.log.push_back("unhideDialog");
  };
}

}  // namespace fakes
