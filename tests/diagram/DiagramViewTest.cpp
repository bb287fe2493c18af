// Icons, colours and contours of the folders; layout, rotation, centring and scrolling;
// the state kept in the disk graph; moving a folder by dropping its edge.
#include <filesystem>
#include <fstream>

#include "DiagramFixture.h"
#include "diagram/DiskIconContour.h"
#include "diagram/FolderIconContour.h"
#include "disk/DriveFixture.h"
#include "disk/PathElements.h"
#include "graph/FolderDisplayOptions.h"
#include "graphview/DiskIconView.h"
#include "graphview/FolderIconView.h"

namespace {
// FILETIME counts in steps of 100 ns, so a day is 24 * 3600 * 10,000,000 = 864,000,000,000 steps.
// Ages in days are multiplied by this before they are subtracted from the fixed clock.
constexpr std::int64_t day = 864000000000LL;
// A fixed "now" keeps the 29, 30 and 31 day boundaries exact, however long a test takes and
// whenever it runs.
const std::int64_t clockNow = 133000000000000000LL;

// The low half comes first, as FILETIME declares it. For example, 2^32 + 5 gives low 5 and high 1.
// The value goes through an unsigned type before the shift, so no sign bit is carried into the
// high half.
FILETIME fileTime(std::int64_t value) {
  return {static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32)};
}
FILETIME testNow() { return fileTime(clockNow); }

struct ContourCase {
  int size;
  std::vector<qk::Point> points;
};

// The expected points are literal integers, so a change from truncating to rounding shows up as a
// shift of one pixel. The outline is a closed one: its last point repeats the first.
TEST(ContourTest, FolderOutlineTruncatesEachScaledFactor) {
  const ContourCase cases[] = {
      {32, {{-15, -3}, {-15, 1}, {-4, 12}, {0, 12}, {15, 1}, {15, -2}, {4, -10}, {1, -10}, {-8, -5}, {-11, -6},
            {-15, -3}, {-15, -3}}},
      {18, {{-8, -1}, {-8, 0}, {-2, 7}, {0, 6}, {8, 0}, {8, -1}, {2, -5}, {0, -5}, {-4, -3}, {-6, -3}, {-8, -1},
            {-8, -1}}},
  };
  for (const ContourCase& c : cases) {
    const FolderIconContour contour(c.size);
    ASSERT_EQ(contour.outline().size(), c.points.size()) << c.size;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(contour.outline()[i].x, c.points[i].x) << c.size << " point " << i;
      EXPECT_EQ(contour.outline()[i].y, c.points[i].y) << c.size << " point " << i;
    }
    // One value fewer than there are points, which is one for each edge between neighbouring
    // points: 12 points, 11 edges.
    EXPECT_EQ(contour.a().size(), c.points.size() - 1);
  }
  // At sizes 32 and 18 point 10 falls on the closing point. At 76 they separate, -7 against -8, so
  // this size shows that point 10 has a factor of its own.
  const FolderIconContour large(76);
  EXPECT_EQ(large.outline().front().y, -8);
  EXPECT_EQ(large.outline()[10].y, -7);
  EXPECT_EQ(large.outline().back().y, -8);
  const DiskIconContour disk;
  EXPECT_EQ(disk.size(), 88);
  // Eight corners and the repeated first one that closes the outline.
  ASSERT_EQ(disk.outline().size(), 9u);
  EXPECT_EQ(disk.outline()[5].y, -34);
  EXPECT_EQ(disk.outline().back().x, disk.outline().front().x);
}

// The inputs of one folder and what they must yield. The sizes are in bytes, the threshold is in
// MB, and both ages count back from the fixed clock. periodRestarted says that the stored scan
// time and size are expected to be replaced by the present ones.
struct ColourCase {
  const char* name;
  std::uint64_t own, below, largest;
  bool increased, modified;
  int thresholdMB;
  std::int64_t scanAgeDays, modifiedAgeDays;
  std::uint64_t lastScanSize;
  const wchar_t* icon;
  int size;
  bool periodRestarted;
};

