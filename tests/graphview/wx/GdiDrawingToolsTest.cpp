// The drawing tools on device contexts: binding and its errors, the caches, and what each
// operation leaves on a memory bitmap.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <wx/gdicmn.h>

#include "graphview/wx/GdiBitmap.h"
#include "graphview/wx/GdiDrawingTools.h"
#include "graphview/wx/PaintBands.h"
#include "graphview/Icon.h"
#include "WxTestSupport.h"

namespace qk::test {
namespace {

// Checks the drawing tools in two ways: by the errors, sizes and cache entries they report, and by
// reading back the pixels they leave. Tests that never call enableMemoryBuffer() draw straight
// onto the screen's context and read its picture at once. Buffered tests must enable the buffer
// before init() and copy it to the screen before reading, or the drawing stays in the buffer. The
// last three tests run one drawing lambda in several modes and demand identical pictures; each
// also counts inked pixels, so that blank pictures cannot pass as equal.
template <class Error>
void expectError(const std::function<void()>& call, const char* message) {
  // Only Error and types derived from it are caught. An error of another type leaves this helper
  // and fails the test through the framework, so both the type and the exact text are checked.
  try {
    call();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), message);
  }
}

// The first three calls run while no context is bound. The last one needs a bound context, because
// enabling the buffer is refused only after init(); the flag must then still be off.
TEST(ToolsBinding, Errors) {
  Screen screen;
  GdiDrawingTools tools;
  // A refused binding must leave the tools usable: the same object is bound to a real context
  // further down.
  expectError<std::runtime_error>([&] { tools.init(nullptr, {}); },
                                  "GdiDrawingTools::init error: incorrect device context");
  expectError<std::runtime_error>([&] { tools.copyFromMemoryToScreen({}, {}, {10, 10}); },
                                  "Programming error in copyFromMemoryToScreen(): context not set");
  expectError<std::runtime_error>([&] { tools.copyFromScreenToMemory({}, {}, {10, 10}); },
                                  "Programming error in copyFromScreenToMemory(): context not set");
  tools.init(&screen.dc, {});
  expectError<std::logic_error>([&] { tools.enableMemoryBuffer(); },
                                "DrawingTools::enableMemoryBuffer() shall only be called before initialization");
  EXPECT_FALSE(tools.memoryBufferEnabled());
}

TEST(ToolsBinding, BufferStartsDisplaySizedAndOnlyGrows) {
  Screen screen;
  GdiDrawingTools tools;
  tools.enableMemoryBuffer();
  // Reads the bitmap through the memory context on each call, so it follows whichever bitmap is
  // selected there after a further init().
  auto bufferSize = [&] { return tools.memoryContext()->GetSelectedBitmap().GetSize(); };
  tools.init(&screen.dc, {0, 0});
  const wxSize display = wxGetDisplaySize();  // the test server has one screen
  EXPECT_EQ(bufferSize(), display);
  EXPECT_TRUE(tools.isMemoryContextCurrent());
  // Width and height grow separately: the width asked for is 200 above the display's and is taken,
  // while the height is 100 below it and stays at the display's.
  tools.init(&screen.dc, {display.x + 200, display.y - 100});
  EXPECT_EQ(bufferSize(), wxSize(display.x + 200, display.y));
  // Neither a smaller size nor an empty one shrinks the buffer.
  tools.init(&screen.dc, {100, 100});
  tools.init(&screen.dc, {0, 0});
  EXPECT_EQ(bufferSize(), wxSize(display.x + 200, display.y));
  EXPECT_EQ(tools.bufferSize.width, display.x + 200);
  EXPECT_EQ(tools.bufferSize.height, display.y);
}

