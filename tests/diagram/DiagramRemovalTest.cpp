// Folders the update scan removes from the disk graph leave the diagram first: the shown
// subgraph, the folder sets and lists, currentFolder and the renderer's entries. A page
// stand-in forwards the scan's calls to the canvas, as the drive page does.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include <wx/dcmemory.h>

#include "DiagramFixture.h"
#include "disk/StoreFixture.h"

namespace {

class CanvasPage : public DiskPanelLink {
 public:
  std::recursive_mutex& diagramMutex() override { return canvas->mutex(); }
  void postScanStarted() override {}
  void postScanPulse() override {}
  void postScanText(const std::wstring&) override {}
  void postScanFinished() override {}
  void removingFolder(qk::Vertex* folder) override { canvas->removingFolder(folder); }
  DiskGraphView* canvas = nullptr;
};

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Drive C:'s graph, built in memory and up to date: tops t0..t19, each with middles m0..m9
// of their own sizes (t0 the largest), each with leaves l0..l99 (20,220 folders). On disk are
// only what the scans read: the tops, and the middles of t16..t19. The diagram shows depth 3,
// width 8: t0..t7 and 720 folders below them.
class RemovalTest : public ::testing::Test {
 protected:
  RemovalTest() {
    for (int t = 0; t < 20; ++t) drives_.folder("c/t" + std::to_string(t));
    for (int t = 16; t < 20; ++t)
      for (int m = 0; m < 10; ++m) drives_.folder("c/t" + std::to_string(t) + "/m" + std::to_string(m));
    drives_.mapDrives({{'C', "c"}});
    prepareStore(data_, settings_, pool_);
    c_ = &driveOf(data_, L'C');
    data_.scans().createDiskGraph(*c_);
    byPath_[L""] = c_->rootVertex;
    for (int t = 0; t < 20; ++t)
      for (int m = 0; m < 10; ++m) {
        const std::wstring middle = L"t" + std::to_wstring(t) + L"\\m" + std::to_wstring(m);
        folder(middle)
            ->ownProperties()
            ->at<filesy::Size>(data_.schema().propertyIndex[PropertySchema::vertexSize])
            .set((1 + (19 - t) * 10 + m) * MB);
        for (int l = 0; l < 100; ++l) folder(middle + L"\\l" + std::to_wstring(l));
      }
    c_->graph->updateIncidenceLists(true);
    filesy::SubtreeSizeCalculator(c_->graph, c_->rootVertex).run();
    host_.data = &data_;
    frame_ = new wxFrame(nullptr, wxID_ANY, "diagram", wxDefaultPosition, wxSize(800, 600));
    canvas_ = std::make_unique<DiskGraphView>(host_, c_, 3, 8, 0, frame_);
    page_.canvas = canvas_.get();
    c_->diskPanel = &page_;
  }
  ~RemovalTest() override {
    c_->diskPanel = nullptr;
    c_->updateScan.closeEvent();
    canvas_.reset();
    frame_->Destroy();
    pumpEvents();
  }

