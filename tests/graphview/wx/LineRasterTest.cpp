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

// Holds the lines (x1, y1, x2, y2 each) as a figure, or one by one where no figure is held, as
// the drawing tools do; true when held as a figure.
bool holdRun(LineRaster& raster, const ImagePixels& frame, double scale, const CairoPen& pen, const std::int32_t* ends,
             std::size_t lines, DrawingTools::LinesMemo& memo) {
  if (raster.holdKept(frame, scale, pen, ends, lines, memo)) return true;
  for (std::size_t i = 0; i < lines; ++i) raster.hold(pen, ends[4 * i], ends[4 * i + 1], ends[4 * i + 2], ends[4 * i + 3]);
  return false;
}

// Runs of lines in one pen, as a diagram's edges draw them (a polyline and its arrow's wings),
// held as figures: the same pixels as cairo stroking each line, when the figure is made and when
// its memo is drawn again elsewhere; a run with a line past the scratch image is held line by line.
TEST(LineRaster, KeptLinesAsStrokingEachLine) {
  unsigned seed = 7;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 8) % static_cast<unsigned>(range));
  };
  struct Run {
    CairoPen pen;
    std::vector<std::int32_t> ends;
    DrawingTools::LinesMemo memo;
  };
  const int caps[] = {wxCAP_ROUND, wxCAP_BUTT, wxCAP_PROJECTING};
  std::vector<Run> runs(120);
  for (Run& run : runs) {
    run.pen = {static_cast<unsigned char>(next(256)), static_cast<unsigned char>(next(256)),
               static_cast<unsigned char>(next(256)), 255, next(4), caps[next(3)], wxJOIN_ROUND};
    std::int32_t x = next(360) - 40, y = next(280) - 40;
    const int lines = 1 + next(7);
    for (int i = 0; i < lines; ++i) {
      const std::int32_t x2 = x + next(90) - 45, y2 = y + next(90) - 45;
      run.ends.insert(run.ends.end(), {x, y, x2, y2});
      if (next(3) != 0) x = x2, y = y2;  // mostly joined, sometimes from the same point again
    }
    if (next(15) == 0) run.ends.insert(run.ends.end(), {x, y, x + 2500, y - 1800});  // past the scratch image
  }
  LineRaster raster;
  std::size_t byLine = 0;
  for (const double scale : {1.0, 2.0})
    for (const bool clipped : {false, true})
      for (const wxPoint shift : {wxPoint(0, 0), wxPoint(17, -9), wxPoint(-30, 41)}) {
        LargeCanvas stroked(scale, wxPoint(-3, 4)), drawn(scale, wxPoint(-3, 4));
        if (clipped) {
          stroked.dc->SetClippingRegion(30, 25, 170, 120);
          drawn.dc->SetClippingRegion(30, 25, 170, 120);
        }
        const CairoTarget target = drawn.target();
        ASSERT_TRUE(target);
        ImagePixels frame;
        ASSERT_TRUE(frame.read(target.context));
        for (Run& run : runs) {
          std::vector<std::int32_t> ends = run.ends;
          for (std::size_t i = 0; i < ends.size(); i += 2) ends[i] += shift.x, ends[i + 1] += shift.y;
          const std::size_t lines = ends.size() / 4;
          for (std::size_t i = 0; i < lines; ++i) strokeLines(stroked.target(), run.pen, &ends[4 * i], 1);
          if (!holdRun(raster, frame, target.scale, run.pen, ends.data(), lines, run.memo)) ++byLine;
        }
        raster.draw(target);
        EXPECT_EQ(firstDifference(stroked.pixels(), drawn.pixels()), "")
            << "scale " << scale << (clipped ? ", clipped" : "") << ", moved " << shift.x << ", " << shift.y;
      }
  // Each figure made once at each scale, then drawn from its memo in the five other draws,
  // wherever the lines went.
  ASSERT_GT(byLine, 0u);
  EXPECT_EQ(raster.figuresMade(), 2 * (runs.size() - byLine / 12));
  EXPECT_EQ(raster.figuresReused(), 5 * raster.figuresMade());
  // Lines that changed their form, or their pen's, keep their memo but are worked out again
  // (at the last draws' scale, where the memos are of the current epoch).
  LargeCanvas stroked(2.0, wxPoint(0, 0)), drawn(2.0, wxPoint(0, 0));
  const CairoTarget target = drawn.target();
  ImagePixels frame;
  ASSERT_TRUE(frame.read(target.context));
  const std::uint64_t made = raster.figuresMade();
  for (std::size_t i = 0; i < 20; ++i) {
    Run& run = runs[i];
    if (i % 2 == 0) run.ends.back() += 3; else run.pen.width = (run.pen.width + 1) % 4;
    const std::size_t lines = run.ends.size() / 4;
    for (std::size_t line = 0; line < lines; ++line) strokeLines(stroked.target(), run.pen, &run.ends[4 * line], 1);
    holdRun(raster, frame, target.scale, run.pen, run.ends.data(), lines, run.memo);
  }
  raster.draw(target);
  EXPECT_EQ(firstDifference(stroked.pixels(), drawn.pixels()), "");
  EXPECT_GE(raster.figuresMade() - made, 15u);
}

// More figures than their store holds: those that find no room are held line by line, the
// store turns after the draw, and figures drawn again come from the older generation; the
// pixels stay cairo's throughout.
TEST(LineRaster, KeptLinesWhenTheirStoreTurns) {
  LineRaster raster;
  // Upright lines 12,000 units long, 24,000 rows of runs each at scale 2: 200 of them hold
  // more runs than the store keeps.
  std::vector<DrawingTools::LinesMemo> memos(200);
  for (int round = 0; round < 3; ++round) {
    LargeCanvas stroked(2.0, wxPoint(0, 0)), drawn(2.0, wxPoint(0, 0));
    const CairoTarget target = drawn.target();
    ASSERT_TRUE(target);
    ImagePixels frame;
    ASSERT_TRUE(frame.read(target.context));
    const std::uint64_t reused = raster.figuresReused();
    for (std::size_t i = 0; i < memos.size(); ++i) {
      const CairoPen pen{static_cast<unsigned char>(i), static_cast<unsigned char>(60 * round), 90, 255, 1,
                         wxCAP_ROUND, wxJOIN_ROUND};
      const auto x = static_cast<std::int32_t>(3 + (i * 7 + round * 5) % 290);
      const std::int32_t top = -11000 + static_cast<std::int32_t>(i) + 30 * round;
      const std::int32_t ends[4] = {x, top, x, top + 12000};
      strokeLines(stroked.target(), pen, ends, 1);
      holdRun(raster, frame, target.scale, pen, ends, 1, memos[i]);
    }
    raster.draw(target);
    EXPECT_EQ(firstDifference(stroked.pixels(), drawn.pixels()), "") << "round " << round;
    if (round > 0) {
      EXPECT_GT(raster.figuresReused() - reused, 100u) << "round " << round;
    }
  }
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