// A context that is gone (a paint context after its handler) is never touched again: the
// release and the next binding reach only the tools' own objects (ASan checks it).
TEST(ToolsBinding, ReleaseThenDestroyAndBindAgain) {
  Screen other;
  // Held by pointers so that the test can destroy the screen while the tools are still bound to
  // it, and end the tools at a chosen moment.
  auto screen = std::make_unique<Screen>();
  auto tools = std::make_unique<GdiDrawingTools>();
  tools->enableMemoryBuffer();
  tools->init(&screen->dc, {300, 200});
  // A pen and fonts are left selected and a text is drawn, so that the release has state to drop
  // when the screen's context no longer exists.
  tools->selectPen();
  tools->selectFont(L"Sans", 90);
  tools->selectCachedFont(L"Sans", 100);
  tools->drawTextSelectedFont(L"label", {0, 0, 100, 20});
  // The screen goes before releaseContexts(), which is the order under test; swapping the two
  // lines would leave nothing to check.
  screen.reset();
  tools->releaseContexts();
  EXPECT_FALSE(tools->initialized());
  EXPECT_EQ(tools->memoryContext(), nullptr);
  EXPECT_EQ(tools->currentContext(), nullptr);
  tools->fillRectangle({0, 0, 10, 10});  // no context: nothing happens
  tools->init(&other.dc, {300, 200});
  EXPECT_EQ(tools->screenContext(), &other.dc);
  tools->releaseContexts();
  tools.reset();
}

TEST(FontCache, OneFontPerFaceAndSize) {
  Screen screen;
  GdiDrawingTools tools;
  tools.init(&screen.dc, {});
  tools.selectCachedFont(L"Tahoma", 80);
  // The cache key is the face name followed directly by the size, so face Tahoma at size 80 is
  // found under "Tahoma80".
  const wxFont first = tools.fontCache().at("Tahoma80");
  tools.deselectCachedFont();
  tools.selectCachedFont(L"Tahoma", 80);
  EXPECT_EQ(tools.fontCache().size(), 1u);
  // IsSameAs() compares the shared data behind two wxFont objects, not their attributes, so it
  // holds only if the second selection reused the cached font instead of making an equal one.
  EXPECT_TRUE(tools.fontCache().at("Tahoma80").IsSameAs(first));
  tools.selectCachedFont(L"Tahoma", 90);
  EXPECT_EQ(tools.fontCache().size(), 2u);
  // Removes an entry other than the one selected last. Size 90 stays selected, and the width
  // measured below shows that it still works.
  tools.removeCachedFont(L"Tahoma", 80);
  EXPECT_EQ(tools.fontCache().count("Tahoma80"), 0u);
  EXPECT_GT(tools.getTextWidthSelectedFont(L"abc"), 0);
}

TEST(Fonts, SizesAreTenthsOfAPoint) {
  Screen screen;
  GdiDrawingTools tools;
  EXPECT_EQ(tools.getTextExtent(L"Hg", L"Sans", 120).height, 0);  // no context yet
  tools.init(&screen.dc, {});
  const Size twelve = tools.getTextExtent(L"Hg", L"Sans", 120);
  const Size twentyFour = tools.getTextExtent(L"Hg", L"Sans", 240);
  // 12 points are 16 pixels at 96 dots per inch; a line is a little higher.
  EXPECT_GE(twelve.height, 14);
  EXPECT_LE(twelve.height, 24);
  // Doubling the size from 12 to 24 points should double the line height; the tolerance leaves
  // room for rounding to whole pixels.
  EXPECT_NEAR(static_cast<double>(twentyFour.height) / twelve.height, 2.0, 0.25);
  // A face the system lacks falls back to one it has.
  EXPECT_GT(tools.getTextExtent(L"Hg", L"No Such Face", 120).width, 0);
  // The height of -32 stands for 32 pixels, twice the 16 pixels of the 12 point font, hence the
  // expected ratio of 2.
  const Size pixels = tools.getTextExtentWithFont(L"Hg", L"Sans", -32, 0, 0, 700, false, false, false);
  EXPECT_NEAR(static_cast<double>(pixels.height) / twelve.height, 2.0, 0.4);
}

// One drawing operation with two probes: a pixel it must colour and a nearby one it must leave
// white. The second catches shapes that are too large, filled when they should be hollow, or
// misplaced.
struct PixelCase {
  const char* name;
  std::function<void(GdiDrawingTools&)> draw;
  Point inside;
  RgbColor insideColor;
  Point outside;  // stays white
};

