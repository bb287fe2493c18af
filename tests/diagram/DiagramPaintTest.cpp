// The canvas's own paint: after scrolls (the back buffer's pixels moved, only the uncovered
// strips drawn), region repaints and a moved folder, the window holds exactly the pixels of
// one whole repaint at the same view start.
#include <functional>
#include <vector>

#include <wx/dcclient.h>

#include "DiagramFixture.h"

namespace qk::test {
wxImage captureScreen(wxPoint at, wxSize size);
}

namespace {

class DiagramPaintTest : public DiagramTest {
 protected:
  // The window's pixels once every paint reached the server.
  wxImage windowPixels(DiskGraphView& view) {
    view.Update();
    pumpEvents();
    wxClientDC(&view).GetPixel(0, 0, nullptr);  // a round trip: the server has drawn everything
    return qk::test::captureScreen(view.ClientToScreen(wxPoint(0, 0)), view.GetClientSize());
  }
  // The first differing pixel, or an empty text.
  static std::string difference(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize()) return "sizes differ";
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x)
        if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
            a.GetBlue(x, y) != b.GetBlue(x, y))
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
  }
  void place(DiskGraphView& view, qk::Vertex* vertex, std::int32_t x, std::int32_t y) {
    qk::ViewEntry& entry = view.renderer()->vertexEntry(vertex);
    view.renderer()->setX(entry, x);
    view.renderer()->setY(entry, y);
  }
  // The canvas filling a 420 x 320 frame, laid out.
  DiskGraphView& arrangedCanvas() {
    frame_->SetClientSize(420, 320);
    frame_->Show();
    DiskGraphView& view = canvas(3, 6, 0);
    view.SetSize(frame_->GetClientSize());
    view.placement().arrange(false);
    return view;
  }
  // Wheel notches as the toolkit delivers them: the scroll bar moved by three lines (12 px).
  void wheel(DiskGraphView& view, int notches) {
    for (int i = 0; i < notches; ++i) {
      wxScrollWinEvent event(wxEVT_SCROLLWIN_THUMBTRACK, view.GetViewStart().y + 3, wxVERTICAL);
      event.SetEventObject(&view);
      view.GetEventHandler()->ProcessEvent(event);
    }
  }
};

TEST_F(DiagramPaintTest, ScrolledAndRegionPaintsEqualAWholeRepaint) {
  // Three levels of folders with long names, so icons and labels overlap.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 3; ++k)
        folder(L"folder number " + std::to_wstring(i) + L"\\child " + std::to_wstring(j) + L"\\leaf with a long name " +
                   std::to_wstring(k),
               (1 + i + j + k) * MB);
  host_.settings_.fading.AutoFadingEnabled = true;
  host_.settings_.fading.AutoFading_DOF = 2;
  host_.settings_.fading.AutoFading_Max = 60;
  DiskGraphView& view = arrangedCanvas();
  DiskGraphView_& renderer = *view.renderer();
  const wxSize client = view.GetClientSize();
  {
    std::lock_guard<std::recursive_mutex> lock(view.mutex());
    // Two folders on top of each other, and an edge across the window at view start (40, 30)
    // in units (160, 120 pixels) whose ends both lie outside it.
    place(view, folder(L"folder number 1"), 300, 200);
    place(view, folder(L"folder number 2"), 310, 206);
    place(view, folder(L"folder number 3"), 160 - 120, 120 + 150);
    place(view, folder(L"folder number 3\\child 0"), 160 + client.x + 120, 120 + 190);
    view.placement().updateScrollbars(nullptr);
    // Selected folders, the others faded by their distance.
    qk::GraphView::EntryList selected{&renderer.vertexEntry(folder(L"folder number 1")),
                                      &renderer.vertexEntry(folder(L"folder number 4\\child 2"))};
    renderer.selection().selectVertices(selected, false);
    renderer.fading().fadingLevels = 2;
    renderer.fading().fadingMaximum = 60;
    record_.graph->updateIncidenceLists(true);
    view.subgraph()->updateIncidenceLists(true);
    renderer.fading().applyFading();
  }
  // The first picture far from the top left: the walk back moves the buffer's pixels.
  view.Scroll(80, 60);
  view.Refresh();
  windowPixels(view);
  // A selected folder moved by the mouse's way (the renderer's notice repaints it).
  renderer.selection().moveSelection(7, 3);
  windowPixels(view);
  // The walk: scrolls to places (units of 4 pixels), wheel notches, and region repaints.
  struct Step {
    int x, y, notches;
    wxRect region;
  };
  const std::vector<Step> steps{{40, 30, 0, {}},        {0, 0, 0, {}},          {3, 1, 0, {}},
                                {3, 1, 2, {}},          {40, 30, 0, {}},
                                {40, 30, 0, {10, 20, 150, 90}}, {41, 28, 0, {}},
                                {38, 33, 1, {}},        {0, 2, 0, {200, 0, 30, 320}},
                                {90, 75, 0, {}},        {0, 0, 70, {}},
                                {150, 0, 0, {}},        {0, 140, 0, {}}};
  std::vector<wxPoint> starts;
  std::vector<wxImage> walked;
  for (const Step& step : steps) {
    view.Scroll(step.x, step.y);
    windowPixels(view);
    if (step.notches != 0) wheel(view, step.notches);
    if (!step.region.IsEmpty()) {
      windowPixels(view);
      view.Refresh(false, &step.region);
    }
    walked.push_back(windowPixels(view));
    starts.push_back(view.GetViewStart());
  }
  EXPECT_NE(starts[3], starts[2]) << "the wheel scrolls";
  // Most scrolls moved the window's area over the buffer; the long ones moved its pixels back.
  const qk::GdiDrawingTools& tools = *renderer.getDrawingTools();
  EXPECT_GT(tools.areaScrolls(), tools.pixelMoves());
  EXPECT_GT(tools.pixelMoves(), 0u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    view.Scroll(starts[i]);
    view.Refresh();
    const wxImage whole = windowPixels(view);
    EXPECT_EQ(difference(walked[i], whole), "") << "step " << i << " at (" << starts[i].x << ", " << starts[i].y << ")";
    if (i == 4) qk::test::saveScreenshot(whole, "diagram-crossing-edge.png");
  }
}

}  // namespace

