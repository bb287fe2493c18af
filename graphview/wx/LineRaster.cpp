#include "graphview/wx/LineRaster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "graphview/wx/PaintBands.h"

namespace qk {

namespace {

// Scratch images larger than this are not made: such a line is stroked by cairo.
constexpr std::int64_t maxScratchPixels = 1 << 20;

}  // namespace

bool LineRaster::ShapeKey::operator==(const ShapeKey& other) const {
  return dx == other.dx && dy == other.dy && width == other.width && cap == other.cap && join == other.join &&
         scale == other.scale && deviceScale == other.deviceScale && contentScale == other.contentScale;
}

std::size_t LineRaster::ShapeKeyHash::operator()(const ShapeKey& key) const {
  std::size_t hash = std::hash<std::uint64_t>()(static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.dx)) << 32 ^
                                                 static_cast<std::uint32_t>(key.dy));
  auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
  mix(static_cast<std::size_t>(key.width) << 8 ^ static_cast<std::size_t>(key.cap) << 4 ^ static_cast<std::size_t>(key.join));
  mix(std::hash<double>()(key.scale));
  mix(std::hash<double>()(key.deviceScale));
  mix(std::hash<double>()(key.contentScale));
  return hash;
}

LineRaster::~LineRaster() {
  if (scratchContext_ != nullptr) cairo_destroy(scratchContext_);
  if (scratch_ != nullptr) cairo_surface_destroy(scratch_);
}

void LineRaster::hold(const CairoPen& pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  lines_.push_back({pen, x1, y1, x2, y2, {}});
}

void LineRaster::useScales(double scale, double deviceScale, double contentScale) {
  if (scale == memoScale_ && deviceScale == memoDeviceScale_ && contentScale == memoContentScale_) return;
  memoScale_ = scale;
  memoDeviceScale_ = deviceScale;
  memoContentScale_ = contentScale;
  ++memoEpoch_;
  ++figureEpoch_;
  olderEpoch_ = 0;
  olderRuns_.clear();
}

bool LineRaster::holdKept(const ImagePixels& frame, double contentScale, const CairoPen& pen,
                          const std::int32_t* ends, std::size_t lines, DrawingTools::LinesMemo& memo) {
  if (lines == 0 || pen.alpha != 255) return false;
  useScales(frame.userScale, frame.deviceScale, contentScale);
  // The lines' form: their pen and their ends relative to the first end.
  std::uint64_t form = 0xcbf29ce484222325ull;
  auto mix = [&form](std::uint64_t value) { form = (form ^ value) * 0x100000001b3ull; };
  mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(pen.width)) << 32 | static_cast<std::uint32_t>(pen.cap) << 16 |
      static_cast<std::uint32_t>(pen.join));
  mix(lines);
  for (std::size_t i = 0; i < 4 * lines; i += 2)
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(ends[i] - ends[0])) << 32 |
        static_cast<std::uint32_t>(ends[i + 1] - ends[1]));
  Shape figure;
  figure.figure = true;
  const bool known = memo.owner == this && memo.form == form && memo.serial != 0;
  if (known && memo.serial == olderEpoch_) {
    if (figureRuns_.size() + memo.count > maxFigureRuns) {
      figuresFull_ = true;
      return false;
    }
    const auto first = static_cast<std::uint32_t>(figureRuns_.size());
    figureRuns_.insert(figureRuns_.end(), olderRuns_.begin() + memo.first, olderRuns_.begin() + memo.first + memo.count);
    memo.first = first;
    memo.serial = figureEpoch_;
  }
  if (known && memo.serial == figureEpoch_) {
    figure.first = memo.first;
    figure.count = memo.count;
    figure.top = memo.top;
    figure.bottom = memo.bottom;
    ++figuresReused_;
  } else {
    if (!makeFigure(frame, contentScale, pen, ends, lines, figure)) return false;
    memo = {this, figureEpoch_, form, figure.first, figure.count, figure.top, figure.bottom};
  }
  lines_.push_back({pen, ends[0], ends[1], 0, 0, figure});
  return true;
}