// Pen and brush get different colours, so an outline drawn with the brush or a filling drawn with
// the pen shows up as a wrong colour.
const RgbColor red{200, 0, 0};
const RgbColor blue{0, 0, 200};

class Operations : public ::testing::TestWithParam<PixelCase> {};

TEST_P(Operations, VisibleEffect) {
  Screen screen;
  GdiDrawingTools tools;
  tools.init(&screen.dc, {});
  // Set before the case's own drawing, so a case that needs other colours simply overrides them.
  tools.setPenColor(red);
  tools.setBrushColor(blue);
  GetParam().draw(tools);
  const wxImage picture = screen.image();
  EXPECT_TRUE(near(picture, GetParam().inside.x, GetParam().inside.y, GetParam().insideColor, 3));
  EXPECT_TRUE(near(picture, GetParam().outside.x, GetParam().outside.y, {255, 255, 255}, 3));
}

// GoogleTest puts this into the test's name, so each case's name must be unique and made of
// letters and digits.
std::string caseName(const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; }

// Outside probes of filled shapes lie within the bounding box but beyond the curve or edge. For
// the circle of radius 30, (75, 75) is about 35 from the centre; for the diamond with half axes 60
// and 30, (140, 80) gives 40/60 + 20/30 = 1.33, which is above 1. A plain rectangle would
// therefore fail.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Operations,
    ::testing::Values(
        PixelCase{"GraySquareDot",
                  [](GdiDrawingTools& t) {
                    t.setBrushColor({130, 130, 130});
                    t.fillRectangle({96, 96, 105, 105});
                  },
                  {100, 100}, {130, 130, 130}, {106, 100}},
        PixelCase{"FadedBlackLine",
                  [](GdiDrawingTools& t) {
                    t.setPenColor({0, 0, 0});
                    t.setFadeColor({255, 255, 255});
                    // Half way from black to white is 127.5 in each channel; the case expects 127,
                    // and the test allows a difference of 3.
                    t.setFadePercent(50);
                    t.drawLine({20, 50}, {180, 50});
                  },
                  {100, 50}, {127, 127, 127}, {100, 53}},
        PixelCase{"LineToFromCurrentPoint",
                  [](GdiDrawingTools& t) {
                    // moveTo() draws nothing itself; it sets the point from which lineTo() starts.
                    t.moveTo({100, 20});
                    t.lineTo({100, 180});
                  },
                  {100, 150}, red, {103, 150}},
        PixelCase{"BlackMode",
                  [](GdiDrawingTools& t) {
                    // Must win over the blue brush that the test set beforehand.
                    t.setBlackMode();
                    t.fillRectangle({10, 10, 50, 50});
                  },
                  {30, 30}, {0, 0, 0}, {55, 30}},
        PixelCase{"RectangleOutlineIsHollow",
                  [](GdiDrawingTools& t) {
                    // A width of 3 makes the left side at x = 50 cover the probe at 51, so a shift
                    // of one pixel in the rasterizing does not matter.
                    t.penWidth = 3;
                    t.drawRectangle({150, 150, 50, 50});  // given right to left
                  },
                  {51, 100}, red, {100, 100}},
        PixelCase{"SelectedPenRectangle",
                  [](GdiDrawingTools& t) {
                    t.penWidth = 3;
                    t.selectPen();
                    t.setPenColor(blue);  // the selected pen keeps its colour
                    t.drawRectangleSelectedPen({50, 50, 150, 150});
                  },
                  {51, 100}, red, {100, 100}},
        PixelCase{"CircleOutline",
                  [](GdiDrawingTools& t) {
                    // The leftmost point is 100 - 50 = 50, so the probe at 51 lies within the
                    // stroke, while the centre must stay white.
                    t.penWidth = 3;
                    t.drawCircle({100, 100}, 50);
                  },
                  {51, 100}, red, {100, 100}},
        PixelCase{"EllipseOutline",
                  [](GdiDrawingTools& t) {
                    t.penWidth = 3;
                    t.drawEllipse({40, 70, 160, 130});
                  },
                  {100, 71}, red, {100, 100}},
        PixelCase{"DiamondOutline",
                  [](GdiDrawingTools& t) {
                    t.penWidth = 3;
                    // The sizes are half axes: the upper left edge runs from (60, 100) to (100,
                    // 60), and the probe (80, 80) is its middle.
                    t.drawDiamond({100, 100}, {40, 40});
                  },
                  {80, 80}, red, {100, 100}},
        PixelCase{"WindingFilledDiamond",
                  [](GdiDrawingTools& t) { t.fillDiamond({100, 100}, {60, 30}); },
                  {150, 100}, blue, {140, 80}},
        PixelCase{"FilledCircle", [](GdiDrawingTools& t) { t.fillCircle({100, 100}, 30); }, {100, 100}, blue,
                  {75, 75}},
        PixelCase{"FilledEllipseHasNoOutline", [](GdiDrawingTools& t) { t.fillEllipse({40, 80, 160, 120}); },
                  {41, 100}, blue, {45, 82}}),
    caseName);

