// The disk and folder icons of the program drawn by the toolkit back end: every icon at the
// sizes the diagram uses, the colours told apart when faded, and a picture of disk and
// folder views with their labels, faded and for print. Saved as icon-views.png in
// KESTRIX_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <wx/imagpng.h>

#include "graph/FileSystemProperties.h"
#include "graph/FolderDisplayOptions.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graphview/FileSyVertexViewFactory.h"
#include "graphview/wx/GdiIconImpl.h"
#include "graphview/wx/GdiView.h"
#include "WxTestSupport.h"

namespace qk::test {
namespace {

// Draws the program's disk and folder icons and judges the result by sampled pixels. The first
// tests draw single icons through GdiDrawingTools on a small screen of their own. The last one
// uses Picture, which builds a graph space and a view bound to one large bitmap, and places vertex
// views on it one by one. Fade and print mode are states of the view's tools and apply to the
// draws that follow, so they are switched around each group. The positions sampled at the end
// follow from the layout loops.
const std::vector<std::wstring> folderIcons{L"fs_Folder", L"fs_Folder_Blue", L"fs_Folder_Green", L"fs_Folder_Red"};

// Gives ten names: the disk and four folders, each followed by its variant ending in _Prn.
std::vector<std::wstring> allIcons() {
  std::vector<std::wstring> names{L"fs_Disk", L"fs_Disk_Prn"};
  for (const std::wstring& folder : folderIcons) {
    names.push_back(folder);
    names.push_back(folder + L"_Prn");
  }
  return names;
}

// Allows a difference of 3 per channel, so a nearly white pixel does not count as painted.
bool isWhite(const wxImage& image, int x, int y) { return near(image, x, y, {255, 255, 255}, 3); }

TEST(ProgramIcons, EveryIconDrawsAtTheDiagramsSizes) {
  for (const std::wstring& name : allIcons()) {
    for (int size : {18, 32, 76, 88, 128}) {
      // The largest icon ends at 4 + 128 = 132, so 140 pixels leave a free margin on each side.
      Screen screen(140, 140);
      GdiDrawingTools tools;
      tools.init(&screen.dc, {140, 140});
      Icon icon;
      icon.setResourceName(name, size);
      tools.drawIcon(icon, {4, 4}, {size, size});
      auto* impl = dynamic_cast<GdiIconImpl*>(icon.implementation());
      ASSERT_NE(impl, nullptr);
      ASSERT_TRUE(impl->entry(0).IsOk()) << std::string(name.begin(), name.end()) << " " << size;
      const wxImage picture = screen.image();
      // The shape covers much of its square and leaves the corners free.
      int painted = 0;
      for (int y = 4; y < 4 + size; ++y)
        for (int x = 4; x < 4 + size; ++x) painted += isWhite(picture, x, y) ? 0 : 1;
      // For size 18 more than 108 of the 324 pixels must differ from white, so an icon drawn too
      // small or nearly empty fails.
      EXPECT_GT(painted, size * size / 3) << std::string(name.begin(), name.end()) << " " << size;
      EXPECT_TRUE(isWhite(picture, 4, 4));
    }
  }
}

TEST(ProgramIcons, FolderColoursStayApartWhenFaded) {
  for (int fade : {0, 30, 60}) {
    std::vector<RgbColor> colours;
    for (const std::wstring& name : folderIcons) {
      Screen screen(40, 40);
      GdiDrawingTools tools;
      tools.init(&screen.dc, {40, 40});
      tools.setFadeColor({255, 255, 255});
      // Fading draws the colours together. At 60 entry 6 is used, and with an alpha of 92 a
      // channel gap of 100 shrinks to about 36 on white.
      tools.setFadePercent(fade);
      Icon icon;
      icon.setResourceName(name, 32);
      tools.drawIcon(icon, {0, 0}, {32, 32});
      const wxImage picture = screen.image();
      // Samples close to the middle of the 32 pixel icon, where the folder's own colour is
      // expected and not its outline.
      colours.push_back({picture.GetRed(16, 14), picture.GetGreen(16, 14), picture.GetBlue(16, 14)});
    }
    for (std::size_t a = 0; a < colours.size(); ++a) {
      for (std::size_t b = a + 1; b < colours.size(); ++b) {
        // Takes the largest gap of the three channels, so two colours count as apart as soon as
        // one channel separates them.
        const int apart = std::max({std::abs(colours[a].red - colours[b].red),
                                    std::abs(colours[a].green - colours[b].green),
                                    std::abs(colours[a].blue - colours[b].blue)});
        EXPECT_GT(apart, 25) << "fade " << fade << ": icons " << a << " and " << b;
      }
    }
  }
}

// A folder diagram's values on each vertex, drawn by a GDI view into a bitmap.
struct Picture {
  Picture() {
    using Prototypes = std::initializer_list<const Property*>;
    // The order fixes the indexes that draw passes to at, from 0 for Name to 5. UpToDate is listed
    // twice on purpose and fills both 4 and 5.
    for (const Property* p : Prototypes{&prototypeOf<Name>(), &prototypeOf<filesy::Size>(),
                                        &prototypeOf<filesy::SubtreeSize>(), &prototypeOf<filesy::FileCount>(),
                                        &prototypeOf<filesy::UpToDate>(), &prototypeOf<filesy::UpToDate>()})
      vertexFormal.addProperty(*p);
    for (const Property* p : Prototypes{&prototypeOf<X>(), &prototypeOf<Y>()}) viewFormal.addProperty(*p);
    space = std::make_unique<Space>(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
    graph = space->graphFactory().createGraph();
    view = std::make_unique<GdiView>(&viewFormal, &edgeViewFormal);
    view->setGraph(graph);
    // The size matches the bitmap of screen, and the tools keep using its context for as long as
    // pictures are drawn.
    tools().init(&screen.dc, {920, 820});
    tools().setFadeColor({255, 255, 255});
    // These options are shared by the whole process, so the destructor replaces them with default
    // ones for the tests that follow.
    FolderDisplayOptions& options = FolderDisplayOptions::current();
    options.ShowFilesSize = true;
    options.ShowSubfoldersSize = true;
  }
  ~Picture() {
    FolderDisplayOptions::current() = FolderDisplayOptions();
    // The view goes first, while the screen its tools were bound to still exists. Left to the
    // members' order, the screen would be destroyed before the view.
    view.reset();
    VertexViewFactory::reset();
  }
  GdiDrawingTools& tools() { return *view->getDrawingTools(); }

  void draw(VertexView* vertexView, const std::wstring& name, int x, int y, int files, bool current) {
    Vertex* folder = space->vertexFactory().createVertex();
    graph->addVertex(folder);
    // The view has to learn of the new vertex here, before vertexProperties is asked for its
    // values below.
    view->update();
    ActualProperties& own = *folder->ownProperties();
    own.at<Name>(0).set(name);
    // The ull suffix makes the product an unsigned 64-bit value; 2 files give 140000.
    own.at<filesy::Size>(1).set(files * 70000ull);
    own.at<filesy::SubtreeSize>(2).set(5'400'000);
    own.at<filesy::FileCount>(3).set(files);
    own.at<filesy::UpToDate>(4).set(current);
    own.at<filesy::UpToDate>(5).set(current);
    ActualProperties* values = view->vertexProperties(folder);
    view->setX(folder, values, x);
    view->setY(folder, values, y);
    // Draws just this vertex with the given vertex view. The graph keeps the earlier vertices, but
    // they are not painted again, so one picture can mix views, fades and print mode.
    vertexView->draw(*folder, *view, values, {x, y});
  }

  // Members are destroyed in reverse order, so the formal properties outlive the space and the
  // view that were given pointers to them.
  FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal, viewFormal,
      edgeViewFormal;
  std::unique_ptr<Space> space;
  Graph* graph = nullptr;
  std::unique_ptr<GdiView> view;
  Screen screen{920, 820};
};

TEST(Screenshot, IconViews) {
  Picture picture;
  filesy::FileSyVertexViewFactory& factory = *filesy::FileSyVertexViewFactory::instance();
  picture.draw(factory.acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn"), L"C:", 70, 60, 0, true);
  const std::wstring colours[] = {L"fs_Folder_Blue", L"fs_Folder_Green", L"fs_Folder_Red"};
  const int sizes[] = {18, 40, 76};
  // Per colour: current then stale at the three sizes, and below them the current ones
  // faded by 30 and by 60.
  for (int c = 0; c < 3; ++c) {
    // Rows start at 190, 410 and 630, and the faded folders stand 100 pixels below each.
    const int row = 190 + 220 * c;
    for (int s = 0; s < 3; ++s) {
      VertexView* folder = factory.acquireFolderIconView(colours[c], sizes[s], colours[c] + L"_Prn");
      // The loop index also serves as the number of files, so the current folders show 0, 1 and 2
      // files at x = 50, 200 and 350.
      picture.draw(folder, L"Current", 50 + 150 * s, row, s, true);
      picture.draw(folder, L"Stale", 500 + 150 * s, row, s == 2 ? 0 : s, false);
      for (int f = 0; f < 2; ++f) {
        picture.tools().setFadePercent(f == 0 ? 30 : 60);
        picture.draw(folder, f == 0 ? L"Faded 30" : L"Faded 60", 50 + 150 * s + 450 * f, row + 100, s, true);
        // Back to no fade, or the next folder meant to be at full strength would be drawn faded.
        picture.tools().setFadePercent(0);
      }
    }
  }
  // The print icons, in print mode.
  picture.tools().printMode = true;
  // The same pair of names as for the first disk; only the print mode differs.
  picture.draw(factory.acquireDiskIconView(L"fs_Disk", L"fs_Disk_Prn"), L"Print", 350, 60, 0, true);
  for (int c = 0; c < 3; ++c)
    picture.draw(factory.acquireFolderIconView(colours[c], 40, colours[c] + L"_Prn"), L"", 480 + 110 * c, 50, 1, true);
  // The plain folder has no place in the colour loop, so it follows the three at 480, 590 and 700.
  picture.draw(factory.acquireFolderIconView(L"fs_Folder", 40, L"fs_Folder_Prn"), L"", 810, 50, 1, true);
  picture.tools().printMode = false;

  const wxImage image = picture.screen.image();
  // Saving as PNG needs this handler, and another test in the process may have added it already.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  saveScreenshot(image, "icon-views.png");
  // The 76 px folders' covers: blue, green and red; faded ones paler.
  auto at = [&](int x, int y) { return RgbColor{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; };
  // Follows from the layout for s = 2: x is 50 + 300 = 350, two pixels above the row. The faded
  // red folder is at 350 + 450 = 800 and 630 + 100 - 2 = 728, in the column faded by 60.
  const RgbColor blue = at(350, 188), green = at(350, 408), red = at(350, 628), fadedRed = at(800, 728);
  EXPECT_GT(blue.blue, blue.red + 60);
  EXPECT_GT(green.green, green.red + 40);
  EXPECT_GT(red.red, red.blue + 60);
  // Blue is compared because the fade goes to white and lifts a red cover's low blue clearly,
  // while its red is already high.
  EXPECT_GT(fadedRed.blue, red.blue);
}

}  // namespace
}  // namespace qk::test
