// The back buffer's straight cairo drawing against the toolkit's: the same lines, fills,
// label pictures and bitmaps drawn both ways on memory contexts at scale 1 and 2 leave the same
// pixels.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "graphview/wx/CairoDraw.h"
#include "WxTestSupport.h"

namespace qk::test {
namespace {

struct Line {
  std::int32_t x1, y1, x2, y2;
  int width;
  wxPenCap cap;
  unsigned char red, green, blue;
};

const std::vector<Line> lines{
    {10, 10, 200, 37, 1, wxCAP_ROUND, 82, 82, 255},   {10, 11, 200, 38, 1, wxCAP_ROUND, 184, 184, 255},
    {30, 140, 31, 20, 1, wxCAP_ROUND, 212, 82, 64},   {50, 50, 50, 50, 1, wxCAP_ROUND, 0, 0, 0},
    {60, 70, 160, 70, 2, wxCAP_ROUND, 24, 128, 12},   {60, 90, 170, 130, 3, wxCAP_BUTT, 208, 148, 36},
    {220, 10, 100, 150, 1, wxCAP_PROJECTING, 142, 142, 142}, {-20, 80, 300, 81, 1, wxCAP_ROUND, 10, 20, 30},
};

// The toolkit's label picture: text drawn into an image with alpha, made a graphics bitmap.
wxGraphicsBitmap toolkitPicture(const wxString& text, const wxFont& font, const wxColour& colour, wxSize extent,
                                double scale) {
  const int width = static_cast<int>(std::ceil(extent.x * scale)), height = static_cast<int>(std::ceil(extent.y * scale));
  wxImage image(width, height);
  image.InitAlpha();
  std::fill(image.GetAlpha(), image.GetAlpha() + static_cast<std::size_t>(width) * height, 0);
  {
    std::unique_ptr<wxGraphicsContext> graphics(wxGraphicsContext::Create(image));
    graphics->Scale(scale, scale);
    graphics->SetFont(font, colour);
    graphics->DrawText(text, 0, 0);
  }
  return wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromImage(image);
}

// A bitmap with a soft alpha edge and a masked one.
wxBitmap alphaBitmap() {
  wxImage image(20, 20);
  image.InitAlpha();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      image.SetRGB(x, y, static_cast<unsigned char>(12 * x), 90, static_cast<unsigned char>(12 * y));
      image.SetAlpha(x, y, static_cast<unsigned char>(std::min(255, 13 * (x + y))));
    }
  return wxBitmap(image);
}

wxBitmap maskedBitmap() {
  wxImage image(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.SetRGB(x, y, (x + y) % 3 == 0 ? 255 : 40, 0, (x * y) % 5 == 0 ? 255 : 60);
  image.SetMaskColour(255, 0, 255);
  return wxBitmap(image);
}

class CairoDrawing : public ::testing::TestWithParam<double> {};

TEST_P(CairoDrawing, SamePixelsAsTheToolkit) {
  const double scale = GetParam();
  CairoCanvas toolkit(scale), direct(scale);
  ASSERT_TRUE(direct.target()) << "the memory context draws through cairo";
  const wxFont font(wxFontInfo(7.5).FaceName("Tahoma"));
  const std::vector<std::pair<wxString, wxColour>> texts{
      {"folder 1234", wxColour(80, 60, 60)}, {"5.24 GB (?)", wxColour(187, 74, 0)}, {"W.i.j", wxColour(230, 231, 233)}};
  const wxBitmap soft = alphaBitmap(), masked = maskedBitmap();

  // The toolkit's way.
  wxDC& dc = *toolkit.dc;
  for (const Line& line : lines) {
    wxPen pen(wxColour(line.red, line.green, line.blue), line.width);
    pen.SetCap(line.cap);
    dc.SetPen(pen);
    dc.DrawLine(line.x1, line.y1, line.x2, line.y2);
  }
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(30, 140, 60)));
  dc.DrawRectangle(100, 20, 40, 25);
  int y = 40;
  for (const auto& [text, colour] : texts) {
    const wxSize extent = dc.GetTextExtent(text);
    const wxGraphicsBitmap picture = toolkitPicture(text, font, colour, extent, scale);
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    graphics->PushState();
    graphics->Clip(20, y, extent.x - 6, extent.y);  // the last one is cut at its right
    graphics->DrawBitmap(picture, 20, y, extent.x, extent.y);
    graphics->PopState();
    y += 14;
  }
  dc.DrawBitmap(soft, 150, 100, true);
  dc.DrawBitmap(masked, 170, 110, true);