bool LineRaster::makeFigure(const ImagePixels& frame, double contentScale, const CairoPen& pen,
                            const std::int32_t* ends, std::size_t lines, Shape& figure) {
  // The lines' shapes are made here, outside a draw: the store must not be emptied on the way
  // (a shape has at most a run on each of its 32,767 rows).
  if (runs_.size() + lines * 32768 >= maxRuns || shapes_.size() + lines >= (1u << 16)) return false;
  if (figureRuns_.size() >= maxFigureRuns) {
    figuresFull_ = true;
    return false;
  }
  struct Placed {
    std::int32_t y, x, length;
  };
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::int32_t* line = ends + 4 * i;
    const std::int64_t dx = static_cast<std::int64_t>(line[2]) - line[0], dy = static_cast<std::int64_t>(line[3]) - line[1];
    if (std::abs(dx) >= 16384 || std::abs(dy) >= 16384) return false;
    const Shape& shape = memoShapeOf({static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), pen.width, pen.cap,
                                      pen.join, frame.userScale, frame.deviceScale, contentScale},
                                     frame);
    if (shape.stroked) return false;
    // Placed as draw places the line, relative to the first end.
    const std::int64_t offsetX = frame.scale * (line[0] - std::max<std::int64_t>(0, -dx) - ends[0]);
    const std::int64_t offsetY = frame.scale * (line[1] - std::max<std::int64_t>(0, -dy) - ends[1]);
    if (std::abs(offsetX) >= 32768 || std::abs(offsetY) >= 32768) return false;
    for (const Run* run = runs_.data() + shape.first, *end = run + shape.count; run != end; ++run)
      placed.push_back({static_cast<std::int32_t>(run->y + offsetY), static_cast<std::int32_t>(run->x + offsetX),
                        run->length});
  }
  // Every line is filled with one colour: their pixels together are the runs merged row by row.
  std::sort(placed.begin(), placed.end(),
            [](const Placed& a, const Placed& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  figure.first = static_cast<std::uint32_t>(figureRuns_.size());
  auto fits = [](std::int64_t value) { return value >= -32768 && value <= 32767; };
  for (std::size_t i = 0; i < placed.size();) {
    const std::int32_t y = placed[i].y, x = placed[i].x;
    std::int64_t right = static_cast<std::int64_t>(x) + placed[i].length;
    for (++i; i < placed.size() && placed[i].y == y && placed[i].x <= right; ++i)
      right = std::max<std::int64_t>(right, static_cast<std::int64_t>(placed[i].x) + placed[i].length);
    if (!fits(y) || !fits(x) || !fits(right - x)) {
      figureRuns_.resize(figure.first);
      return false;
    }
    figureRuns_.push_back({static_cast<std::int16_t>(y), static_cast<std::int16_t>(x), static_cast<std::int16_t>(right - x)});
  }
  figure.count = static_cast<std::uint32_t>(figureRuns_.size() - figure.first);
  figure.top = figure.count != 0 ? figureRuns_[figure.first].y : 0;
  figure.bottom = figure.count != 0 ? figureRuns_.back().y + 1 : 0;
  ++figuresMade_;
  return true;
}

void LineRaster::collectFigures() {
  // Figures are known only to memos, which go with their lines' layouts: what was drawn since
  // the last turn is kept, the rest goes at the next. Nothing held points into the runs now.
  if (!figuresFull_) return;
  figuresFull_ = false;
  olderRuns_.swap(figureRuns_);
  figureRuns_.clear();
  olderEpoch_ = figureEpoch_++;
}

void LineRaster::draw(const CairoTarget& target, PaintBands* bands) {
  if (lines_.empty() || !target) {
    lines_.clear();
    return;
  }
  ImagePixels frame;
  const bool fast = frame.read(target.context);
  if (fast) useScales(frame.userScale, frame.deviceScale, target.scale);
  // The runs go row by row: only the rows between the clip's top and bottom are looked at.
  std::int32_t top = 0, bottom = 0;
  frame.clipRows(top, bottom);
  drawing_ = {&frame, top, bottom, bands};
  bool touched = false;
  for (const Line& line : lines_) {
    const std::uint32_t colour = 0xFF000000u | static_cast<std::uint32_t>(line.pen.red) << 16 |
                                 static_cast<std::uint32_t>(line.pen.green) << 8 | line.pen.blue;
    if (line.figure.figure) {
      // Held for this image as it is now (holdKept), which reads as drawn pixel for pixel.
      if (!fast || line.figure.count == 0) continue;
      touched = true;
      const auto shiftX = static_cast<std::int32_t>(frame.scale * line.x1 + frame.shiftX);
      const auto shiftY = static_cast<std::int32_t>(frame.scale * line.y1 + frame.shiftY);
      const std::int32_t rowTop = line.figure.top + shiftY, rowBottom = line.figure.bottom + shiftY;
      if (rowBottom > top && rowTop < bottom) fills_.push_back({&line.figure, shiftX, shiftY, colour, rowTop, rowBottom});
      continue;
    }
    const std::int32_t ends[4] = {line.x1, line.y1, line.x2, line.y2};
    const Shape* shape = nullptr;
    if (fast && line.pen.alpha == 255 && std::abs(static_cast<std::int64_t>(line.x2) - line.x1) < 16384 &&
        std::abs(static_cast<std::int64_t>(line.y2) - line.y1) < 16384) {
      shape = &memoShapeOf({line.x2 - line.x1, line.y2 - line.y1, line.pen.width, line.pen.cap, line.pen.join,
                            frame.userScale, frame.deviceScale, target.scale},
                           frame);
      if (shape->stroked) shape = nullptr;
    }
    if (shape == nullptr) {
      // Cairo draws it, after the lines before it; the image is handed back to it first and
      // taken again after.
      drawFills();
      if (touched) cairo_surface_mark_dirty(cairo_get_target(target.context));
      touched = false;
      strokeLines(target, line.pen, ends, 1);
      if (fast) cairo_surface_flush(cairo_get_target(target.context));
      continue;
    }
    touched = true;
    ++fromRuns_;
    if (shape->count == 0) continue;
    // The scratch image drew the line's first end at (margin, margin) user units from its
    // origin plus the room a line going left or up needs; here it lies at the line's own place.
    const std::int64_t startX = std::max(0, -(line.x2 - line.x1)), startY = std::max(0, -(line.y2 - line.y1));
    const std::int32_t shiftX = static_cast<std::int32_t>(frame.scale * (line.x1 - startX) + frame.shiftX);
    const std::int32_t shiftY = static_cast<std::int32_t>(frame.scale * (line.y1 - startY) + frame.shiftY);
    const Run* const runs = runs_.data() + shape->first;
    const std::int32_t rowTop = runs[0].y + shiftY, rowBottom = runs[shape->count - 1].y + shiftY + 1;
    if (rowBottom > top && rowTop < bottom) fills_.push_back({shape, shiftX, shiftY, colour, rowTop, rowBottom});
  }
  drawFills();
  drawing_ = {};
  if (touched) cairo_surface_mark_dirty(cairo_get_target(target.context));
  lines_.clear();
  collectFigures();
}

void LineRaster::drawFills() {
  if (fills_.empty()) return;
  const ImagePixels& frame = *drawing_.frame;
  auto band = [this, &frame](std::int32_t from, std::int32_t to) {
    for (const Fill& line : fills_) {
      if (line.bottom <= from || line.top >= to) continue;
      fill(frame, from, to, *line.shape, line.shiftX, line.shiftY, line.colour);
    }
  };
  if (drawing_.bands != nullptr) {
    // A line's work on a row: the runs it has there, a pixel or a few each.
    work_.start(drawing_.top, drawing_.bottom);
    for (const Fill& line : fills_) {
      const std::int64_t rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(line.bottom) - line.top);
      const std::int64_t perRow = (16 * std::int64_t{line.shape->count} + rows - 1) / rows;
      work_.add(line.top, line.bottom, static_cast<std::uint32_t>(std::min<std::int64_t>(perRow, 65535)));
    }
    drawing_.bands->run(drawing_.top, drawing_.bottom, fills_.size(), band, &work_);
  } else {
    band(drawing_.top, drawing_.bottom);
  }
  fills_.clear();
}

