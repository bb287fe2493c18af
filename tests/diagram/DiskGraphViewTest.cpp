// The shown subgraph: which folders a build shows, and the single additions, removals and
// marks.
#include <algorithm>
#include <atomic>
#include <thread>

#include "DiagramFixture.h"
#include "framework/MessageBox.h"

namespace {

struct BuildCase {
  const char* name;
  std::vector<std::pair<std::wstring, std::uint64_t>> folders;  // path, own size
  int depth, width, thresholdMB;
  std::vector<std::wstring> expected;  // shown paths, sorted ("" the root)
};

// Each row exercises one limit. In the first, c1 to c6 pass 100 MB and c1, the smallest of them,
// loses the sixth place at width 5; c6\g has 200 MB but lies on level 2 while the depth is 1. In
// the fourth, temp1 and TeMp2 would take the single place if they counted, so x with 10 bytes gets
// it and y drops out. In the last, a\b\c is on level 3 and stays out at depth 2.
const BuildCase buildCases[] = {
    {"five largest of six above the threshold, nothing deeper",
     {{L"c1", 101 * MB}, {L"c2", 102 * MB}, {L"c3", 103 * MB}, {L"c4", 104 * MB}, {L"c5", 105 * MB},
      {L"c6", 106 * MB}, {L"c7", 50 * MB}, {L"c8", 50 * MB}, {L"c6\\g", 200 * MB}},
     1, 5, 100, {L"", L"c2", L"c3", L"c4", L"c5", L"c6"}},
    {"exactly the threshold qualifies, one byte less does not",
     {{L"at", 100 * MB}, {L"below", 100 * MB - 1}}, 2, 5, 100, {L"", L"at"}},
    {"a threshold of 5000 MB in 64 bits",
     {{L"big", 5000 * MB}, {L"smaller", 4999 * MB}}, 2, 5, 5000, {L"", L"big"}},
    {"ignored names in any case are not counted against the width",
     {{L"temp1", 900 * MB}, {L"TeMp2", 800 * MB}, {L"x", 10}, {L"y", 5}}, 2, 1, 0, {L"", L"x"}},
    {"depth 2 shows grandchildren, depth first per child",
     {{L"a\\b", 3 * MB}, {L"a\\b\\c", 2 * MB}, {L"d", MB}}, 2, 5, 0, {L"", L"a", L"a\\b", L"d"}},
};

class BuildTest : public DiagramTest, public ::testing::WithParamInterface<BuildCase> {};

// Nothing here calls buildSubgraph, so the result is what the view has built by the time canvas()
// returns. The folders therefore have to be in the graph before it is called.
TEST_P(BuildTest, ShowsTheLargestChildrenWithinDepthWidthAndThreshold) {
  for (const auto& [path, size] : GetParam().folders) folder(path, size);
  canvas(GetParam().depth, GetParam().width, GetParam().thresholdMB);
  EXPECT_EQ(shown(), GetParam().expected);
}

// The suite is named by index because the row names hold spaces and commas, which GoogleTest does
// not accept in a parameter name.
INSTANTIATE_TEST_SUITE_P(Cases, BuildTest, ::testing::ValuesIn(buildCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(DiagramTest, HiddenChildIsListedOnceAndNeverShownAndRebuildsKeepExplicitState) {
  qk::Vertex* hidden = folder(L"h", 900 * MB);
  value<Hidden>(hidden, PropertySchema::vertexHidden).set(true);
  // This folder is excluded twice, by its ignored name and by its flag, and must still appear just
  // once in hiddenFolders().
  qk::Vertex* hiddenIgnored = folder(L"TEMPh", 900 * MB);
  value<Hidden>(hiddenIgnored, PropertySchema::vertexHidden).set(true);
  folder(L"a", 300 * MB);
  // One byte on level 4 fails both the depth of 1 and the threshold of 100 MB, so only an explicit
  // addPath can bring it into the diagram.
  qk::Vertex* deep = folder(L"a\\b\\c\\d", 1);
  DiskGraphView& view = canvas(1, 5, 100);
  EXPECT_EQ(shown(), (std::vector<std::wstring>{L"", L"a"}));
  EXPECT_EQ(view.hiddenFolders(), (std::vector<qk::Vertex*>{hidden, hiddenIgnored}));

  // A folder shown explicitly stays shown through rebuilds, below threshold and depth.
  std::wstring name, path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  ASSERT_TRUE(getFullPath(deep, record_.rootVertex, record_.graph, name, path, vertices, edges));
  // addPath returns the topmost folder it newly shows. The root and a are on screen already, so of
  // the path a\b\c\d that is a\b. Calling folder() with a path already made gives back the
  // existing vertex, which is why it can serve as the expected value.
  EXPECT_EQ(view.addPath(edges), folder(L"a\\b"));
  // A value of -1 keeps the current limit, so this rebuilds with depth 1, width 5 and threshold
  // 100 MB unchanged.
  view.buildSubgraph(-1, -1, -1);
  EXPECT_EQ(shown(), (std::vector<std::wstring>{L"", L"a", L"a\\b", L"a\\b\\c", L"a\\b\\c\\d"}));
  EXPECT_EQ(view.hiddenFolders().size(), 2u);

  // The same depth again does nothing; all values kept rebuilds.
  qk::InducedSubgraph* before = view.subgraph();
  // The subgraph object is replaced by a rebuild, so comparing the pointers tells a skipped build
  // from one that ran with the same result.
  view.buildSubgraph(1, -1, -1);
  EXPECT_EQ(view.subgraph(), before);
  view.buildSubgraph(-1, -1, -1);
  EXPECT_NE(view.subgraph(), before);

  // A collapsed root shows itself alone (the added path goes with the refresh's clearing).
  view.addedFolders().clear();
  view.collapsedFolders().insert(record_.rootVertex);
  view.buildSubgraph(-1, -1, -1);
  EXPECT_EQ(shown(), std::vector<std::wstring>{L""});
}

// The answers are applied all or nothing: Yes for p followed by No for p\q must leave both folders
// hidden, including the one already agreed to. Only two Yes answers clear both flags and show the
// target.
TEST_F(DiagramTest, ShowFolderAsksPerHiddenAncestorAndANoChangesNothing) {
  folder(L"x", 900 * MB);
  qk::Vertex* outer = folder(L"p");
  qk::Vertex* inner = folder(L"p\\q");
  qk::Vertex* target = folder(L"p\\q\\r", 1);
  DiskGraphView& view = canvas(1, 5, 100);
  struct Case {
    std::vector<int> answers;
    bool shownAfter;
  };
  for (const Case& step : {Case{{wxYES, wxNO}, false}, Case{{wxYES, wxYES}, true}}) {
    // Both flags are set anew for each step, so the second step starts from the same state as the
    // first whatever the first one did.
    value<Hidden>(outer, PropertySchema::vertexHidden).set(true);
    value<Hidden>(inner, PropertySchema::vertexHidden).set(true);
    std::vector<wxString> captions;
    setMessageBoxHook([&](const wxString&, const wxString& caption, long, wxWindow*) {
      captions.push_back(caption);
      // The caption is stored first, so its count minus one picks the answer: the first question
      // reads answers[0], the second answers[1]. The captions also prove the order, outer folder
      // before inner.
      return step.answers[captions.size() - 1];
    });
    view.showFolder(target, true);
    // The hook captures captions and step by reference and must be gone before this iteration
    // ends.
    setMessageBoxHook(nullptr);
    EXPECT_EQ(captions, (std::vector<wxString>{"C:\\p", "C:\\p\\q"}));
    EXPECT_EQ(view.subgraph()->containsVertex(target), step.shownAfter);
    EXPECT_EQ(value<Hidden>(outer, PropertySchema::vertexHidden).get(), !step.shownAfter);
    EXPECT_EQ(value<Hidden>(inner, PropertySchema::vertexHidden).get(), !step.shownAfter);
  }
  EXPECT_TRUE(view.addedFolders().count(target));
}

// The searches show their finds through addPath while they run; only the update scan stops it.
TEST_F(DiagramTest, AddPathWaitsForTheUpdateScanOnly) {
  folder(L"x", 900 * MB);
  qk::Vertex* target = folder(L"s\\t", 1);
  DiskGraphView& view = canvas(1, 5, 100);
  std::wstring name, path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  ASSERT_TRUE(getFullPath(target, record_.rootVertex, record_.graph, name, path, vertices, edges));
  // A cleared neverRun is enough to make the update scan count as busy here; no scan thread is
  // started.
  record_.updateScan.neverRun = false;
  EXPECT_EQ(view.addPath(edges), nullptr);
  EXPECT_FALSE(view.subgraph()->containsVertex(target));
  record_.updateScan.neverRun = true;
  record_.search->neverRun = false;
  record_.dupSearch->neverRun = false;
  // scanIdle() also takes the searches into account, so this shows that addPath cannot be using it
  // as its condition.
  EXPECT_FALSE(record_.scanIdle());
  EXPECT_EQ(view.addPath(edges), folder(L"s"));
  EXPECT_TRUE(view.subgraph()->containsVertex(target));
  EXPECT_EQ(view.addPath(edges), nullptr);  // everything shown already
  record_.search->neverRun = true;
  record_.dupSearch->neverRun = true;
}

TEST_F(DiagramTest, RemoveFromDiagramTakesTheShownSubtreeOnly) {
  folder(L"a\\b\\c", 300 * MB);
  folder(L"z", 200 * MB);
  DiskGraphView& view = canvas(3, 5, 100);
  // Both sets get the same folder so that the removal of its parent can be seen to treat them
  // differently: the entry for added folders goes, the one for collapsed folders stays.
  view.addedFolders().insert(folder(L"a\\b"));
  view.collapsedFolders().insert(folder(L"a\\b"));
  view.removeFromDiagram(folder(L"a"));
  EXPECT_EQ(shown(), (std::vector<std::wstring>{L"", L"z"}));
  EXPECT_FALSE(view.addedFolders().count(folder(L"a\\b")));
  EXPECT_TRUE(view.collapsedFolders().count(folder(L"a\\b")));
  // The disk graph keeps all its folders, the root, a, a\b, a\b\c and z; only the shown subgraph
  // shrinks.
  EXPECT_EQ(record_.graph->order(), 5u);
  view.removeFromDiagram(folder(L"a"));  // no longer shown: nothing happens
}

struct MarkCase {
  const char* name;
  std::wstring target;
  // With raise set, a priority of 1 becomes 11 while 2 stays as it is; without it the priority is
  // left alone.
  bool raise;
  int priorityBefore;
  int priorityAfter;
};

class MarkTest : public DiagramTest, public ::testing::WithParamInterface<MarkCase> {};

// Tree: a\b\c and a\d and e. Every flag starts set.
TEST_P(MarkTest, ClearsTheSubtreeAndTheWayToTheRoot) {
  for (const wchar_t* path : {L"a\\b\\c", L"a\\d", L"e"}) folder(path, MB);
  DiskGraphView& view = canvas(3, 5, 0);
  for (const auto& [path, vertex] : byPath_) {
    value<filesy::UpToDate>(vertex, PropertySchema::vertexUpToDate).set(true);
    value<filesy::UpToDate>(vertex, PropertySchema::vertexSubtreeUpToDate).set(true);
    value<Priority>(vertex, PropertySchema::vertexPriority).set(GetParam().priorityBefore);
  }
  view.markNotUpToDate(folder(GetParam().target), GetParam().raise);
  const std::wstring& target = GetParam().target;
  for (const auto& [path, vertex] : byPath_) {
    // The backslash after the target keeps a sibling whose name merely starts the same way out of
    // the subtree: for a\b, the path a\bc would not match. An empty target is the root and covers
    // everything.
    const bool inSubtree = target.empty() || path == target || path.rfind(target + L"\\", 0) == 0;
    const bool ancestor = !inSubtree && (path.empty() || target.rfind(path + L"\\", 0) == 0);
    // These are the folders with children. Only they lose the subtree flag inside the marked
    // subtree; a leaf has nothing below it and keeps that flag.
    const bool inner = path == L"" || path == L"a" || path == L"a\\b";
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(value<filesy::UpToDate>(vertex, PropertySchema::vertexUpToDate).get(), !inSubtree);
    // For the target a\b, the root and a lose only the subtree flag, a\b loses both flags, a\b\c
    // loses only its own, and a\d and e keep both.
    EXPECT_EQ(value<filesy::UpToDate>(vertex, PropertySchema::vertexSubtreeUpToDate).get(),
              !(ancestor || (inSubtree && inner)));
    EXPECT_EQ(value<Priority>(vertex, PropertySchema::vertexPriority).get(),
              inSubtree ? GetParam().priorityAfter : GetParam().priorityBefore);
  }
}

const MarkCase markCases[] = {
    {"root without raising", L"", false, 1, 1},
    {"inner folder raising priority 1", L"a\\b", true, 1, 11},
    {"leaf raising priority 2", L"a\\b\\c", true, 2, 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, MarkTest, ::testing::ValuesIn(markCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A call per level would need a hundred thousand nested stack frames, so both operations have to
// walk with a loop.
TEST_F(DiagramTest, MarkAndRemoveWalkAHundredThousandLevelChainWithoutRecursion) {
  qk::Vertex* parent = record_.rootVertex;
  qk::Vertex* last = nullptr;
  for (int level = 0; level < 100000; ++level) {
    last = data_.spaceStore().space->vertexFactory().createVertex();
    record_.graph->addVertex(last);
    record_.graph->addEdge(data_.spaceStore().space->edgeFactory().createEdge(parent, last));
    value<filesy::UpToDate>(last, PropertySchema::vertexUpToDate).set(true);
    parent = last;
  }
  record_.graph->updateIncidenceLists(true);
  canvas_ = std::make_unique<DiskGraphView>(host_, &record_, 1, 5, 0, frame_);
  DiskGraphView& view = *canvas_;
  // The view has depth 1, yet the mark must reach the last folder, so marking follows the disk
  // graph and not the shown subgraph.
  view.markNotUpToDate(record_.rootVertex, false);
  EXPECT_FALSE(value<filesy::UpToDate>(last, PropertySchema::vertexUpToDate).get());
  view.removeFromDiagram(record_.rootVertex);
  EXPECT_EQ(view.subgraph()->order(), 0u);
}

}  // namespace

namespace {

// The change listener marks folders under the diagram mutex on its thread while the main
// thread rebuilds and lays out the diagram.
TEST_F(DiagramTest, MarkingOnAnotherThreadUnderTheMutexWhileRebuilding) {
  // This makes 20 top folders with 10 children each; f3, for example, gets g3, g23, g43 and so on
  // up to g183.
  for (int i = 0; i < 200; ++i) folder(L"f" + std::to_wstring(i % 20) + L"\\g" + std::to_wstring(i), MB + i);
  DiskGraphView& view = canvas(2, 5, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> marks{0};
  std::thread listener([&] {
    while (!stop.load()) {
      std::lock_guard<std::recursive_mutex> lock(view.mutex());
      view.markNotUpToDate(folder(L"f3"), true);
      ++marks;
    }
  });
  for (int round = 0; round < 20; ++round) view.buildSubgraph(-1, -1, -1);
  // On a busy machine the listener may not have run yet.
  while (marks.load() == 0) std::this_thread::yield();
  stop = true;
  // The listener uses the view and the fixture's folders, so it is joined before the results are
  // read.
  listener.join();
  EXPECT_FALSE(value<filesy::UpToDate>(folder(L"f3"), PropertySchema::vertexUpToDate).get());
  // The root, 5 of the 20 top folders and 5 of the 10 children in each give 1 + 5 + 25 = 31.
  // Marking must not change what is shown.
  EXPECT_EQ(view.subgraph()->order(), 31u);
}

}  // namespace
