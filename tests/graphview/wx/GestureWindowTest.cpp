// Mouse gestures on a real window: the temporary figures drawn on the screen in XOR mode
// leave the window as it was once the gesture ends. With KESTRIX_SCREENSHOT_DIR set the
// pictures are saved there.
#include <gtest/gtest.h>

#include "WindowFixture.h"

namespace qk::test {
namespace {

// Calls a handler as the diagram does: with the tools bound to a context of the window.
template <class Call>
auto onWindow(WindowFixture& window, Call call) {
  wxClientDC dc(window.canvas);
  window.canvas->DoPrepareDC(dc);
  window.view->getDrawingTools()->init(&dc, {0, 0});
  return call();
}

// Pixels that turned from white to black between two pictures.
int whiteTurnedBlack(const wxImage& before, const wxImage& after) {
  int count = 0;
  for (int y = 0; y < before.GetHeight(); ++y)
    for (int x = 0; x < before.GetWidth(); ++x)
      if (near(before, x, y, {255, 255, 255}, 0) && near(after, x, y, {0, 0, 0}, 0)) ++count;
  return count;
}

TEST(GestureWindow, RubberBandLeavesThePictureAsItWas) {
  WindowFixture window;
  window.edge(window.vertex(L"a", 100, 100), window.vertex(L"b", 300, 250));
  window.settle();
  const wxImage before = window.capture();
  saveScreenshot(before, "rubber-band-before.png");
  // A band over empty space: it catches nothing, so the selection stays as it was.
  onWindow(window, [&] { return window.view->onLeftDown({340, 300}, false); });
  onWindow(window, [&] { return window.view->onMouseMove({400, 320}); });
  onWindow(window, [&] { return window.view->onMouseMove({460, 380}); });
  EXPECT_TRUE(near(window.capture(), 340, 340, {175, 175, 175}, 0));
  EXPECT_FALSE(onWindow(window, [&] { return window.view->onLeftUp({460, 380}); }));
  const wxImage after = window.capture();
  saveScreenshot(after, "rubber-band-after.png");
  EXPECT_TRUE(samePixels(before, 0, 0, after, 0, 0, 500, 400));
}

TEST(GestureWindow, DraggedEdgeEndShowsLineAndHighlightAndLeavesNoTrace) {
  WindowFixture window;
  Vertex* a = window.vertex(L"a", 100, 100);
  Vertex* b = window.vertex(L"b", 300, 100);
  window.vertex(L"c", 200, 300);
  window.edge(a, b);
  ViewEntry& edge = *window.view->edgeSequence().front();
  window.view->selection().setEdgeSelected(edge, true);
  window.view->selection().collectSelectedEdges();
  window.settle();
  const wxImage before = window.capture();
  Point grab{};
  for (std::int32_t x = 100; x < 200 && grab.x == 0; ++x)
    if (edge.edgeView()->hitTestFirstEnd(*edge.edge(), *window.view, edge.properties, {100, 100}, {300, 100}, {x, 100}))
      grab = {x, 100};
  ASSERT_NE(grab.x, 0);
  EXPECT_TRUE(onWindow(window, [&] { return window.view->onLeftDown(grab, false); }));
  onWindow(window, [&] { window.view->onMouseMove({200, 300}); return 0; });
  const wxImage dragging = window.capture();
  saveScreenshot(dragging, "edge-drag.png");
  EXPECT_FALSE(samePixels(before, 0, 0, dragging, 0, 0, 500, 400));
  // The white rubber line and highlight show black on the white diagram, as XOR draws them.
  EXPECT_GT(whiteTurnedBlack(before, dragging), 40);
  // Dropped on empty space: nothing changes, and the next paint shows the picture as before.
  onWindow(window, [&] { window.view->onMouseMove({400, 350}); return 0; });
  EXPECT_FALSE(onWindow(window, [&] { return window.view->onLeftUp({400, 350}); }));
  window.settle();
  EXPECT_TRUE(samePixels(before, 0, 0, window.capture(), 0, 0, 500, 400));
}

}  // namespace
}  // namespace qk::test
