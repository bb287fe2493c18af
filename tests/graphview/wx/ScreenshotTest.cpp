// A window showing a small graph: the four dot shapes with name labels, edges, one vertex
// selected and one faded. Saved as graphview-window.png in KESTRIX_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include "WindowFixture.h"

namespace qk::test {
namespace {

TEST(Screenshot, GraphViewWindow) {
  WindowFixture window(wxSize(420, 300));
  VertexViewFactory& factory = *VertexViewFactory::instance();
  Vertex* root = window.vertex(L"Root", 200, 60);
  Vertex* circle = window.vertex(L"Circle", 80, 170);
  Vertex* diamond = window.vertex(L"Diamond", 200, 170);
  Vertex* triangle = window.vertex(L"Triangle", 320, 170);
  Vertex* faded = window.vertex(L"Faded", 200, 250);
  window.edge(root, circle);
  window.edge(root, diamond);
  window.edge(root, triangle);
  window.edge(diamond, faded);
  WxView& view = *window.view;
  view.setVertexView(root, factory.acquireSquareDotView(true, DotView::Blue, DotView::Yellow, DotView::E, DotView::W, 12));
  view.setVertexView(circle, factory.acquireCircleDotView(true, DotView::Red, DotView::Red, DotView::S, DotView::W, 10));
  view.setVertexView(diamond,
                     factory.acquireDiamondDotView(true, DotView::Green, DotView::Green, DotView::E, DotView::W, 10));
  view.setVertexView(triangle,
                     factory.acquireTriangleDotView(false, DotView::Yellow, DotView::Gray, DotView::S, DotView::W, 10));
  view.setVertexView(faded, factory.acquireSquareDotView(true, DotView::Blue, DotView::Blue, DotView::E, DotView::W, 10));
  view.selection().selectVertex(view.vertexEntry(diamond), false);
  view.vertexProperties(faded)->find(prototypeOf<Fading>()).as<Fading>()->set(60);
  window.settle();
  const wxImage picture = window.capture();
  saveScreenshot(picture, "graphview-window.png");
  // The selected diamond is drawn at full colour, the faded square toward white.
  EXPECT_FALSE(near(picture, 200, 170, {255, 255, 255}, 30));
  EXPECT_FALSE(near(picture, 200, 250, {255, 255, 255}, 0));
  EXPECT_FALSE(near(picture, 200, 250, {0, 0, 0}, 60));
}

}  // namespace
}  // namespace qk::test
