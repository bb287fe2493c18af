// Dropping a folder edge's parent end onto another folder moves the folder on disk.
#include <filesystem>

#include "DiagramFixture.h"
#include "disk/DriveFixture.h"
#include "disk/PathElements.h"

namespace {

// Keeps a folder tree on disk and a matching one in the graph, then drops the parent end of F's
// edge on other folders. x/b/F exists only on disk, so the name clash there cannot be seen in the
// graph.
class MoveTest : public DiagramTest {
 protected:
  MoveTest() {
    drives_.file("x/a/F/g/g1", "g");
    drives_.folder("x/b/F");
    drives_.folder("y/b");
    drives_.mapDrives({{'C', ""}});
    folder(L"x\\a\\F", 5 * MB);
    folder(L"x\\a\\F\\g", MB);
    folder(L"x\\b", MB);
    folder(L"y\\b", 2 * MB);
    canvas(4, 5, 0);
  }
  // F's edge to its parent was added before the one to g, so it comes first. The renderer's call
  // does more than answer: when it accepts the drop, the folder has been moved on disk by the time
  // it returns.
  bool drop(const std::wstring& newParent) {
    qk::Edge* edge = record_.graph->incidentEdges(folder(L"x\\a\\F")).front();
    return canvas_->renderer()->canChangeFirstVertex(canvas_->renderer()->edgeMap().at(edge), folder(newParent));
  }
  // consume answers false for a registered path, hence the negation.
  bool registered(const std::wstring& path) {
    return !data_.ownChanges().ignoreOnce.consume(ownChangeKey(L'C', splitPathElements(path).names));
  }
  bool onDisk(const std::string& relative) { return std::filesystem::exists(drives_.host(relative)); }

  DriveFixture drives_;
};

TEST_F(MoveTest, RefusedDropsChangeNothing) {
  // What runs: the update scan, the folder search, the duplicate search.
  struct Case {
    const char* name;
    std::wstring target;
    bool running[3];
  };
  const Case cases[] = {{"onto itself", L"x\\a\\F", {}},
                        {"onto its child", L"x\\a\\F\\g", {}},
                        {"onto its parent", L"x\\a", {}},
                        {"during an update scan", L"y\\b", {true, false, false}},
                        {"during a folder search", L"y\\b", {false, true, false}},
                        {"during a duplicate search", L"y\\b", {false, false, true}},
                        {"onto a taken name", L"x\\b", {}}};
  // Must keep the order of the running columns; a false flag marks that operation as running.
  std::atomic<bool>* neverRun[] = {&record_.updateScan.neverRun, &record_.search->neverRun,
                                   &record_.dupSearch->neverRun};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) *neverRun[i] = !c.running[i];
    EXPECT_FALSE(drop(c.target)) << c.name;
    // Back to idle, so no case leaves an operation running behind it.
    for (std::atomic<bool>* flag : neverRun) *flag = true;
    EXPECT_TRUE(onDisk("x/a/F/g/g1")) << c.name;
    EXPECT_EQ(data_.ownChanges().ignoreOnce.size(), 0u) << c.name;
  }
}

TEST_F(MoveTest, MoveRegistersOwnChangesAndResizesBothChains) {
  ASSERT_TRUE(drop(L"y\\b"));
  EXPECT_TRUE(onDisk("y/b/F/g/g1"));
  EXPECT_FALSE(onDisk("x/a/F"));
  // These are the old parent, the new parent and the folder at its new place.
  EXPECT_EQ(data_.ownChanges().ignoreOnce.size(), 3u);
  EXPECT_TRUE(registered(L"C:\\x\\a"));
  EXPECT_TRUE(registered(L"C:\\y\\b"));
  EXPECT_TRUE(registered(L"C:\\y\\b\\F"));

  // The view re-attaches the edge, then the follow-up recomputes the sizes.
  qk::Vertex* moved = folder(L"x\\a\\F");
  qk::Edge* old = record_.graph->incidentEdges(moved).front();
  qk::Edge* fresh = data_.spaceStore().space->edgeFactory().createEdge(folder(L"y\\b"), moved);
  // The edge leaves the subgraph before the graph and its replacement enters in the opposite
  // order, so the subgraph never holds an edge the graph lacks.
  canvas_->subgraph()->removeEdge(old);
  record_.graph->removeEdge(old);
  record_.graph->addEdge(fresh);
  canvas_->subgraph()->addEdge(fresh);
  canvas_->renderer()->update();
  canvas_->renderer()->firstVertexChanged(fresh, folder(L"x\\a"));
  auto total = [&](const std::wstring& path) {
    return value<filesy::Size>(folder(path), PropertySchema::vertexSize).get() +
           value<filesy::SubtreeSize>(folder(path), PropertySchema::vertexSubtreeSize).get();
  };
  // x had 5 + 1 + 1 = 7 MB and loses the 6 of F and g; y had 2 and gains them, so the root keeps
  // its 9.
  EXPECT_EQ(total(L"x"), MB);
  EXPECT_EQ(total(L"y"), 8 * MB);
  EXPECT_EQ(total(L""), 9 * MB);
  EXPECT_NE(dynamic_cast<filesy::DiskIconView*>(canvas_->renderer()->vertexView(record_.rootVertex)), nullptr);
}

}  // namespace