// Growth is the folder's own size less its last scan size: 1125 - 1024 = 101 MB passes a threshold
// of 100, while 500 MB in subfolders adds nothing to it. The 5000 MB row has grown by 4096 MB and
// must stay blue; that threshold in bytes exceeds 32 bits, so a 32-bit product would wrap and turn
// it red. Rows with a scan age of 100 days and no growth highlighting expect no restart, so the
// period restarts just where that highlighting is on.
const ColourCase colourCases[] = {
    {"100 KB is the smallest", 102400, 0, 0, false, false, 100, 100, 0, 0, L"fs_Folder_Blue", 18, false},
    {"one byte more with no largest is the largest", 102401, 0, 0, false, false, 100, 100, 0, 0, L"fs_Folder_Blue",
     76, false},
    {"scaled and truncated", 5171200, 0, 10240000, false, false, 100, 100, 0, 0, L"fs_Folder_Blue", 46, false},
    {"sizes below count", 100, 10240000, 10240000, false, false, 100, 100, 0, 0, L"fs_Folder_Blue", 76, false},
    {"grown within the period", 1024 * MB + 101 * MB, 0, 0, true, false, 100, 10, 0, 1024 * MB, L"fs_Folder_Red",
     76, false},
    {"period passed restarts it", 1024 * MB + 101 * MB, 0, 0, true, false, 100, 31, 0, 1024 * MB,
     L"fs_Folder_Blue", 76, true},
    {"growth below a 5000 MB threshold", 5 * 1024 * MB, 0, 0, true, false, 5000, 1, 0, 1024 * MB,
     L"fs_Folder_Blue", 76, false},
    {"growth below it only", 1024 * MB, 500 * MB, 0, true, false, 100, 1, 0, 1024 * MB, L"fs_Folder_Blue", 76,
     false},
    {"modified 29 days ago", 1, 0, 0, false, true, 100, 100, 29, 0, L"fs_Folder_Green", 18, false},
    {"modified 31 days ago", 1, 0, 0, false, true, 100, 100, 31, 0, L"fs_Folder_Blue", 18, false},
    {"red wins over green", 1024 * MB + 101 * MB, 0, 0, true, true, 100, 10, 1, 1024 * MB, L"fs_Folder_Red", 76,
     false},
};

class ColourTest : public DiagramTest, public ::testing::WithParamInterface<ColourCase> {
 protected:
  // The display options are one shared object that the test writes through a reference. Without
  // this reset the last case's highlighting would carry over into later tests.
  void TearDown() override {
    FolderDisplayOptions::current() = FolderDisplayOptions();
  }
};

