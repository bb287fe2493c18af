#pragma once
// qk::LineRaster: lines drawn into the back buffer's image from their pixels. Drawn without
// smoothing with an opaque pen, a line's pixels depend only on its direction, length and pen,
// not on where it lies: cairo strokes each shape once into a scratch image, the covered
// pixels are kept as runs, and every later line of that shape is those runs filled with its
// colour at its place, clipped as cairo clips it. A diagram draws thousands of short lines at
// every paint, and the stroke's set-up costs far more than the few pixels each one covers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "graphview/DrawingTools.h"
#include "graphview/wx/CairoDraw.h"
#include "graphview/wx/PaintBands.h"

namespace qk {

class LineRaster {
 public:
  // Lines kept in their shapes' runs at most; more empties the store.
  static constexpr std::size_t maxRuns = 1u << 20;

  LineRaster() = default;
  LineRaster(const LineRaster&) = delete;
  LineRaster& operator=(const LineRaster&) = delete;
  ~LineRaster();

  // A line from (x1, y1) to (x2, y2) held for the next draw.
  void hold(const CairoPen& pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // Lines from (ends[4i], ends[4i + 1]) to (ends[4i + 2], ends[4i + 3]), one pen, held for the
  // next draw as one figure: the pixels hold() would draw for each, in the image as it is now
  // (its clip, transform and pixels stay so until the draw). Their pixels are worked out once
  // into the memo's figure and reused while the lines keep their form relative to each other,
  // wherever they lie. False, with nothing held, where the lines must be held one by one.
  bool holdKept(const ImagePixels& frame, double contentScale, const CairoPen& pen, const std::int32_t* ends,
                std::size_t lines, DrawingTools::LinesMemo& memo);
  bool empty() const { return lines_.empty(); }
  // Draws the held lines in the order they came, each with the pixels strokeLines gives it, and
  // lets them go. Where the target is no image drawn pixel for pixel (smoothing on, a rotated
  // or fractional transform, a clip that is no set of whole pixels), each is stroked by cairo.
  // Lines drawn from their shapes' runs go through the bands when given.
  void draw(const CairoTarget& target, PaintBands* bands = nullptr);
  // Lines drawn from kept runs and shapes stroked into the scratch image, since the start.
  std::uint64_t linesFromRuns() const { return fromRuns_; }
  std::uint64_t shapesMade() const { return shapesMade_; }
  // Figures of kept lines made and drawn from a memo, since the start.
  std::uint64_t figuresMade() const { return figuresMade_; }
  std::uint64_t figuresReused() const { return figuresReused_; }

 private:
  // Covered pixels of one row: x to x + length, relative to the scratch image's origin.
  struct Run {
    std::int16_t y, x, length;
  };
  struct Shape {
    std::uint32_t first = 0, count = 0;
    bool stroked = false;  // too large for the scratch image: cairo strokes it
    bool figure = false;   // kept lines: its runs lie in figureRuns_, on rows top to bottom
    std::int32_t top = 0, bottom = 0;
  };
  // A line, or a figure of kept lines with its first end at (x1, y1).
  struct Line {
    CairoPen pen;
    std::int32_t x1, y1, x2, y2;
    Shape figure;
  };
  // A shape: the line's extent in user units, its pen's form, the transform's scales and the
  // content scale the pen's width is taken at.
  struct ShapeKey {
    std::int32_t dx, dy;
    int width, cap, join;
    double scale, deviceScale, contentScale;
    bool operator==(const ShapeKey& other) const;
  };
  struct ShapeKeyHash {
    std::size_t operator()(const ShapeKey& key) const;
  };
  // A slot of the memo in front of the shapes' map, for one draw's scales: a line's extent and
  // pen form to its shape. Map entries stay where they are until the map is emptied.
  struct Memo {
    std::int32_t dx = 0, dy = 0;
    int width = 0, cap = 0, join = 0;
    std::uint32_t epoch = 0;  // 0: empty
    const Shape* shape = nullptr;
  };
  static constexpr std::size_t memoSlots = 4096;
  // A line to fill from its shape's runs, with the rows it covers (bottom excluded).
  struct Fill {
    const Shape* shape;
    std::int32_t shiftX, shiftY;
    std::uint32_t colour;
    std::int32_t top, bottom;
  };
  // The draw under way: its image, the clip's rows and the bands.
  struct Drawing {
    const ImagePixels* frame = nullptr;
    std::int32_t top = 0, bottom = 0;
    PaintBands* bands = nullptr;
  };
  // Fills the lines gathered so far, before a line cairo strokes or the store is emptied.
  void drawFills();
  const Shape& memoShapeOf(const ShapeKey& key, const ImagePixels& frame);
  const Shape& shapeOf(const ShapeKey& key, const ImagePixels& frame);
  void fill(const ImagePixels& frame, std::int32_t top, std::int32_t bottom, const Shape& shape, std::int32_t shiftX,
            std::int32_t shiftY, std::uint32_t colour) const;
  // The memo starts an epoch of its own at new scales.
  void useScales(double scale, double deviceScale, double contentScale);
  // A figure of the lines' runs, their first end at its origin; false where one is not made.
  bool makeFigure(const ImagePixels& frame, double contentScale, const CairoPen& pen, const std::int32_t* ends,
                  std::size_t lines, Shape& figure);
  // After a draw: when a figure found no room, the older figures are let go and the newer
  // become the older.
  void collectFigures();

  std::vector<Line> lines_;
  std::vector<Fill> fills_;
  PaintBands::RowWork work_;
  Drawing drawing_;
  std::unordered_map<ShapeKey, Shape, ShapeKeyHash> shapes_;
  std::vector<Run> runs_;
  std::array<Memo, memoSlots> memo_{};
  // The memo holds slots of this epoch, taken at these scales; a new epoch empties it.
  std::uint32_t memoEpoch_ = 1;
  double memoScale_ = 0, memoDeviceScale_ = 0, memoContentScale_ = 0;
  // The scratch image shapes are stroked into, grown as needed.
  cairo_surface_t* scratch_ = nullptr;
  cairo_t* scratchContext_ = nullptr;
  int scratchWidth_ = 0, scratchHeight_ = 0;
  std::uint64_t fromRuns_ = 0, shapesMade_ = 0;
  // The runs of figures of kept lines in two generations, each with the epoch its memos have
  // (the older's 0 when it holds none): a figure drawn from the older is copied into the newer.
  static constexpr std::size_t maxFigureRuns = 1u << 22;
  std::vector<Run> figureRuns_, olderRuns_;
  std::uint64_t figureEpoch_ = 1, olderEpoch_ = 0;
  bool figuresFull_ = false;
  std::uint64_t figuresMade_ = 0, figuresReused_ = 0;
};

}  // namespace qk
