// Lines drawn from their kept pixels against lines stroked one by one by cairo: the same pixels
// on the back buffer's kind of context at scale 1 and 2, scrolled, clipped and not, for every
// width and cap, at first (the shapes being made) and again elsewhere (the shapes reused).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "graphview/wx/LineRaster.h"
#include "WxTestSupport.h"

namespace qk::test {
namespace {

// The canvas of the pixel tests, larger, at a given origin.
struct LargeCanvas : CairoCanvas {
  LargeCanvas(double scale, wxPoint origin) : CairoCanvas(scale, origin, wxSize(300, 220)) {}
};

struct Held {
  CairoPen pen;
  std::int32_t ends[4];
};

// Random lines of every width and cap, crossing, sharing ends, points, along the axes, some
// reaching far outside, in interleaved colours.
std::vector<Held> someLines(unsigned seed) {
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 8) % static_cast<unsigned>(range));
  };
  const int caps[] = {wxCAP_ROUND, wxCAP_BUTT, wxCAP_PROJECTING};
  std::vector<Held> lines;
  for (int i = 0; i < 400; ++i) {
    const std::int32_t x = next(360) - 40, y = next(280) - 40;
    const int shape = next(10);
    std::int32_t x2 = x + next(120) - 60, y2 = y + next(120) - 60;
    if (shape == 0) x2 = x, y2 = y;            // a point
    if (shape == 1) y2 = y;                    // across
    if (shape == 2) x2 = x;                    // down
    if (shape == 3) x2 = x + next(3000) - 1500, y2 = y + next(3000) - 1500;  // far, even past the scratch image
    const CairoPen pen{static_cast<unsigned char>(next(256)), static_cast<unsigned char>(next(256)),
                       static_cast<unsigned char>(next(256)), 255, next(4), caps[next(3)], wxJOIN_ROUND};
    lines.push_back({pen, {x, y, x2, y2}});
  }
  return lines;
}

TEST(LineRaster, SamePixelsAsStrokingEachLine) {
  LineRaster raster;
  for (const double scale : {1.0, 2.0})
    for (const wxPoint origin : {wxPoint(0, 0), wxPoint(-7, -5), wxPoint(13, -22)})
      for (const bool clipped : {false, true})
        for (const unsigned seed : {1u, 2u}) {
          LargeCanvas stroked(scale, origin), drawn(scale, origin);
          if (clipped) {
            stroked.dc->SetClippingRegion(30, 25, 170, 120);
            drawn.dc->SetClippingRegion(30, 25, 170, 120);
          }
          const std::vector<Held> lines = someLines(seed);
          for (const Held& line : lines) strokeLines(stroked.target(), line.pen, line.ends, 1);
          const CairoTarget target = drawn.target();
          ASSERT_TRUE(target);
          for (std::size_t i = 0; i < lines.size(); ++i) {
            const Held& line = lines[i];
            raster.hold(line.pen, line.ends[0], line.ends[1], line.ends[2], line.ends[3]);
            if (i % 97 == 0) raster.draw(target);  // draws of every size
          }
          raster.draw(target);
          EXPECT_TRUE(raster.empty());
          EXPECT_EQ(firstDifference(stroked.pixels(), drawn.pixels()), "")
              << "scale " << scale << ", origin " << origin.x << ", " << origin.y << (clipped ? ", clipped" : "")
              << ", seed " << seed;
        }
  // All but the lines too large for the scratch image came from runs, most from kept ones.
  EXPECT_GT(raster.linesFromRuns(), 9000u);
  EXPECT_LT(raster.shapesMade(), raster.linesFromRuns() / 4);
}

// More long shapes than the store keeps runs for: it is emptied on the way, and the lines
// drawn after, of shapes made before and after, still come out as cairo strokes them.
TEST(LineRaster, SamePixelsAfterTheStoreIsEmptied) {
  LargeCanvas stroked(2.0, wxPoint(0, 0)), drawn(2.0, wxPoint(0, 0));
  LineRaster raster;
  const CairoTarget target = drawn.target();
  ASSERT_TRUE(target);
  // Upright lines of 420 lengths, 2,600 to 3,500 rows of runs each at scale 2 (1.27 million
  // in all), twice over at other places.
  for (int round = 0; round < 2; ++round)
    for (std::int32_t i = 0; i < 420; ++i) {
      const CairoPen pen{static_cast<unsigned char>(i), static_cast<unsigned char>(round * 90), 40, 255, 1,
                         wxCAP_ROUND, wxJOIN_ROUND};
      const std::int32_t x = 5 + (i * 7 + round * 3) % 290;
      const std::int32_t ends[4] = {x, -1200 - i + round * 40, x, 100 + round * 40};
      strokeLines(stroked.target(), pen, ends, 1);
      raster.hold(pen, ends[0], ends[1], ends[2], ends[3]);
      if (i % 50 == 49) raster.draw(target);
    }
  raster.draw(target);
  EXPECT_GT(raster.shapesMade(), 420u);  // shapes of the first round made again after the emptying
  EXPECT_EQ(firstDifference(stroked.pixels(), drawn.pixels()), "");
}

// Where runs cannot repeat cairo's strokes (smoothing on), cairo strokes every line.
TEST(LineRaster, SmoothedLinesAreStrokedByCairo) {
  LargeCanvas stroked(1.0, wxPoint(0, 0)), drawn(1.0, wxPoint(0, 0));
  stroked.dc->GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_DEFAULT);
  drawn.dc->GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_DEFAULT);
  LineRaster raster;
  for (const Held& line : someLines(3)) {
    strokeLines(stroked.target(), line.pen, line.ends, 1);
    raster.hold(line.pen, line.ends[0], line.ends[1], line.ends[2], line.ends[3]);
  }
  raster.draw(drawn.target());
  EXPECT_EQ(raster.linesFromRuns(), 0u);
  EXPECT_EQ(firstDifference(stroked.pixels(), drawn.pixels()), "");
}

}  // namespace
}  // namespace qk::test