  // Straight through cairo.
  const CairoTarget target = direct.target();
  for (const Line& line : lines) {
    const CairoPen pen{line.red, line.green, line.blue, 255, line.width, line.cap, wxJOIN_ROUND};
    const std::int32_t ends[4] = {line.x1, line.y1, line.x2, line.y2};
    strokeLines(target, pen, ends, 1);
  }
  fillRectangle(target, 30, 140, 60, 100, 20, 40, 25);
  y = 40;
  for (const auto& [text, colour] : texts) {
    const wxSize extent = direct.dc->GetTextExtent(text);
    const TextPicture picture(text, font, colour, static_cast<int>(std::ceil(extent.x * scale)),
                              static_cast<int>(std::ceil(extent.y * scale)), scale);
    ASSERT_TRUE(picture.ok());
    picture.draw(target, 20, y, extent.x, extent.y, 20, y, extent.x - 6, extent.y);
    y += 14;
  }
  drawBitmap(target, soft, 150, 100);
  drawBitmap(target, masked, 170, 110);

  EXPECT_EQ(firstDifference(toolkit.pixels(), direct.pixels()), "");
}

// Label pictures composited straight into the image leave the pixels cairo's drawing of them
// leaves: in the label's clip and the context's, over the edges, and over other labels.
TEST_P(CairoDrawing, PicturesStraightIntoTheImageAsCairoDrawsThem) {
  const double scale = GetParam();
  CairoCanvas drawn(scale), straight(scale);
  const wxFont font(wxFontInfo(7.5).FaceName("Tahoma"));
  for (CairoCanvas* canvas : {&drawn, &straight}) {
    canvas->dc->SetBrush(wxBrush(wxColour(30, 140, 60)));
    canvas->dc->DrawRectangle(60, 30, 50, 40);
    canvas->dc->SetClippingRegion(0, 10, 230, 150);
  }
  const std::vector<std::pair<wxString, wxColour>> texts{
      {"folder 1234", wxColour(80, 60, 60)}, {"5.24 GB (?)", wxColour(187, 74, 0)}, {"W.i.j", wxColour(230, 231, 233)}};
  ImagePixels pixels;
  ASSERT_TRUE(pixels.read(straight.target().context));
  int y = -2;
  for (int round = 0; round < 4; ++round)
    for (const auto& [text, colour] : texts) {
      const wxSize extent = drawn.dc->GetTextExtent(text);
      const TextPicture picture(text, font, colour, static_cast<int>(std::ceil(extent.x * scale)),
                                static_cast<int>(std::ceil(extent.y * scale)), scale);
      const int x = -10 + 55 * round;  // the first cut at the image's left, the last at the clip's right
      const int clipWidth = round == 1 ? extent.x / 2 : extent.x;  // some cut at their own right
      picture.draw(drawn.target(), x, y, extent.x, extent.y, x, y, clipWidth, extent.y);
      ASSERT_TRUE(picture.drawInto(pixels, x, y, extent.x, extent.y, x, y, clipWidth, extent.y));
      EXPECT_FALSE(picture.drawInto(pixels, x, y, extent.x + 1, extent.y, x, y, clipWidth, extent.y)) << "stretched";
      y += 9;
    }
  EXPECT_EQ(firstDifference(drawn.pixels(), straight.pixels()), "");
}