TEST_P(ColourTest, PicksIconSizeAndColour) {
  const ColourCase& c = GetParam();
  FolderDisplayOptions& options = FolderDisplayOptions::current();
  options.HighlightIncreased = c.increased;
  options.HighlightModified = c.modified;
  options.SizeIncreaseThresholdMB = c.thresholdMB;
  qk::Vertex* f = folder(L"f");
  DiskGraphView& view = canvas(1, 5, 0);
  // The clock must be replaced before setFolderView runs, because the colour and a restarted
  // period both depend on it.
  view.folderIcons().setClock(testNow);
  value<filesy::Size>(f, PropertySchema::vertexSize).set(c.own);
  value<filesy::SubtreeSize>(f, PropertySchema::vertexSubtreeSize).set(c.below);
  value<LastScanSize>(f, PropertySchema::vertexLastScanSize).set(c.lastScanSize);
  value<LastScanTime>(f, PropertySchema::vertexLastScanTime).set(fileTime(clockNow - c.scanAgeDays * day));
  value<filesy::ModificationTime>(f, PropertySchema::vertexModificationTime)
      .set(fileTime(clockNow - c.modifiedAgeDays * day));
  // The properties were changed after the canvas was built, so the view has to be chosen again
  // here from the new values.
  view.folderIcons().setFolderView(f, c.largest);
  auto* icon = dynamic_cast<filesy::FolderIconView*>(view.renderer()->vertexView(f));
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->matches(c.icon, c.size, std::wstring(c.icon) + L"_Prn"));
  auto* contour = dynamic_cast<FolderIconContour*>(icon->contour());
  ASSERT_NE(contour, nullptr);
  EXPECT_EQ(contour->size(), c.size);
  const FILETIME scanTime = value<LastScanTime>(f, PropertySchema::vertexLastScanTime).value;
  // A restarted period is stamped with the test clock; otherwise the scan time must come back
  // exactly as it was set, in both halves.
  const FILETIME expected = fileTime(c.periodRestarted ? clockNow : clockNow - c.scanAgeDays * day);
  EXPECT_EQ(scanTime.dwLowDateTime, expected.dwLowDateTime);
  EXPECT_EQ(scanTime.dwHighDateTime, expected.dwHighDateTime);
  EXPECT_EQ(value<LastScanSize>(f, PropertySchema::vertexLastScanSize).get(), c.periodRestarted ? c.own : c.lastScanSize);
  // Re-colouring the whole diagram leaves the root its disk view.
  view.folderIcons().updateFolderViews();
  EXPECT_NE(dynamic_cast<filesy::DiskIconView*>(view.renderer()->vertexView(record_.rootVertex)), nullptr);
}

// Test names may hold just letters, digits and underscores, so the index is used rather than the
// descriptive text with its spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ColourTest, ::testing::ValuesIn(colourCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Whole turns are taken off until the angle lies within -180 to 180, both ends included: -270 +
// 360 = 90, 185 - 360 = -175, 725 - 720 = 5. The table also expects 7 to drop to 5, a multiple of
// 5, while -7 stays as it is.
TEST_F(DiagramTest, NormaliseRotationBringsAnglesIntoRange) {
  DiskGraphView& view = canvas(1, 5, 0);
  const std::pair<int, int> cases[] = {{-270, 90}, {185, -175}, {-185, 175}, {7, 5}, {-7, -7}, {180, 180},
                                       {-180, -180}, {725, 5}};
  for (const auto& [angle, expected] : cases) {
    view.placement().rotationAngle = angle;
    view.placement().normaliseRotation();
    EXPECT_EQ(view.placement().rotationAngle, expected) << angle;
  }
}

TEST_F(DiagramTest, LayoutsCentreAndScrollTheDiagram) {
  for (const wchar_t* path : {L"a\\a1", L"a\\a2", L"b\\b1", L"c", L"d"}) folder(path, MB);
  DiskGraphView& view = canvas(2, 5, 0);
  view.placement().rotationAngle = 45;
  view.placement().radialLayout();
  EXPECT_EQ(view.placement().rotationAngle, 45);  // the same layout keeps the angle
  // The order matters: the canvas starts out radial, so each run here differs from the layout
  // before it and must reset the angle. With radial first, the angle would stay 45.
  for (auto run : {&DiagramPlacement::hierarchicalLayout, &DiagramPlacement::forceDirectedLayout,
                   &DiagramPlacement::radialLayout}) {
    view.placement().rotationAngle = 45;
    (view.placement().*run)();
    EXPECT_EQ(view.placement().rotationAngle, 0);  // another layout resets it
    qk::Rectangle box{};
    view.placement().centreDiagram(box);
    int width = 0, height = 0;
    view.GetClientSize(&width, &height);
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    for (qk::ViewEntry* entry : view.renderer()->drawSequence())
      positions.push_back({view.renderer()->getX(*entry), view.renderer()->getY(*entry)});
    // Sorting brings equal positions next to each other, which adjacent_find needs to notice two
    // folders placed on the same spot.
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end())
        << view.placement().layoutCommand;
    EXPECT_GE(box.left, 15);
    EXPECT_GE(box.top, 15);
    // A box wider than the window cannot be centred and has to scroll, so for that case just the
    // 15 pixel margin is checked. The tolerance of 1 covers the halves lost in the integer
    // divisions.
    if (box.right - box.left < width) {
      EXPECT_LE(std::abs((box.left + box.right) / 2 - width / 2), 1);
    }
  }
  // A tree layout refusing a graph that is not a tree leaves the positions, still centred.
  qk::Edge* extra = data_.spaceStore().space->edgeFactory().createEdge(folder(L"c"), folder(L"a"));
  // This edge gives folder a a second parent, c besides the root, so the graph is no longer a
  // tree. It goes into the disk graph and the shown subgraph, and the renderer is updated before
  // the position is noted.
  record_.graph->addEdge(extra);
  view.subgraph()->addEdge(extra);
  view.renderer()->update();
  const std::int32_t x = view.renderer()->getX(view.renderer()->vertexEntry(folder(L"a")));
  view.placement().hierarchicalLayout();
  EXPECT_EQ(view.renderer()->getX(view.renderer()->vertexEntry(folder(L"a"))), x);
  view.subgraph()->removeEdge(extra);
  record_.graph->removeEdge(extra);
}