  qk::Vertex* folder(const std::wstring& path) { return fixtureFolder(data_, *c_, byPath_, path); }
  // Puts folders of a subtree about to go into every set and list the canvas keeps.
  void fillSets(const std::wstring& top) {
    DiskGraphView& view = *canvas_;
    std::lock_guard<std::recursive_mutex> lock(view.mutex());
    view.addedFolders().insert(folder(top + L"\\m1\\l1"));
    view.collapsedFolders().insert(folder(top + L"\\m2"));
    view.collapsedFolders().insert(folder(top + L"\\m8\\l99"));
    view.hiddenFolders().push_back(folder(top + L"\\m3"));
    view.menus().subfolderCandidates().push_back(folder(top + L"\\m4\\l50"));
    view.currentFolder() = folder(top + L"\\m5\\l5");
  }
  // The folders at or below the paths.
  std::set<qk::Vertex*> subtrees(const std::vector<std::wstring>& paths) {
    std::set<qk::Vertex*> found;
    for (const auto& [path, vertex] : byPath_)
      for (const std::wstring& top : paths)
        if (path == top || path.rfind(top + L"\\", 0) == 0) found.insert(vertex);
    return found;
  }
  void forget(const std::set<qk::Vertex*>& removed) {
    for (auto entry = byPath_.begin(); entry != byPath_.end();)
      entry = removed.count(entry->second) != 0 ? byPath_.erase(entry) : std::next(entry);
  }
  void expectGone(const std::set<qk::Vertex*>& removed) {
    DiskGraphView& view = *canvas_;
    std::lock_guard<std::recursive_mutex> lock(view.mutex());
    std::size_t leftInGraph = 0, leftInSubgraph = 0, leftInViews = 0, leftInSets = 0;
    for (qk::Vertex* vertex : removed) {
      leftInGraph += c_->graph->containsVertex(vertex);
      leftInSubgraph += view.subgraph()->containsVertex(vertex);
      leftInViews += view.renderer()->vertexMap().count(vertex);
      leftInSets +=
          view.addedFolders().count(vertex) + view.collapsedFolders().count(vertex) +
          std::count(view.hiddenFolders().begin(), view.hiddenFolders().end(), vertex) +
          std::count(view.menus().subfolderCandidates().begin(), view.menus().subfolderCandidates().end(), vertex) +
          (view.currentFolder() == vertex);
    }
    EXPECT_EQ(leftInGraph, 0u);
    EXPECT_EQ(leftInSubgraph, 0u);
    EXPECT_EQ(leftInViews, 0u);
    EXPECT_EQ(leftInSets, 0u);
    EXPECT_EQ(view.currentFolderProperties(), nullptr);
  }
  // Paints the whole diagram into a bitmap under the mutex, as the paint handler does.
  void draw() {
    DiskGraphView& view = *canvas_;
    std::lock_guard<std::recursive_mutex> lock(view.mutex());
    DiskGraphView_& renderer = *view.renderer();
    renderer.getDrawingTools()->init(&dc_, {0, 0});
    qk::Rectangle area = renderer.getBoundingRectangle();
    renderer.clear(area);
    renderer.draw(area);
    renderer.getDrawingTools()->releaseContexts();
  }

  DriveFixture drives_;
  ThreadPool pool_{4};
  Settings settings_;
  GlobalData data_;
  FakeHost host_;
  CanvasPage page_;
  DriveRecord* c_ = nullptr;
  wxFrame* frame_ = nullptr;
  std::unique_ptr<DiskGraphView> canvas_;
  std::map<std::wstring, qk::Vertex*> byPath_;
  wxBitmap bitmap_{1200, 1200};
  wxMemoryDC dc_{bitmap_};
};

// Each round removes two tops and a middle folder on disk; the scan removes them from the
// graph while the main thread rebuilds and draws (even rounds) or only draws (odd rounds: then
// nothing but the scan's own call can have taken them out of the diagram).
TEST_F(RemovalTest, UpdateScanRemovesShownFoldersWhileTheDiagramRebuildsAndDraws) {
  for (int round = 0; round < 4; ++round) {
    const std::string top = "t" + std::to_string(19 - round);
    const std::vector<std::string> gone{"t" + std::to_string(2 * round), "t" + std::to_string(2 * round + 1),
                                        top + "/m0"};
    const std::vector<std::wstring> paths{wide(gone[0]), wide(gone[1]), wide(top) + L"\\m0"};
    fillSets(paths[0]);
    fillSets(paths[1]);
    canvas_->showFolder(folder(paths[0] + L"\\m9\\l77"), true);
    canvas_->showFolder(folder(paths[2]), true);
    ASSERT_TRUE(canvas_->subgraph()->containsVertex(folder(paths[0] + L"\\m9\\l77")));
    ASSERT_TRUE(canvas_->subgraph()->containsVertex(folder(paths[2])));
    const std::set<qk::Vertex*> removed = subtrees(paths);
    for (const std::string& path : gone) std::filesystem::remove_all(drives_.host("c/" + path));
    {
      std::lock_guard<std::recursive_mutex> lock(canvas_->mutex());
      data_.scans().setFolderUpToDate(*c_, c_->rootVertex, false);
      data_.scans().setFolderUpToDate(*c_, folder(wide(top)), false);
    }
    c_->startUpdateScan();
    for (int passes = 0; !c_->updateScan.isIdle() || passes == 0; ++passes) {
      if (round % 2 == 0) canvas_->buildSubgraph(-1, -1, -1);
      draw();
      // A pause, not a yield: the scan waits for the diagram's lock, which a thread that takes
      // it again at once may keep from it for good.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(c_->updateScan.wait(10000), 0);
    ASSERT_FALSE(c_->updateScan.failed.load());
    expectGone(removed);
    forget(removed);
    draw();
  }
}

}  // namespace