// A text drawn once in white and tinted from its coverage holds the pixels of the text drawn in the colour: over
// white and over black (so alpha too), for overlapping glyphs, bold and italic faces and colours
// spread over the cube.
TEST_P(CairoDrawing, TintedPicturesAsTheTextDrawnInItsColour) {
  const double scale = GetParam();
  CairoCanvas drawn(scale), tinted(scale);
  for (CairoCanvas* canvas : {&drawn, &tinted}) {
    canvas->dc->SetBrush(*wxBLACK_BRUSH);
    canvas->dc->DrawRectangle(0, 80, 240, 80);
  }
  ImagePixels drawnPixels, tintedPixels;
  ASSERT_TRUE(drawnPixels.read(drawn.target().context));
  ASSERT_TRUE(tintedPixels.read(tinted.target().context));
  const wxFont plain(wxFontInfo(7.5).FaceName("Tahoma"));
  const std::vector<wxFont> fonts{plain, wxFont(plain).Bold(), wxFont(wxFontInfo(11).Italic())};
  const std::vector<wxString> texts{"folder 1234", "5.24 GB (?)", "AVAWffi//\\", "W.i.j"};
  unsigned seed = 7;
  int placed = 0;
  for (const wxFont& font : fonts)
    for (const wxString& text : texts) {
      const wxSize extent = drawn.dc->GetTextExtent(text);
      const int width = static_cast<int>(std::ceil(extent.x * scale)), height = static_cast<int>(std::ceil(extent.y * scale));
      const std::unique_ptr<Coverage> coverage = TextPicture(text, font, *wxWHITE, width, height, scale).coverage();
      ASSERT_NE(coverage, nullptr) << text;
      for (int round = 0; round < 4; ++round, ++placed) {
        seed = seed * 1103515245u + 12345u;
        const wxColour colour(seed >> 8 & 0xFF, seed >> 16 & 0xFF, round == 0 ? 0 : seed >> 24 & 0xFF);
        const int x = 4 + placed % 3 * 78, y = 2 + placed / 3 % 16 * 9;
        ASSERT_TRUE(TextPicture(text, font, colour, width, height, scale)
                        .drawInto(drawnPixels, x, y, extent.x, extent.y, x, y, extent.x, extent.y));
        ASSERT_TRUE(TextPicture(*coverage, colour).drawInto(tintedPixels, x, y, extent.x, extent.y, x, y, extent.x, extent.y));
        // The same again a row lower, over the other background.
        ASSERT_TRUE(TextPicture(text, font, colour, width, height, scale)
                        .drawInto(drawnPixels, x, y + 80, extent.x, extent.y, x, y + 80, extent.x, extent.y));
        ASSERT_TRUE(
            TextPicture(*coverage, colour).drawInto(tintedPixels, x, y + 80, extent.x, extent.y, x, y + 80, extent.x, extent.y));
      }
    }
  EXPECT_EQ(firstDifference(drawn.pixels(), tinted.pixels()), "");
}