TEST(BitmapPart, OversizedCopiesOnlyTheBitmap) {
  Screen screen;
  GdiDrawingTools tools;
  tools.init(&screen.dc, {});
  // A red ground tells pixels that were not copied apart from the black bitmap and from an
  // untouched white screen.
  tools.setBrushColor(red);
  tools.fillRectangle({0, 0, 200, 200});
  GdiBitmap bitmap;
  ASSERT_TRUE(bitmap.create(20, 10));
  tools.selectBitmap(&bitmap);
  ASSERT_NE(bitmap.context(), nullptr);
  // The bitmap has a context only between selectBitmap() and deselectBitmap(), so it has to be
  // painted in here.
  bitmap.context()->SetBackground(*wxBLACK_BRUSH);
  bitmap.context()->Clear();
  // The part starts 5 pixels left of the bitmap, so the bitmap's column 0 lands at x = 50 + 5 =
  // 55. Its 20 by 10 pixels cover x 55 to 74 and y 50 to 59, and the probes below lie inside and
  // just beyond that.
  tools.drawBitmapPart(&bitmap, {50, 50}, {-5, 0, 100, 100});
  tools.deselectBitmap(&bitmap);
  EXPECT_EQ(bitmap.context(), nullptr);
  const wxImage picture = screen.image();
  EXPECT_TRUE(near(picture, 60, 55, {0, 0, 0}));
  EXPECT_TRUE(near(picture, 52, 55, red));  // left of the bitmap
  EXPECT_TRUE(near(picture, 76, 55, red));  // right of it
  EXPECT_TRUE(near(picture, 60, 61, red));  // below it
}

TEST(Text, OneLineCentredAtTheTopAndClipped) {
  Screen screen;
  GdiDrawingTools tools;
  tools.init(&screen.dc, {});
  tools.setPenColor({0, 0, 0});
  // Far wider than the 80 pixels of its rectangle, so it must be cut at both sides and must not
  // wrap onto a second line.
  tools.drawText(L"WWWWWWWWWWWWWWWWWWWW", L"Sans", 120, {60, 40, 140, 60});
  tools.drawText(L"I", L"Sans", 200, {0, 120, 200, 190});
  const wxImage picture = screen.image();
  int inside = 0;
  for (int y = 30; y < 80; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool white = near(picture, x, y, {255, 255, 255}, 0);
      // The rectangle's right and bottom are exclusive: x = 140 and y = 60 must already be white.
      if (x < 60 || x >= 140 || y < 40 || y >= 60) {
        ASSERT_TRUE(white) << x << ", " << y;
      } else {
        inside += white ? 0 : 1;
      }
    }
  }
  // Without this, a text that was clipped away entirely would pass the check of the surroundings.
  EXPECT_GT(inside, 100);
  // The short text lies about the middle, near the top.
  int left = 200, right = 0, bottom = 0;
  for (int y = 120; y < 190; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (near(picture, x, y, {255, 255, 255}, 0)) continue;
      left = std::min(left, x), right = std::max(right, x), bottom = std::max(bottom, y);
    }
  }
  EXPECT_NEAR((left + right) / 2.0, 100, 3);
  // The rectangle reaches down to 190, so a text centred vertically would lie around 155 and fail;
  // one at the top ends earlier.
  EXPECT_LT(bottom, 155);
}

