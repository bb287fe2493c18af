// The GDI and toolkit views: recorded rectangles, painting through the buffer, the image
// cache, scrolling, XOR figures on the window and the cursors.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>

#include "graphview/wx/GdiView.h"
#include "WindowFixture.h"

namespace qk::test {
namespace {

// Exercises the views on an in-memory screen and on a real window. Drawing tools must first be
// bound to a device context with init; what follows goes to the buffer until useScreenContext
// selects the screen. A view's draw paints the graph in the screen context but copies from the
// buffer in the memory context. The window tests settle the window before they capture a reference
// picture, then compare captures pixel by pixel. XOR figures are drawn straight on the window and
// erased by drawing them again.
TEST(GdiView, ClearNormalisesAndRecords) {
  ViewFixture fixture;
  Screen screen;
  GdiDrawingTools& tools = *fixture.view->getDrawingTools();
  tools.init(&screen.dc, {200, 200});
  fixture.view->clear({150, 60, 50, 10});
  EXPECT_EQ(fixture.view->viewOrigin.x, 50);
  EXPECT_EQ(fixture.view->viewOrigin.y, 10);
  EXPECT_EQ(fixture.view->viewSize.width, 100);
  EXPECT_EQ(fixture.view->viewSize.height, 50);
  EXPECT_EQ(tools.getBrushColor().red, 255);  // the fade colour
}

TEST(GdiView, DrawCopiesOnlyFromTheMemoryContext) {
  ViewFixture fixture;
  fixture.vertex(L"a", 50, 50);
  Screen screen;
  GdiDrawingTools& tools = *fixture.view->getDrawingTools();
  tools.init(&screen.dc, {200, 200});
  tools.setBrushColor({200, 0, 0});
  tools.fillRectangle({0, 0, 200, 200});  // only in the buffer
  // A marker entry that no drawing made, to see whether draw empties the cache.
  tools.imageCache().emplace("left over", wxBitmap(4, 4));
  tools.useScreenContext();
  Rectangle area{0, 0, 200, 200};
  fixture.view->draw(area);  // straight onto the screen
  EXPECT_EQ(tools.imageCache().count("left over"), 1u);  // images are kept from draw to draw
  wxImage picture = screen.image();
  EXPECT_TRUE(near(picture, 50, 50, {130, 130, 130}));  // the Gray square dot's centre
  // The buffer is red here, so white proves that this draw did not copy it.
  EXPECT_TRUE(near(picture, 150, 150, {255, 255, 255}, 0));
  tools.useMemoryContext();
  Rectangle part{100, 100, 180, 180};
  fixture.view->draw(part);  // copies exactly the part from the buffer
  picture = screen.image();
  EXPECT_TRUE(near(picture, 150, 150, {200, 0, 0}, 0));
  // The buffer is red at x = 185 too, but the part ends at 180, so the screen must keep its white.
  EXPECT_TRUE(near(picture, 185, 150, {255, 255, 255}, 0));
}

TEST(WxView, WithoutAWindowSynchronisesAndPaintsNothing) {
  ViewFixture fixture;
  Vertex* first = fixture.vertex(L"a", 50, 50);
  Screen screen;
  fixture.view->getDrawingTools()->init(&screen.dc, {200, 200});
  Vertex* second = fixture.space->vertexFactory().createVertex();
  fixture.graph->addVertex(second);
  // Without a window, update still has to add the new vertex to the map, but the dot of the first
  // one must not reach the screen.
  fixture.view->update(fixture.graph);
  EXPECT_EQ(fixture.view->vertexMap().count(second), 1u);
  EXPECT_EQ(fixture.view->vertexMap().count(first), 1u);
  const wxImage picture = screen.image();
  EXPECT_TRUE(near(picture, 50, 50, {255, 255, 255}, 0));
}

TEST(WxView, ScrolledPictureIsExactlyShifted) {
  WindowFixture window;
  window.vertex(L"north", 380, 240);
  Vertex* a = window.vertex(L"south", 420, 330);
  window.edge(window.vertex(L"west", 330, 300), a);
  window.settle();
  const wxImage unscrolled = window.capture();
  // Scroll takes scroll units, not pixels. The comparison below expects 30 and 20 units to move
  // the picture by 300 and 200 pixels.
  window.canvas->Scroll(30, 20);
  window.settle();
  const wxImage scrolled = window.capture();
  // Makes sure the window scrolled at all. The vertices lie beyond x = 300 and y = 200, so they
  // enter this area only by scrolling.
  EXPECT_FALSE(samePixels(unscrolled, 0, 0, scrolled, 0, 0, 200, 200));
  EXPECT_TRUE(samePixels(unscrolled, 300, 200, scrolled, 0, 0, 200, 200));
}

// Draws a rubber band as the mouse gestures do: on the window, outside paint events.
void band(WindowFixture& window, Rectangle rectangle) {
  wxClientDC dc(window.canvas);
  // Shifts the origin by the scroll position, so the rectangle can be given in diagram
  // coordinates.
  window.canvas->DoPrepareDC(dc);
  GdiDrawingTools& tools = *window.view->getDrawingTools();
  tools.init(&dc, {0, 0});
  tools.useScreenContext();
  tools.setXorMode();
  tools.penWidth = 1;
  // On white, XOR with 80 gives 255 ^ 80 = 175, the grey the tests look for.
  tools.setPenColor({80, 80, 80});
  tools.selectPen();
  tools.drawRectangleSelectedPen(rectangle);
  // The tools belong to the view and outlive this context, so pen, drawing mode and target are put
  // back before the function ends.
  tools.restorePen();
  tools.setCopyMode();
  tools.useMemoryContext();
}

TEST(XorFigures, DrawnTwiceLeavesTheWindowAsBefore) {
  WindowFixture window;
  window.edge(window.vertex(L"a", 100, 100), window.vertex(L"b", 300, 250));
  // The unscrolled round must leave a clean window, because the scrolled round goes on with the
  // same one.
  for (const bool scrolled : {false, true}) {
    if (scrolled) window.canvas->Scroll(5, 3);
    window.settle();
    const wxImage before = window.capture();
    band(window, {80, 80, 320, 270});
    const wxImage shown = window.capture();
    // A capture has window coordinates, so the point on the band's left side is converted; after
    // Scroll(5, 3) it lies 50 pixels further left and 30 further up.
    const wxPoint corner = window.canvas->CalcScrolledPosition(wxPoint(80, 150));
    EXPECT_TRUE(near(shown, corner.x, corner.y, {175, 175, 175}, 0)) << "scrolled " << scrolled;
    // Applying the same XOR twice restores any colour, also where the band crosses the edge.
    band(window, {80, 80, 320, 270});
    EXPECT_TRUE(samePixels(before, 0, 0, window.capture(), 0, 0, 500, 400)) << "scrolled " << scrolled;
  }
}

TEST(XorFigures, ErasingOneKeepsTheOtherItOverlapped) {
  WindowFixture window;
  window.vertex(L"a", 200, 200);
  window.settle();
  band(window, {50, 50, 250, 250});
  band(window, {150, 150, 350, 350});
  // Where the two outlines cross, a pixel goes from 255 to 175, back to 255 and now to 175 again,
  // so the remaining band has no gaps.
  band(window, {50, 50, 250, 250});  // erased
  const wxImage picture = window.capture();
  EXPECT_TRUE(near(picture, 50, 100, {255, 255, 255}, 0));
  EXPECT_TRUE(near(picture, 150, 300, {175, 175, 175}, 0));  // the other band's left side
  EXPECT_TRUE(near(picture, 200, 150, {175, 175, 175}, 0));  // its top, inside the erased area
  band(window, {150, 150, 350, 350});
  EXPECT_TRUE(near(window.capture(), 200, 150, {255, 255, 255}, 0));
}

// The GDK cursor type of a cursor, through the toolkit's own GDK (loaded with it).
int cursorType(const wxCursor& cursor) {
  using Query = int (*)(GdkCursor*);
  static const auto query = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gdk_cursor_get_cursor_type"));
  // If the function is not found, every cursor yields -1. The comparison with the hand cursor then
  // fails, so the test cannot pass by accident.
  return query != nullptr ? query(cursor.GetCursor()) : -1;
}

struct CursorCase {
  void (CursorTools::*set)();
  wxStockCursor stock;
};

TEST(Cursors, EachOperationSetsItsCursor) {
  WindowFixture window;
  CursorTools& cursors = *window.view->getCursorTools();
  const CursorCase cases[] = {
      {&CursorTools::setArrowCursor, wxCURSOR_ARROW},        {&CursorTools::setWaitCursor, wxCURSOR_WAIT},
      {&CursorTools::setAppStartingCursor, wxCURSOR_ARROWWAIT}, {&CursorTools::setCrossCursor, wxCURSOR_CROSS},
      {&CursorTools::setSizeAllCursor, wxCURSOR_SIZING},     {&CursorTools::setSizeNSCursor, wxCURSOR_SIZENS},
      {&CursorTools::setSizeWECursor, wxCURSOR_SIZEWE},      {&CursorTools::setSizeNESWCursor, wxCURSOR_SIZENESW},
      {&CursorTools::setSizeNWSECursor, wxCURSOR_SIZENWSE},  {&CursorTools::setHelpCursor, wxCURSOR_QUESTION_ARROW},
      {&CursorTools::setUpArrowCursor, wxCURSOR_ARROW},      {&CursorTools::setIBeamCursor, wxCURSOR_IBEAM},
      {&CursorTools::setNoCursor, wxCURSOR_NO_ENTRY}};
  for (const CursorCase& c : cases) {
    // Starts from a cursor that no case expects, so a setter that does nothing is noticed even
    // where two cases share the arrow.
    window.canvas->SetCursor(wxCursor(wxCURSOR_HAND));
    (cursors.*c.set)();
    const wxCursor shown = window.canvas->GetCursor();
    ASSERT_TRUE(shown.IsOk());
    // Compares GDK types, since the cursor shown and the stock cursor made here are separate
    // objects.
    EXPECT_EQ(cursorType(shown), cursorType(wxCursor(c.stock))) << "stock cursor " << c.stock;
    EXPECT_NE(cursorType(shown), cursorType(wxCursor(wxCURSOR_HAND)));
  }
}

}  // namespace
}  // namespace qk::test