namespace {

// What the views keep between paints (edge geometry, label lines and their extents) follows the
// folders: after each change a repaint that keeps the draw index shows what a paint from a fresh
// index shows.
TEST_F(DiagramPaintTest, KeptLayoutsFollowChanges) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) folder(L"folder " + std::to_wstring(i) + L"\\child " + std::to_wstring(j), (1 + i + j) * MB);
  host_.settings_.fading.AutoFadingEnabled = true;
  DiskGraphView& view = arrangedCanvas();
  DiskGraphView_& renderer = *view.renderer();
  {
    std::lock_guard<std::recursive_mutex> lock(view.mutex());
    place(view, folder(L"folder 1"), 150, 120);
    place(view, folder(L"folder 1\\child 0"), 260, 200);
    view.placement().updateScrollbars(nullptr);
  }
  view.Scroll(0, 0);
  view.Refresh();
  windowPixels(view);
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes{
      {"a folder moved", [&] { place(view, folder(L"folder 1"), 190, 90); }},
      {"a folder renamed", [&] { value<qk::Name>(folder(L"folder 1"), PropertySchema::vertexName).set(L"renamed"); }},
      {"a folder's size changed", [&] {
         value<filesy::Size>(folder(L"folder 1\\child 0"), PropertySchema::vertexSize).set(900 * MB);
         value<filesy::FileCount>(folder(L"folder 1\\child 0"), PropertySchema::vertexFileCount).set(7);
       }},
      {"a folder's view resized", [&] { view.folderIcons().setFolderView(folder(L"folder 1\\child 0"), 1000 * MB); }},
      {"the fading changed", [&] {
         renderer.selection().selectVertex(renderer.vertexEntry(folder(L"folder 1")), false);
         renderer.fading().fadingLevels = 2;
         renderer.fading().fadingMaximum = 70;
         renderer.fading().applyFading();
       }},
  };
  for (const Change& change : changes) {
    {
      std::lock_guard<std::recursive_mutex> lock(view.mutex());
      change.make();
    }
    // Repainted without telling the canvas that labels changed: the draw index is kept.
    view.Refresh(false);
    const wxImage kept = windowPixels(view);
    {
      std::lock_guard<std::recursive_mutex> lock(view.mutex());
      renderer.drawing().invalidateDrawIndex();
    }
    view.Refresh(false);
    EXPECT_EQ(difference(kept, windowPixels(view)), "") << change.what;
  }
}

}  // namespace
