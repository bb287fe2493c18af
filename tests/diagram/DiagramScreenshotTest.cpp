// The canvas of a small drive in a window, painted the way the diagram page paints it (saved
// as diagram-canvas.png in KESTRIX_SCREENSHOT_DIR), and its overlay.
#include <filesystem>
#include <fstream>

#include <wx/dcmemory.h>

#include "CanvasPaint.h"
#include "DiagramFixture.h"
#include "disk/DriveFixture.h"
#include "framework/SizeText.h"
#include "graphview/FolderIconView.h"

namespace qk::test {
wxImage captureScreen(wxPoint at, wxSize size);
}

namespace {

TEST_F(DiagramTest, CanvasShowsTheDriveWithItsOverlay) {
  const std::pair<const wchar_t*, std::uint64_t> folders[] = {
      {L"Users\\ann", 900 * MB}, {L"Users\\bob", 300 * MB}, {L"Program Files\\Tool", 500 * MB},
      {L"Windows\\System32", 700 * MB}, {L"Windows\\Temp", 100 * MB}, {L"data", 50 * MB}};
  for (const auto& [path, size] : folders) folder(path, size);
  frame_->SetClientSize(640, 480);
  frame_->Show();
  DiskGraphView& view = canvas(2, 5, 0);
  view.SetSize(frame_->GetClientSize());
  paintCanvasLikeThePage(view);
  view.placement().arrange(false);
  for (int i = 0; i < 20; ++i) pumpEvents();
  view.Update();
  pumpEvents();
  const wxImage picture = qk::test::captureScreen(view.ClientToScreen(wxPoint(0, 0)), view.GetClientSize());
  qk::test::saveScreenshot(picture, "diagram-canvas.png");
  // The overlay's grey text at the top left, the disk icon at the root's place.
  bool text = false;
  for (int x = 4; x < 80 && !text; ++x)
    for (int y = 4; y < 14 && !text; ++y) text = !qk::test::near(picture, x, y, {255, 255, 255}, 20);
  EXPECT_TRUE(text);
  const qk::Point root = view.renderer()->vertexPosition(record_.rootVertex);
  EXPECT_FALSE(qk::test::near(picture, root.x, root.y, {255, 255, 255}, 20));
  // A folder's label reads its total.
  auto* label = dynamic_cast<filesy::FolderIconView*>(view.renderer()->vertexView(folder(L"Users\\ann")));
  ASSERT_NE(label, nullptr);
  label->updateLabels(*folder(L"Users\\ann")->ownProperties());
  const auto lines = label->lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, formatSizeText(900 * MB, 2));
}

// Drive C:'s trash holds two files and a folder (3,500 bytes in all). The overlay counts them
// on the screen and is left out of a printed picture.
TEST_F(DiagramTest, OverlayCountsTheDrivesTrashAndIsNotPrinted) {
  DriveFixture drives;
  drives.mapDrives({{'C', ""}});
  const std::string trash = wxTestRoot() + "/data/Trash";
  for (const auto& [name, bytes] : {std::pair<std::string, int>{"one", 1000}, {"two", 2000}, {"dir/inner", 500}}) {
    std::filesystem::create_directories(std::filesystem::path(trash + "/files/" + name).parent_path());
    std::ofstream(trash + "/files/" + name) << std::string(static_cast<std::size_t>(bytes), 'x');
  }
  std::filesystem::create_directories(trash + "/info");
  for (const char* item : {"one", "two", "dir"})
    std::ofstream(trash + "/info/" + item + ".trashinfo") << "[Trash Info]\nPath=/x/" << item << "\n";
  folder(L"a", MB);
  folder(L"b", MB);
  DiskGraphView& view = canvas(1, 5, 0);
  EXPECT_EQ(view.renderer()->overlayLines(),
            (std::vector<std::wstring>{L"Items in Recycle Bin: 3", L"Recycle Bin size: " + formatSizeText(3500, 2),
                                       L"Graph Order: 3"}));
  view.SetSize(640, 480);
  view.placement().arrange(false);
  auto inkInCorner = [&view](bool printing) {
    wxBitmap bitmap(640, 480);
    wxMemoryDC dc(bitmap);
    DiskGraphView_& renderer = *view.renderer();
    renderer.getDrawingTools()->init(&dc, {640, 480});
    renderer.printing = printing;
    qk::Rectangle area{0, 0, 640, 480};
    renderer.clear(area);
    renderer.draw(area);
    renderer.printing = false;
    renderer.getDrawingTools()->releaseContexts();
    dc.SelectObject(wxNullBitmap);
    const wxImage picture = bitmap.ConvertToImage();
    for (int x = 4; x < 100; ++x)
      for (int y = 4; y < 40; ++y)
        if (!qk::test::near(picture, x, y, {255, 255, 255}, 20)) return true;
    return false;
  };
  EXPECT_TRUE(inkInCorner(false));
  EXPECT_FALSE(inkInCorner(true));
  std::filesystem::remove_all(trash);
}

}  // namespace
