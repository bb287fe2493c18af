// The canvas on a display scaled by 2 (this program runs with GDK_SCALE=2): the back buffer
// and the icons have the display's pixels, so the diagram is drawn sharp rather than drawn
// at half the pixels and enlarged (saved as diagram-scale-2.png in KESTRIX_SCREENSHOT_DIR).
#include <wx/dcclient.h>

#include "DiagramFixture.h"

namespace qk::test {
wxImage captureScreen(wxPoint at, wxSize size);
}

namespace {

TEST_F(DiagramTest, BackBufferAndIconsHaveTheDisplaysScale) {
  for (int i = 1; i <= 4; ++i) folder(L"home\\user " + std::to_wstring(i), i * 100 * MB);
  folder(L"srv", 50 * MB);
  frame_->SetClientSize(400, 300);
  frame_->Show();
  DiskGraphView& view = canvas(2, 5, 0);
  view.SetSize(frame_->GetClientSize());
  view.placement().arrange(false);
  if (view.GetContentScaleFactor() != 2.0) GTEST_SKIP() << "the display is not scaled by 2";
  view.Refresh();
  view.Update();
  pumpEvents();
  qk::GdiDrawingTools& tools = *view.renderer()->getDrawingTools();
  ASSERT_NE(tools.memoryContext(), nullptr);
  const wxBitmap& buffer = tools.memoryContext()->GetSelectedBitmap();
  EXPECT_EQ(buffer.GetScaleFactor(), 2.0);
  EXPECT_EQ(buffer.GetWidth(), 2 * tools.bufferSize.width);
  EXPECT_EQ(buffer.GetHeight(), 2 * tools.bufferSize.height);
  // The folder icons drawn come from images of the display's pixels.
  bool scaledIcon = false;
  for (const auto& [key, image] : tools.imageCache()) scaledIcon = scaledIcon || image.GetScaleFactor() == 2.0;
  EXPECT_TRUE(scaledIcon);
  wxClientDC(&view).GetPixel(0, 0, nullptr);
  const wxSize physical = view.GetClientSize() * 2;
  const wxPoint at = view.ClientToScreen(wxPoint(0, 0)) * 2;
  qk::test::saveScreenshot(qk::test::captureScreen(at, physical), "diagram-scale-2.png");
}

}  // namespace
