// The disk and folder icon views through the recording tools: the folder's label lines
// under the display options, their boxes and the rectangle, the disk's name, print icons,
// and the program's factory that shares them.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>
#include <string>
#include <vector>

#include "graph/FileSystemProperties.h"
#include "graph/FolderDisplayOptions.h"
#include "graphview/DiskIconView.h"
#include "graphview/FileSyVertexViewFactory.h"
#include "graphview/FolderIconView.h"
#include "graphview/RectContour.h"
#include "ViewTestSupport.h"

namespace qk::test {
namespace {

using Calls = std::vector<std::string>;
using filesy::FileSyVertexViewFactory;

// One folder at (100, 100) with the file-system values of its own; the display options are
// restored afterwards.
struct FolderFixture : ViewFixture {
  // The order here fixes the indexes that own() and folder() use: 0 name, 1 size of the own files,
  // 2 size of the subfolders, 3 file count. UpToDate stands twice, at 4 for the folder's own
  // listing and at 5 for its subtree, so only the index tells the two apart.
  static Levels levels() {
    Levels l;
    l.own = {&prototypeOf<Name>(),        &prototypeOf<filesy::Size>(),     &prototypeOf<filesy::SubtreeSize>(),
             &prototypeOf<filesy::FileCount>(), &prototypeOf<filesy::UpToDate>(), &prototypeOf<filesy::UpToDate>()};
    return l;
  }
  // The vertex is made before the view is bound to the graph, and its values are fetched only
  // after that, because setX and setY write through them.
  explicit FolderFixture(const Levels& l = levels()) : ViewFixture(l) {
    member = vertex();
    view->setGraph(graph);
    values = view->vertexProperties(member);
    view->setX(member, values, 100);
    view->setY(member, values, 100);
  }
  // The options are one object shared by the whole process, so a test that changed them would
  // otherwise alter the labels of the tests after it.
  ~FolderFixture() { FolderDisplayOptions::current() = FolderDisplayOptions(); }

  // P must be the type that stands at this index in the levels the fixture was built with.
  template <class P>
  qk::Placed<P>& own(std::uint64_t index) {
    return member->ownProperties()->at<P>(index);
  }
  // Writes all six indexes, so it fits only a fixture with the default levels; a fixture with
  // fewer own values has to set them one by one through own().
  void folder(const std::wstring& name, std::uint64_t files, std::uint64_t subfolders, int count, bool upToDate,
              bool subtreeUpToDate) {
    own<Name>(0).set(name);
    own<filesy::Size>(1).set(files);
    own<filesy::SubtreeSize>(2).set(subfolders);
    own<filesy::FileCount>(3).set(count);
    own<filesy::UpToDate>(4).set(upToDate);
    own<filesy::UpToDate>(5).set(subtreeUpToDate);
  }
  // The label texts drawn, with their boxes and colours.
  Calls labels(VertexView* folderView) {
    // Earlier calls are dropped first, so the result holds the texts of this one draw, in drawing
    // order.
    view->tools.calls.clear();
    folderView->draw(*member, *view, values, {100, 100});
    Calls texts;
    // The call's name has 20 characters and a space follows it, so substr(21) leaves the label
    // with its box and colour, the form that line() builds.
    for (const std::string& call : view->tools.calls)
      if (call.rfind("drawTextSelectedFont", 0) == 0) texts.push_back(call.substr(21));
    return texts;
  }
  Rectangle rectangle(VertexView* v) { return v->getRectangle(*member, *view, values); }
  static FileSyVertexViewFactory& factory() { return *FileSyVertexViewFactory::instance(); }