TEST(Viewport, OriginShiftsBufferAndCopies) {
  Screen screen;
  GdiDrawingTools tools;
  tools.enableMemoryBuffer();
  tools.init(&screen.dc, {200, 200});
  tools.setBrushColor(red);
  // Device position is logical position minus origin: (60, 40) becomes (10, 10). The buffer and
  // the screen must both apply it, or the copy would fetch or place the wrong area.
  tools.setViewportOrigin(50, 30);
  tools.fillRectangle({60, 40, 70, 50});  // device (10, 10) - (20, 20)
  tools.copyFromMemoryToScreen({60, 40}, {60, 40}, {10, 10});
  screen.dc.SetDeviceOrigin(-20, -20);  // a context that comes with its own origin
  // Takes the origin over from the screen's context. With the earlier origin of (50, 30), the next
  // fill would go to (70, 90) instead of (100, 100).
  tools.syncViewportOrigin();
  tools.fillRectangle({120, 120, 130, 130});  // device (100, 100) - (110, 110)
  tools.copyFromMemoryToScreen({120, 120}, {120, 120}, {10, 10});
  tools.useScreenContext();
  tools.fillRectangle({20, 20, 25, 25});  // straight onto the screen at device (0, 0)
  const wxImage picture = screen.image();
  EXPECT_TRUE(near(picture, 15, 15, red));
  // This and the probe at (125, 125) lie where the fills would appear if the origin were ignored.
  EXPECT_TRUE(near(picture, 65, 45, {255, 255, 255}));
  EXPECT_TRUE(near(picture, 105, 105, red));
  EXPECT_TRUE(near(picture, 2, 2, red));
  EXPECT_TRUE(near(picture, 125, 125, {255, 255, 255}));
}

// A screen with tools drawing into it through their buffer.
struct BufferedScreen {
  // Declared before the tools, so it is destroyed after them and the context they are bound to
  // outlives them.
  Screen screen;
  GdiDrawingTools tools;
  BufferedScreen() {
    // Has to come before init(), which closes the choice: enabling the buffer on bound tools
    // throws.
    tools.enableMemoryBuffer();
    tools.init(&screen.dc, {200, 200});
  }
};

// Lines held between beginLines and endLines come out as drawn at once: under what is drawn
// after them, over what was drawn before, in the clip and at the origin they were drawn with.
TEST(HeldLines, SamePictureAsLinesDrawnAtOnce) {
  // Draws one scene either way; holding is the only difference between the two runs, so any
  // differing pixel comes from it.
  auto draw = [](GdiDrawingTools& tools, bool hold) {
    tools.setBrushColor({255, 255, 255});
    tools.fillRectangle({0, 0, 200, 200});
    if (hold) tools.beginLines();
    tools.setPenColor(red);
    tools.penWidth = 3;
    tools.selectPen();
    // A fan of crossing lines, from (10, 10) - (150, 120) to (145, 10) - (42, 120), which passes
    // through the area filled next.
    for (int i = 0; i < 10; ++i) tools.drawLineSelectedPen({10 + 15 * i, 10}, {150 - 12 * i, 120});
    tools.setBrushColor(blue);
    tools.fillRectangle({40, 40, 90, 90});  // over the red lines
    tools.penWidth = 1;
    tools.selectPen();
    tools.setPenColor({0, 160, 0});
    for (int i = 0; i < 10; ++i) tools.drawLineSelectedPen({5, 30 + 9 * i}, {190, 60 + 7 * i});
    tools.setPenColor({0, 0, 0});
    tools.drawText(L"WWWW", L"Sans", 120, {30, 60, 170, 90});  // over the green lines
    tools.setPenColor({200, 0, 200});
    tools.drawLineSelectedPen({0, 100}, {199, 100});
    // With this origin the next line runs on the device from (20, 110) to (219, 150). Held lines
    // drawn late with the wrong origin would be off by 20 and 10 pixels.
    tools.setViewportOrigin(-20, -10);  // the lines before at the old origin, these at the new
    tools.drawLineSelectedPen({0, 100}, {199, 140});
    tools.clipTo({60, 110, 120, 180});  // and in the clip
    tools.drawLineSelectedPen({0, 180}, {199, 110});
    tools.unclip();
    tools.drawLineSelectedPen({0, 150}, {199, 150});
    // Must precede the copy, since lines still held would be missing from the buffer.
    if (hold) tools.endLines();
    tools.restorePen();
    // Back to zero so that the copy covers the whole 200 by 200 picture.
    tools.setViewportOrigin(0, 0);
    tools.copyFromMemoryToScreen({0, 0}, {0, 0}, {200, 200});
  };
  BufferedScreen atOnce, held;
  draw(atOnce.tools, false);
  draw(held.tools, true);
  const wxImage a = atOnce.screen.image(), b = held.screen.image();
  int differing = 0, drawn = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      differing += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) || a.GetBlue(x, y) != b.GetBlue(x, y);
      drawn += !near(a, x, y, {255, 255, 255}, 0);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(drawn, 3000);
}

