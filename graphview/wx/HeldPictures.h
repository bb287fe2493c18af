#pragma once
// qk::HeldPictures: pictures held for the back buffer's image in the order they are drawn,
// then composited together, band by band, on the paint's threads. A picture held by reference
// is only pointed to: its owner keeps it unchanged until the pictures are drawn.
#include <cstdint>
#include <memory>
#include <vector>

#include "graphview/wx/PaintBands.h"

namespace qk {

class PixelRuns;
struct ImagePixels;

class HeldPictures {
 public:
  // The picture with its top-left corner at pixel (left, top), only inside the box
  // (clipLeft, clipTop)-(clipRight, clipBottom), as PixelRuns::over composites it.
  void hold(const PixelRuns& picture, std::int64_t left, std::int64_t top, std::int64_t clipLeft,
            std::int64_t clipTop, std::int64_t clipRight, std::int64_t clipBottom);
  // The same for a picture known to be width x height pixels, which is not read until drawn.
  void holdSized(const PixelRuns& picture, std::int64_t width, std::int64_t height, std::int64_t left,
                 std::int64_t top, std::int64_t clipLeft, std::int64_t clipTop, std::int64_t clipRight,
                 std::int64_t clipBottom);
  // The same, the picture shared until it is drawn.
  void hold(const std::shared_ptr<const PixelRuns>& picture, std::int64_t left, std::int64_t top,
            std::int64_t clipLeft, std::int64_t clipTop, std::int64_t clipRight, std::int64_t clipBottom);
  bool empty() const { return held_.empty(); }
  // Composites the held pictures over the image in their order and lets them go; through the
  // bands when given, on the caller otherwise.
  void draw(ImagePixels& target, PaintBands* bands);

 private:
  struct Held {
    const PixelRuns* picture;
    std::int64_t left, top, clipLeft, clipTop, clipRight, clipBottom;
  };
  std::vector<Held> held_;
  // Each held picture's rows, beside it: every band looks through all of them for its own, and
  // reads a picture's place only where it meets the band. With the pixels it may draw on
  // each of them, to cut bands of about equal work.
  struct Rows {
    std::int32_t top, bottom;
    std::uint32_t width;
  };
  std::vector<Rows> rows_;
  PaintBands::RowWork work_;
  // Shared pictures held, each once for a run of holds of it.
  std::vector<std::shared_ptr<const PixelRuns>> shared_;
};

}  // namespace qk