// Bitmaps kept as runs and composited straight leave the pixels drawBitmap leaves: with soft
// alpha and with a mask, over a fill, cut at the image's edges.
TEST_P(CairoDrawing, BitmapRunsAsDrawBitmapDrawsThem) {
  const double scale = GetParam();
  CairoCanvas drawn(scale), straight(scale);
  const wxBitmap soft = alphaBitmap(), masked = maskedBitmap();
  for (CairoCanvas* canvas : {&drawn, &straight}) {
    canvas->dc->SetBrush(wxBrush(wxColour(30, 140, 60)));
    canvas->dc->DrawRectangle(140, 95, 50, 40);
  }
  const std::vector<std::pair<const wxBitmap*, wxPoint>> draws{
      {&soft, {150, 100}}, {&masked, {170, 110}}, {&soft, {0, 2}}, {&masked, {240, 160}}, {&soft, {160, 104}}};
  ImagePixels pixels;
  ASSERT_TRUE(pixels.read(straight.target().context));
  for (const auto& [bitmap, at] : draws) {
    drawBitmap(drawn.target(), *bitmap, at.x, at.y);
    const PixelRuns runs = bitmapRuns(*bitmap, scale);
    ASSERT_GT(runs.width(), 0);
    const auto s = static_cast<std::int64_t>(scale);
    runs.over(pixels, s * at.x + pixels.shiftX, s * at.y + pixels.shiftY, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  }
  EXPECT_EQ(firstDifference(drawn.pixels(), straight.pixels()), "");
}

// A picture composited in bands of rows, as a scroll's strips cut it, leaves the pixels of the
// picture composited whole: each band starts at its own first row, neither before nor after.
TEST_P(CairoDrawing, RunsInBandsAsTheWholePicture) {
  const double scale = GetParam();
  CairoCanvas whole(scale), banded(scale);
  wxFont font(wxFontInfo(11).Bold());
  const wxString text = "Wg|q 4,096.25 MB";
  const wxSize extent = whole.dc->GetTextExtent(text);
  const int width = static_cast<int>(std::ceil(extent.x * scale)), height = static_cast<int>(std::ceil(extent.y * scale));
  const TextPicture picture(text, font, wxColour(20, 90, 200), width, height, scale);
  const PixelRuns runs = bitmapRuns(alphaBitmap(), scale);
  ImagePixels wholePixels, bandedPixels;
  ASSERT_TRUE(wholePixels.read(whole.target().context));
  ASSERT_TRUE(bandedPixels.read(banded.target().context));
  const auto s = static_cast<std::int64_t>(scale);
  for (const int band : {1, 3, 7}) {
    const std::int64_t x = s * 10 * band + wholePixels.shiftX, y = s * 5 * band + wholePixels.shiftY;
    ASSERT_TRUE(picture.drawInto(wholePixels, 10 * band, 60 + 5 * band, extent.x, extent.y, 10 * band, 60 + 5 * band,
                                 extent.x, extent.y));
    runs.over(wholePixels, x, y, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    for (int top = 0; top < extent.y; top += band)
      ASSERT_TRUE(picture.drawInto(bandedPixels, 10 * band, 60 + 5 * band, extent.x, extent.y, 10 * band,
                                   60 + 5 * band + top, extent.x, band));
    for (std::int64_t top = 0; top < runs.height(); top += band)
      runs.over(bandedPixels, x, y, INT32_MIN, y + top, INT32_MAX, y + top + band);
  }
  EXPECT_EQ(firstDifference(whole.pixels(), banded.pixels()), "");
}

INSTANTIATE_TEST_SUITE_P(Scales, CairoDrawing, ::testing::Values(1.0, 2.0));

TEST(CairoPixels, MoveInPlace) {
  for (const double scale : {1.0, 2.0}) {
    CairoCanvas canvas(scale);
    wxDC& dc = *canvas.dc;
    dc.SetDeviceOrigin(0, 0);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(30, 30, 10, 10);
    ASSERT_TRUE(moveArea(canvas.target(), {0, 0, 200, 150}, 12, -5));
    dc.SetBrush(*wxBLUE_BRUSH);
    dc.DrawRectangle(0, 0, 3, 3);  // the context still draws after the move
    const wxImage moved = canvas.pixels();
    const int s = static_cast<int>(scale);
    auto red = [&](int x, int y) { return moved.GetRed(x * s, y * s) == 255 && moved.GetGreen(x * s, y * s) == 0; };
    EXPECT_TRUE(red(42, 25)) << scale;
    EXPECT_TRUE(red(51, 34)) << scale;
    EXPECT_FALSE(red(41, 25)) << scale;
    EXPECT_FALSE(red(42, 35)) << scale;
    EXPECT_EQ(moved.GetBlue(s, s), 255) << scale;
    // The area's white columns moved beyond it: the column at 205 stays white.
    EXPECT_EQ(moved.GetGreen(205 * s, 30 * s), 255) << scale;
  }
}

}  // namespace
}  // namespace qk::test