// A text drawn with its memo, again and again while its colour, font and place change, leaves
// the pixels of the same text drawn without one.
TEST(KeptText, SamePixelsAsTextDrawnAfresh) {
  auto draw = [](GdiDrawingTools& tools, bool kept) {
    tools.setBrushColor({255, 255, 255});
    tools.fillRectangle({0, 0, 200, 200});
    // One memo serves all the steps, so each step meets what the step before left in it.
    DrawingTools::TextMemo memo;
    // Colour, font size and top. Step 2 changes only the place, step 3 also the colour, step 4
    // also the size; step 5 returns to the first colour and size, and step 6 again only moves. A
    // memo that missed one of these changes would show an outdated picture.
    const std::vector<std::tuple<RgbColor, std::int32_t, std::int32_t>> steps{
        {{0, 0, 0}, 75, 10}, {{0, 0, 0}, 75, 30}, {{190, 40, 40}, 75, 50}, {{190, 40, 40}, 90, 70},
        {{0, 0, 0}, 75, 95}, {{0, 0, 0}, 75, 120}};
    for (const auto& [colour, size, top] : steps) {
      tools.setPenColor(colour);
      tools.selectCachedFont(L"Sans", size);
      if (kept) {
        tools.drawKeptTextSelectedFont(L"folder 1234", {20, top, 180, top + 20}, memo);
      } else {
        tools.drawTextSelectedFont(L"folder 1234", {20, top, 180, top + 20});
      }
      tools.deselectCachedFont();
    }
    tools.copyFromMemoryToScreen({0, 0}, {0, 0}, {200, 200});
  };
  BufferedScreen afresh;
  draw(afresh.tools, false);
  const wxImage a = afresh.screen.image();
  // Drawn at once on one thread, and held for the paint's threads (where a remembered picture
  // is held without being read).
  for (const unsigned workers : {0u, 3u}) {
    // Declared before the screen and its tools, so the bands outlive the tools that were given
    // their address.
    PaintBands bands(workers);
    BufferedScreen kept;
    kept.tools.setPaintBands(&bands);
    draw(kept.tools, true);
    EXPECT_EQ(firstDifference(a, kept.screen.image()), "") << workers << " workers";
  }
  int inked = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) inked += !near(a, x, y, {255, 255, 255}, 0);
  EXPECT_GT(inked, 300);
}