const LineRaster::Shape& LineRaster::memoShapeOf(const ShapeKey& key, const ImagePixels& frame) {
  // The key's scales are the draw's, which the memo's epoch stands for.
  const std::uint32_t hash = (static_cast<std::uint32_t>(key.dx) * 0x9E3779B1u) ^
                             (static_cast<std::uint32_t>(key.dy) * 0x85EBCA77u) ^
                             (static_cast<std::uint32_t>(key.width) * 0xC2B2AE3Du) ^
                             static_cast<std::uint32_t>(key.cap << 4 ^ key.join);
  Memo& slot = memo_[(hash ^ hash >> 15) % memoSlots];
  if (slot.epoch == memoEpoch_ && slot.dx == key.dx && slot.dy == key.dy && slot.width == key.width &&
      slot.cap == key.cap && slot.join == key.join)
    return *slot.shape;
  const Shape& shape = shapeOf(key, frame);
  slot = {key.dx, key.dy, key.width, key.cap, key.join, memoEpoch_, &shape};
  return shape;
}

const LineRaster::Shape& LineRaster::shapeOf(const ShapeKey& key, const ImagePixels& frame) {
  const auto found = shapes_.find(key);
  if (found != shapes_.end()) return found->second;
  if (runs_.size() >= maxRuns || shapes_.size() >= (1u << 16)) {
    drawFills();  // they point into the store
    shapes_.clear();
    runs_.clear();
    ++memoEpoch_;  // its slots point into the map
  }
  Shape& shape = shapes_[key];
  // The line from (startX, startY) user units, at a margin that holds its pen and caps, drawn
  // with the target's scales.
  const std::int64_t margin = (std::max(key.width, 1) + 4) * frame.scale;
  const std::int64_t width = std::abs(static_cast<std::int64_t>(key.dx)) * frame.scale + 2 * margin;
  const std::int64_t height = std::abs(static_cast<std::int64_t>(key.dy)) * frame.scale + 2 * margin;
  if (width * height > maxScratchPixels || width > 32767 || height > 32767) {
    shape.stroked = true;
    return shape;
  }
  if (scratch_ == nullptr || scratchWidth_ < width || scratchHeight_ < height) {
    if (scratchContext_ != nullptr) cairo_destroy(scratchContext_);
    if (scratch_ != nullptr) cairo_surface_destroy(scratch_);
    scratchWidth_ = static_cast<int>(std::max<std::int64_t>(width, scratchWidth_));
    scratchHeight_ = static_cast<int>(std::max<std::int64_t>(height, scratchHeight_));
    scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scratchWidth_, scratchHeight_);
    scratchContext_ = cairo_create(scratch_);
    if (cairo_status(scratchContext_) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(scratchContext_);
      cairo_surface_destroy(scratch_);
      scratchContext_ = nullptr;
      scratch_ = nullptr;
      scratchWidth_ = scratchHeight_ = 0;
      shape.stroked = true;
      return shape;
    }
  }
  cairo_surface_set_device_scale(scratch_, frame.deviceScale, frame.deviceScale);
  cairo_surface_flush(scratch_);
  auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(scratch_));
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(scratch_) / 4;
  for (std::int64_t y = 0; y < height; ++y) std::memset(pixels + y * stride, 0, static_cast<std::size_t>(width) * 4);
  cairo_surface_mark_dirty(scratch_);
  cairo_set_antialias(scratchContext_, CAIRO_ANTIALIAS_NONE);
  cairo_reset_clip(scratchContext_);
  const double origin = static_cast<double>(margin) / frame.deviceScale;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, key.scale, 0, 0, key.scale, origin, origin);
  cairo_set_matrix(scratchContext_, &matrix);
  const std::int32_t startX = std::max(0, -key.dx), startY = std::max(0, -key.dy);
  const std::int32_t ends[4] = {startX, startY, startX + key.dx, startY + key.dy};
  const CairoPen pen{255, 255, 255, 255, key.width, key.cap, key.join};
  strokeLines({scratchContext_, key.contentScale}, pen, ends, 1);
  cairo_surface_flush(scratch_);
  shape.first = static_cast<std::uint32_t>(runs_.size());
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + y * stride;
    for (std::int64_t x = 0; x < width;) {
      if ((row[x] & 0xFFFFFFu) == 0) {
        ++x;
        continue;
      }
      const std::int64_t from = x;
      while (x < width && (row[x] & 0xFFFFFFu) != 0) ++x;
      runs_.push_back({static_cast<std::int16_t>(y - margin), static_cast<std::int16_t>(from - margin),
                       static_cast<std::int16_t>(x - from)});
    }
  }
  shape.count = static_cast<std::uint32_t>(runs_.size() - shape.first);
  ++shapesMade_;
  return shape;
}