  Vertex* member = nullptr;
  ActualProperties* values = nullptr;
};

// Line k of a 40 px folder at (100, 100): from (112, 108 + 11 k), 6 px per character + 2 wide.
std::string line(int k, const std::string& label, const char* color) {
  const int top = 108 + 11 * k, right = 112 + 6 * static_cast<int>(label.size()) + 2 + 1;
  return label + " (112," + std::to_string(top) + "," + std::to_string(right) + "," + std::to_string(top + 12) +
         ") rgb(" + color + ")";
}

const char* const nameColor = "80,60,60";
const char* const total = "30,140,60";
const char* const files = "140,140,140";
const char* const subfolders = "70,100,200";
// Replaces a line's usual colour whenever " (?)" is appended to its text.
const char* const stale = "187,74,0";

// The two byte counts are kept apart because the total line adds them, while the files line and
// the bracketed subfolder line show one each.
struct LabelCase {
  const char* name;
  bool showTotal, showFiles, showSubfolders;
  std::uint64_t filesBytes, subfolderBytes;
  int count;
  bool upToDate, subtreeUpToDate;
  Calls lines;
};

class FolderLabels : public ::testing::TestWithParam<LabelCase> {};

// The options are set before the draw, as the view reads them while drawing. The icon's size of 40
// matters too, since line() has the text positions of a 40 px folder built in.
TEST_P(FolderLabels, ShowTheirLinesInTheirColours) {
  const LabelCase& c = GetParam();
  FolderFixture fixture;
  FolderDisplayOptions& options = FolderDisplayOptions::current();
  options.ShowTotalSize = c.showTotal;
  options.ShowFilesSize = c.showFiles;
  options.ShowSubfoldersSize = c.showSubfolders;
  fixture.folder(L"docs", c.filesBytes, c.subfolderBytes, c.count, c.upToDate, c.subtreeUpToDate);
  VertexView* folder = fixture.factory().acquireFolderIconView(L"fs_Folder_Blue", 40, L"fs_Folder_Blue_Prn");
  EXPECT_EQ(fixture.labels(folder), c.lines);
}

// A KB is 1024 bytes, so 2048 + 3072 gives "5.00 KB". The total is stale when either flag is
// false. It is left out when the files line is shown and the subfolders hold 0 bytes, as it would
// repeat that line. "no files" appears only together with the subfolder line.
INSTANTIATE_TEST_SUITE_P(
    Options, FolderLabels,
    ::testing::Values(
        LabelCase{"DefaultsCurrent", true, false, false, 2048, 3072, 2, true, true,
                  {line(0, "docs", nameColor), line(1, "5.00 KB", total)}},
        LabelCase{"DefaultsSubtreeStale", true, false, false, 2048, 3072, 2, true, false,
                  {line(0, "docs", nameColor), line(1, "5.00 KB (?)", stale)}},
        LabelCase{"DefaultsOwnListingStale", true, false, false, 2048, 0, 2, false, true,
                  {line(0, "docs", nameColor), line(1, "2.00 KB (?)", stale)}},
        LabelCase{"NoFilesCurrent", true, true, true, 0, 3072, 0, true, true,
                  {line(0, "docs", nameColor), line(1, "3.00 KB", total), line(2, "no files", files),
                   line(3, "[3.00 KB]", subfolders)}},
        LabelCase{"NoFilesStale", true, true, true, 0, 3072, 0, false, false,
                  {line(0, "docs", nameColor), line(1, "3.00 KB (?)", stale), line(2, "no files (?)", stale),
                   line(3, "[3.00 KB] (?)", stale)}},
        LabelCase{"NoFilesWithoutSubfolderLine", true, true, false, 0, 3072, 0, true, true,
                  {line(0, "docs", nameColor), line(1, "3.00 KB", total)}},
        LabelCase{"OneFile", false, true, false, 2048, 0, 1, true, true,
                  {line(0, "docs", nameColor), line(1, "2.00 KB in 1 file", files)}},
        LabelCase{"TwoFiles", false, true, false, 2048, 0, 2, true, true,
                  {line(0, "docs", nameColor), line(1, "2.00 KB in 2 files", files)}},
        LabelCase{"FilesWithoutSubfoldersHideTheTotal", true, true, false, 2048, 0, 2, true, true,
                  {line(0, "docs", nameColor), line(1, "2.00 KB in 2 files", files)}},
        LabelCase{"NameOnly", false, false, false, 2048, 3072, 2, true, true, {line(0, "docs", nameColor)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A name of 40 characters is cut to its first 32 plus "...", 35 in all, so its box ends at 112 +
// 210 + 3 = 325. Uncut, it ends at 355.
TEST(FolderLabelNames, LongNamesAreCutUnlessTruncationIsOff) {
  FolderFixture fixture;
  const std::wstring forty(40, L'n');
  fixture.folder(forty, 0, 0, 0, true, true);
  VertexView* folder = fixture.factory().acquireFolderIconView(L"fs_Folder", 40, L"fs_Folder_Prn");
  EXPECT_EQ(fixture.labels(folder).at(0), line(0, std::string(32, 'n') + "...", nameColor));
  // The same view object is drawn again, which shows that it reads the option at each draw and
  // keeps no copy from when it was acquired.
  FolderDisplayOptions::current().TruncateLongNames = 0;
  EXPECT_EQ(fixture.labels(folder).at(0), line(0, std::string(40, 'n'), nameColor));
}

// With neither a subtree size nor the two flags, the total counts as stale, and the 4096 bytes of
// own files do not show up in it.
TEST(FolderLabelValues, MissingValuesKeepTheirLabelsAndLeaveTheFolderStale) {
  Levels levels;
  levels.own = {&prototypeOf<Name>(), &prototypeOf<filesy::Size>()};
  FolderFixture fixture(levels);
  fixture.own<Name>(0).set(L"tmp");
  fixture.own<filesy::Size>(1).set(4096);
  VertexView* folder = fixture.factory().acquireFolderIconView(L"fs_Folder", 40, L"fs_Folder_Prn");
  // Without a file count the own files add nothing to the total.
  EXPECT_EQ(fixture.labels(folder), (Calls{line(0, "tmp", nameColor), line(1, "0 bytes (?)", stale)}));
}

TEST(FolderRectangle, GrowsToTheWidestLineAndRefusesHugeWidths) {
  FolderFixture fixture;
  fixture.folder(L"docs", 2048, 3072, 2, true, true);
  VertexView* folder = fixture.factory().acquireFolderIconView(L"fs_Folder_Blue", 40, L"fs_Folder_Blue_Prn");
  // The right edge lies 3 px beyond the text: 112 + 44 + 3 = 159. The stale mark makes the text 11
  // characters or 68 px wide, which gives 183.
  EXPECT_EQ(text(fixture.rectangle(folder)), "78,78,159,132");  // "5.00 KB": 44 px, two lines
  fixture.own<filesy::UpToDate>(5).set(false);
  EXPECT_EQ(text(fixture.rectangle(folder)), "78,78,183,132");  // "5.00 KB (?)"
  FolderDisplayOptions::current().ShowTotalSize = false;
  fixture.own<Name>(0).set(L"");
  // The text would end at 112 + 2 + 3 = 117, so the icon decides the right edge: 22 px from the
  // centre, as on the left.
  EXPECT_EQ(text(fixture.rectangle(folder)), "78,78,122,122");  // the empty name line: 2 px
  FolderDisplayOptions::current().TruncateLongNames = 0;
  // Truncation has to be off here, or the name would be cut to 35 characters. Uncut it measures
  // 1700 x 6 + 2 = 10202 px.
  fixture.own<Name>(0).set(std::wstring(1700, L'w'));
  try {
    fixture.rectangle(folder);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "filesy::FolderIconView::getRectangle error : width is too big");
  }
  // The font is deselected even when the width is refused, so the error leaves no font selected in
  // the tools.
  EXPECT_EQ(fixture.view->tools.calls.back(), "deselectCachedFont");
}

// The icon is centred on the vertex, so 76 px starts at 100 - 38 = 62 and 88 px at 100 - 44 = 56.
// Print mode changes the icon's name but neither its place nor its size. A disk whose two names
// are equal draws the same in both modes.
TEST(FolderIcons, ScreenOrPrintIconAtTheScreenSize) {
  FolderFixture fixture;
  VertexView* folder = fixture.factory().acquireFolderIconView(L"fs_Folder_Red", 76, L"fs_Folder_Red_Prn");
  VertexView* disk = fixture.factory().acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn");
  VertexView* samePrint = fixture.factory().acquireDiskIconView(L"fs_Disk", L"fs_Disk");
  for (bool print : {false, true}) {
    fixture.view->tools.printMode = print;
    fixture.view->tools.calls.clear();
    folder->draw(*fixture.member, *fixture.view, fixture.values, {100, 100});
    disk->draw(*fixture.member, *fixture.view, fixture.values, {100, 100});
    samePrint->draw(*fixture.member, *fixture.view, fixture.values, {100, 100});
    Calls icons;
    for (const std::string& call : fixture.view->tools.calls)
      if (call.rfind("drawIcon", 0) == 0) icons.push_back(call);
    const std::string suffix = print ? "_Prn" : "";
    EXPECT_EQ(icons, (Calls{"drawIcon fs_Folder_Red" + suffix + " (62,62) [76x76]",
                            "drawIcon fs_Disk" + suffix + " (56,56) [88x88]", "drawIcon fs_Disk (56,56) [88x88]"}));
  }
}

TEST(DiskLabel, NameUnderTheIconInBlack) {
  FolderFixture fixture;
  fixture.own<Name>(0).set(L"C:");
  // Two characters are 14 px wide and centred on x = 100, so the box runs from 93 to 107 + 1; its
  // top is 100 + 33.
  VertexView* disk = fixture.factory().acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn");
  // The box's top is y + trunc(0.75 * 44).
  EXPECT_EQ(fixture.labels(disk), Calls{"C: (93,133,108,145) rgb(0,0,0)"});
}

// Each byte adds 6 px on both sides to a half width of 46: "C:" gives 58, hence 42 to 158. The
// accented letter takes two bytes in UTF-8, so the seven letters of the last name count as eight:
// 46 + 48 = 94, hence 6 to 194.
TEST(DiskRectangle, GrowsBySixPixelsPerByteOfTheName) {
  const struct {
    const wchar_t* name;
    const char* rectangle;
  } cases[] = {{L"C:", "42,38,158,162"}, {L"", "54,38,146,162"}, {L"Syst\u00e8me", "6,38,194,162"}};
  for (const auto& c : cases) {
    FolderFixture fixture;
    fixture.own<Name>(0).set(c.name);
    VertexView* disk = fixture.factory().acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn");
    EXPECT_EQ(text(fixture.rectangle(disk)), c.rectangle);
  }
  Levels nameless;
  FolderFixture fixture(nameless);
  VertexView* disk = fixture.factory().acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn");
  // Without a name value the rectangle stays 46 px from the centre on every side, whereas an empty
  // name still stretches it to 62 px above and below.
  EXPECT_EQ(text(fixture.rectangle(disk)), "54,54,146,146");
}

// A view is shared only when icon, size and print icon all match. A disk whose print icon equals
// its screen icon is not shared at all: each request makes a new view. The distinct ones are three
// folders, one disk with a print icon and two without, hence before + 6.
TEST(FileSyFactory, SharesViewsByIconSizeAndPrintIcon) {
  FolderFixture fixture;
  FileSyVertexViewFactory& factory = fixture.factory();
  EXPECT_EQ(static_cast<VertexViewFactory*>(&factory), VertexViewFactory::instance());
  const std::size_t before = factory.views().size();  // the graph view's default view
  VertexView* blue = factory.acquireFolderIconView(L"fs_Folder_Blue", 40, L"fs_Folder_Blue_Prn");
  EXPECT_EQ(factory.acquireFolderIconView(L"fs_Folder_Blue", 40, L"fs_Folder_Blue_Prn"), blue);
  // The first request already counts as one use, so two requests give 2.
  EXPECT_EQ(blue->useCount(), 2);
  EXPECT_NE(factory.acquireFolderIconView(L"fs_Folder_Blue", 42, L"fs_Folder_Blue_Prn"), blue);
  EXPECT_NE(factory.acquireFolderIconView(L"fs_Folder_Blue", 40, L"fs_Folder_Red_Prn"), blue);
  VertexView* disk = factory.acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn");
  EXPECT_EQ(factory.acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn"), disk);
  VertexView* noPrint = factory.acquireDiskIconView(L"fs_Disk", L"fs_Disk");
  EXPECT_NE(factory.acquireDiskIconView(L"fs_Disk", L"fs_Disk"), noPrint);
  EXPECT_EQ(factory.views().size(), before + 6);
}

TEST(FileSyFactory, RecordsAreWrittenButNotReadBack) {
  FolderFixture fixture;
  FileSyVertexViewFactory& factory = fixture.factory();
  VertexView* folder = factory.acquireFolderIconView(L"fs_Folder_Blue", 40, L"fs_Folder_Blue_Prn");
  VertexView* disk = factory.acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn");
  const struct {
    VertexView* view;
    const char* record;
    const char* className;
    const char* name;
    const char* size;
  } cases[] = {{folder, "7,fs_Folder_Blue,0,-1,40,#", "FolderIconView", "fs_Folder_Blue", "40"},
               {disk, "6,fs_Disk,0,-1,88,#", "DiskIconView", "fs_Disk", "88"}};
  for (const auto& c : cases) {
    std::ostringstream out;
    c.view->writeText(out);
    EXPECT_EQ(out.str(), c.record);
    // The written record ends at '#', so the line end is supplied here.
    std::istringstream in(out.str() + "\n");
    EXPECT_EQ(factory.readView(in), nullptr);
    TiXmlElement element("View");
    c.view->writeXml(element);
    EXPECT_STREQ(element.Attribute("ClassName"), c.className);
    const char* children[][2] = {{"Name", c.name}, {"Id", "0"}, {"Index", "-1"}, {"Size", c.size}};
    for (const auto& child : children) EXPECT_STREQ(element.FirstChildElement(child[0])->GetText(), child[1]);
    EXPECT_EQ(factory.readViewXml(element), nullptr);
  }
}

TEST(FileSyFactory, AFolderOfSizeZeroTakesTheDefaultSize) {
  FolderFixture fixture;
  VertexView* folder = fixture.factory().acquireFolderIconView(L"fs_Folder", 0, L"fs_Folder_Prn");
  // The icon keeps the size 0 it was given; the default comes in only when the border is worked
  // out, as the comparison with a 0 by 0 RectContour shows.
  EXPECT_EQ(static_cast<filesy::FolderIconView*>(folder)->icon().getSize(), 0);
  Point second, expected, expectedSecond;
  RectContour(0, 0).getBorderPoint({10, 0}, expected, expectedSecond, 1.0, 1.0);
  // One border point is the return value and the other comes back through the last argument, so
  // both are compared.
  const Point first = folder->getBorderPoint({10, 0}, *fixture.view, second);
  EXPECT_EQ((std::vector<int>{first.x, first.y, second.x, second.y}),
            (std::vector<int>{expected.x, expected.y, expectedSecond.x, expectedSecond.y}));
}

}  // namespace
}  // namespace qk::test