// Lines, labels and icons composited in bands on several threads leave the pixels they leave
// drawn on one: overlapping in their order, around fills, clips, origin changes and icons of
// several sizes and fadings that replace each other's kept pixels.
TEST(PaintBands, SamePictureAsDrawnOnOneThread) {
  auto draw = [](GdiDrawingTools& tools) {
    Icon icon;
    icon.setResourceName(L"qk_Print", 32);
    tools.setBrushColor({255, 255, 255});
    tools.fillRectangle({0, 0, 200, 200});
    for (int round = 0; round < 2; ++round) {
      tools.beginLines();
      tools.penWidth = 1 + round;
      tools.selectPen();
      for (int i = 0; i < 150; ++i) {
        tools.setPenColor({static_cast<unsigned char>(i), static_cast<unsigned char>(200 - i), 90});
        // End points range from -10 to 209 across and -15 to 214 down, so some lines leave the
        // picture and are cut at its edges.
        tools.drawLineSelectedPen({(i * 37) % 200, (i * 11) % 200}, {(i * 53) % 220 - 10, (i * 29) % 230 - 15});
      }
      // Ends the held lines before the labels, which have to come out on top of them.
      tools.endLines();
      tools.restorePen();
      // Shared by labels whose text, size and colour keep changing, so a remembered picture must
      // not be reused for a different label.
      DrawingTools::TextMemo memo;
      for (int i = 0; i < 120; ++i) {
        tools.setPenColor({static_cast<unsigned char>(i * 2), 0, static_cast<unsigned char>(255 - i * 2)});
        tools.selectCachedFont(L"Sans", 70 + 10 * (i % 3));
        // Places run from -20 to 159 and from -10 to 189, so labels overlap and some are cut at
        // the picture's edges.
        const std::int32_t x = (i * 41) % 180 - 20, y = (i * 23) % 200 - 10;
        tools.drawKeptTextSelectedFont(L"folder " + std::to_wstring(i % 7), {x, y, x + 90, y + 18}, memo);
        tools.deselectCachedFont();
        if (i % 10 == 0) {
          // Together with the two sizes below, all four combinations occur by i = 30: plain at 48,
          // faded at 32, plain at 32, faded at 48.
          tools.setFadePercent(i % 20 == 0 ? 0 : 40);
          tools.drawIcon(icon, {x + 10, y + 5}, i % 30 == 0 ? Size{48, 48} : Size{32, 32});
          // The fading is state of the tools and would otherwise carry over to the figures and
          // labels that follow.
          tools.setFadePercent(0);
        }
        if (i % 9 == 4) {
          // Small figures among the labels: a selected folder's handles, and other shapes.
          tools.setBrushColor({static_cast<unsigned char>(i), 40, 200});
          tools.fillRectangle({x + 2, y + 2, x + 9, y + 9});
          tools.setPenColor({255, 255, 255});
          tools.penWidth = 1 + i % 2;
          tools.selectPen();
          tools.drawRectangleSelectedPen({x + 2, y + 2, x + 9, y + 9});
          tools.drawEllipseSelectedPen({x + 20, y, x + 31, y + 8});
          tools.drawDiamondSelectedPen({x + 40, y + 6}, {5, 4});
          tools.restorePen();
          tools.fillCircle({x + 55, y + 5}, 4);
        }
        if (i == 60) {
          tools.setBrushColor({250, 230, 120});
          tools.fillRectangle({50, 50, 120, 110});  // over the labels before, under those after
          // Changed in the middle of the labels and kept until the round ends, so labels drawn
          // before and after need different origins and clips even if they are composited
          // together.
          tools.setViewportOrigin(-7, -3);
          tools.clipTo({20, 30, 170, 160});
        }
      }
      // The next round and the final copy rely on having no clip and a zero origin.
      tools.unclip();
      tools.setViewportOrigin(0, 0);
    }
    tools.copyFromMemoryToScreen({0, 0}, {0, 0}, {200, 200});
  };
  // Zero workers leave the drawing to the calling thread, which gives the reference picture. Both
  // objects precede the screens, so they outlive the tools that use them.
  PaintBands alone(0), shared(3);
  BufferedScreen oneThread, bands;
  oneThread.tools.setPaintBands(&alone);
  bands.tools.setPaintBands(&shared);
  draw(oneThread.tools);
  draw(bands.tools);
  // Guards the comparison itself: if the workers had never been used, two pictures drawn on one
  // thread would match and prove nothing.
  EXPECT_GE(shared.sharedRuns(), 3u) << "the lines and labels went through the workers";
  const wxImage a = oneThread.screen.image(), b = bands.screen.image();
  EXPECT_EQ(firstDifference(a, b), "");
  int inked = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) inked += !near(a, x, y, {255, 255, 255}, 0);
  // More than a quarter of the 40,000 pixels must be inked, so the scene really has the dense
  // overlaps in which a wrong order would show.
  EXPECT_GT(inked, 10000);
}

}  // namespace
}  // namespace qk::test