void LineRaster::fill(const ImagePixels& frame, std::int32_t top, std::int32_t bottom, const Shape& shape,
                      std::int32_t shiftX, std::int32_t shiftY, std::uint32_t colour) const {
  // The scratch image's origin lay `margin` pixels before the line's room; the runs are kept
  // relative to the room's corner, which here is at (shiftX, shiftY). Only the runs on the
  // rows from top to bottom (the clip's) are looked at.
  if (shape.count == 0) return;
  const Run* const begin = (shape.figure ? figureRuns_.data() : runs_.data()) + shape.first;
  const Run* const end = begin + shape.count;
  // A line has a run or two on each of its rows.
  const Run* run = firstRunOfRow(begin, end, static_cast<std::int64_t>(top) - shiftY);
  if (frame.clip.size() == 1) {
    // One box, the usual clip: its rows are top to bottom, and a run is a few pixels.
    const ImagePixels::Box& box = frame.clip.front();
    for (; run != end && run->y + shiftY < bottom; ++run) {
      const std::int32_t left = run->x + shiftX;
      const std::int32_t from = std::max(left, box.left), to = std::min(left + run->length, box.right);
      std::uint32_t* const pixels = frame.pixels + (run->y + shiftY) * frame.stride;
      for (std::int32_t x = from; x < to; ++x) pixels[x] = colour;
    }
    return;
  }
  for (; run != end && run->y + shiftY < bottom; ++run) {
    const std::int32_t y = run->y + shiftY;
    const std::int32_t left = run->x + shiftX, right = left + run->length;
    for (const ImagePixels::Box& box : frame.clip) {
      if (y < box.top || y >= box.bottom) continue;
      const std::int32_t from = std::max(left, box.left), to = std::min(right, box.right);
      if (from >= to) continue;
      std::uint32_t* pixel = frame.pixels + y * frame.stride + from;
      std::fill(pixel, pixel + (to - from), colour);
    }
  }
}

}  // namespace qk