TEST_F(DiagramTest, ScrollExtentOfABoxEndingAt1000By600) {
  DiskGraphView& view = canvas(1, 5, 0);
  view.SetScrollRate(10, 10);
  // Messages logged while the canvas was built are dropped, so the comparison below sees what this
  // one call logs.
  host_.verbose.clear();
  const qk::Rectangle box{15, 15, 1000, 600};
  view.placement().updateScrollbars(&box);
  EXPECT_EQ(host_.verbose, std::vector<std::wstring>{L"Setting scrollbars: (4,4,263,158,0,0)"});
  int rateX = 0, rateY = 0;
  view.GetScrollPixelsPerUnit(&rateX, &rateY);
  EXPECT_EQ(rateX, 4);
  // The virtual size is units times rate: 263 * 4 = 1052 and 158 * 4 = 632, which leaves 52 pixels
  // beyond the box's right edge and 32 below its bottom. The rate of 10 set above has been
  // replaced by 4.
  EXPECT_EQ(view.GetVirtualSize(), wxSize(1052, 632));
}

TEST_F(DiagramTest, LayoutAndRotationSurviveTheCanvas) {
  folder(L"a", MB);
  DiskGraphView& view = canvas(2, 7, 3);
  view.placement().forceDirectedLayout();
  // Set after the layout, since changing the layout would put the angle back to 0.
  view.placement().rotationAngle = 45;
  // Destroying the canvas leaves the disk graph's properties as the sole carrier of its state. The
  // reference view dangles from here on.
  canvas_.reset();
  const auto& index = data_.schema().propertyIndex;
  qk::ActualProperties& values = *record_.graph->graphProperties();
  EXPECT_EQ(values.at<LayoutIndex>(index[PropertySchema::graphLayoutIndex]).get(), 3);
  EXPECT_EQ(values.at<RotationAngle>(index[PropertySchema::graphRotationAngle]).get(), 45);
  EXPECT_EQ(values.at<SubgraphDepth>(index[PropertySchema::graphSubgraphDepth]).get(), 2);
  EXPECT_EQ(values.at<NumberOfSiblings>(index[PropertySchema::graphNumberOfSiblings]).get(), 7);
  EXPECT_EQ(values.at<ThresholdMB>(index[PropertySchema::graphThresholdMB]).get(), 3);
  // The arguments carry depth, siblings and threshold but neither layout nor angle, so those two
  // must have been read back from the graph.
  DiskGraphView& again = canvas(2, 7, 3);
  EXPECT_EQ(again.placement().layoutCommand, DiagramPlacement::forceDirected);
  EXPECT_EQ(again.placement().rotationAngle, 45);
}

}  // namespace
