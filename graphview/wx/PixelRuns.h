#pragma once
// qk::PixelRuns: a premultiplied picture kept as the runs of its pixels that are not fully
// transparent, composited over an image pixel for pixel as pixman composites the whole picture
// (a transparent pixel changes nothing, so only the runs are visited). A label's picture is
// mostly transparent around its glyphs: its runs take a fraction of its pixels' room and time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphview/wx/PictureMemory.h"

namespace qk {

struct ImagePixels;

class PixelRuns {
 public:
  PixelRuns() = default;
  // The runs of a width x height picture of premultiplied 32-bit pixels, `stride` pixels apart.
  PixelRuns(const std::uint32_t* pixels, std::ptrdiff_t stride, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes held.
  std::size_t bytes() const;
  // Whether every pixel is a grey as light as it is opaque (white, premultiplied): a coverage.
  bool white() const;
  // The picture's pixels written into a transparent width x height image, `stride` apart.
  void copyInto(std::uint32_t* pixels, std::ptrdiff_t stride) const;
  // The picture over the image with its top-left corner at pixel (left, top), only inside the
  // box (clipLeft, clipTop)-(clipRight, clipBottom) of pixels and the image's clip.
  void over(ImagePixels& target, std::int64_t left, std::int64_t top, std::int64_t clipLeft, std::int64_t clipTop,
            std::int64_t clipRight, std::int64_t clipBottom) const;

  // A row's pixels from x, length of them, from pixels_[first] on.
  struct Run {
    std::uint16_t y, x, length;
    std::uint32_t first;
  };

 private:
  friend class Coverage;
  int width_ = 0, height_ = 0;
  std::vector<Run, PictureAllocator<Run>> runs_;
  std::vector<std::uint32_t, PictureAllocator<std::uint32_t>> pixels_;
};

// The first of the runs [begin, end), in row order, on the row or after it (end when none is).
// Runs spread about evenly over their rows, so it is looked for from where the row's share of
// them would start: a step or two instead of a search through memory not read lately.
template <class Run>
const Run* firstRunOfRow(const Run* begin, const Run* end, std::int64_t row) {
  if (begin == end) return end;
  const std::int64_t first = begin->y, rows = end[-1].y - first + 1;
  const std::int64_t share = std::clamp<std::int64_t>(row - first, 0, rows);
  const Run* run = begin + static_cast<std::ptrdiff_t>((end - begin) * share / rows);
  while (run != begin && run[-1].y >= row) --run;
  while (run != end && run->y < row) ++run;
  return run;
}

// A premultiplied channel of a pixel with the alpha, as the toolkit keeps pictures: through
// straight alpha and back, divided by alpha and multiplied again, both rounded down.
std::uint8_t straightAndBack(std::uint32_t alpha, std::uint32_t channel);

// The pixel of each coverage value in an opaque colour (0xRRGGBB): each channel the colour's
// times the coverage, as cairo composites a colour through a mask onto a transparent image,
// then through straight alpha and back as the toolkit keeps pictures (see TextPicture).
struct CoverageColour {
  explicit CoverageColour(std::uint32_t colour);
  std::uint32_t colour;
  std::uint32_t pixel[256];
};

// A white picture's alpha alone, in a quarter of its room: how much of each pixel a text's
// glyphs cover, made into pictures of the text in any opaque colour without drawing it again.
class Coverage {
 public:
  // `white` is a coverage (PixelRuns::white).
  explicit Coverage(const PixelRuns& white);
  // The picture in the colour.
  PixelRuns tinted(const CoverageColour& colour) const;
  std::size_t bytes() const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<PixelRuns::Run, PictureAllocator<PixelRuns::Run>> runs_;
  std::vector<std::uint8_t, PictureAllocator<std::uint8_t>> alpha_;
};

}  // namespace qk
