// The canvas of a small drive in a window, painted the way the diagram page paints it. Saved as
// diagram-canvas.png in KESTRIX_SCREENSHOT_DIR.
#include "CanvasPaint.h"
#include "DiagramFixture.h"

namespace qk::test {
wxImage captureScreen(wxPoint at, wxSize size);
}

namespace {
constexpr std::uint64_t MB = 1048576;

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
  view.arrange(false);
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
}

}  // namespace
