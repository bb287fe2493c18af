#include "graphview/wx/PixelRuns.h"

#include <algorithm>

#include "graphview/wx/CairoDraw.h"

namespace qk {

namespace {

// Premultiplied source over destination: each channel of the destination times the rest of
// the source's alpha, rounded as pixman rounds it (t = c * a + 128, (t + t / 256) / 256), two
// channels at a time, plus the source's. An opaque source comes out whole, with no branch, so
// a run is one loop the compiler can make vector code of.
inline std::uint32_t overPixel(std::uint32_t source, std::uint32_t destination) {
  const std::uint32_t rest = 255 - (source >> 24);
  std::uint32_t redBlue = (destination & 0x00FF00FFu) * rest + 0x00800080u;
  redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t alphaGreen = ((destination >> 8) & 0x00FF00FFu) * rest + 0x00800080u;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return source + (redBlue | alphaGreen);
}

}  // namespace

PixelRuns::PixelRuns(const std::uint32_t* pixels, std::ptrdiff_t stride, int width, int height)
    : width_(std::clamp(width, 0, 65535)), height_(std::clamp(height, 0, 65535)) {
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* row = pixels + y * stride;
    for (int x = 0; x < width_;) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < width_ && row[x] != 0) ++x;
      runs_.push_back({static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(from),
                       static_cast<std::uint16_t>(x - from), static_cast<std::uint32_t>(pixels_.size())});
      pixels_.insert(pixels_.end(), row + from, row + x);
    }
  }
  runs_.shrink_to_fit();
  pixels_.shrink_to_fit();
}

std::size_t PixelRuns::bytes() const {
  return runs_.capacity() * sizeof(Run) + pixels_.capacity() * sizeof(std::uint32_t);
}

void PixelRuns::copyInto(std::uint32_t* pixels, std::ptrdiff_t stride) const {
  for (const Run& run : runs_)
    std::copy_n(pixels_.data() + run.first, run.length, pixels + run.y * stride + run.x);
}

void PixelRuns::over(ImagePixels& target, std::int64_t left, std::int64_t top, std::int64_t clipLeft,
                     std::int64_t clipTop, std::int64_t clipRight, std::int64_t clipBottom) const {
  clipLeft = std::max(clipLeft, left), clipTop = std::max(clipTop, top);
  clipRight = std::min<std::int64_t>(clipRight, left + width_), clipBottom = std::min<std::int64_t>(clipBottom, top + height_);
  for (const ImagePixels::Box& box : target.clip) {
    const std::int64_t boxLeft = std::max<std::int64_t>(clipLeft, box.left), boxTop = std::max<std::int64_t>(clipTop, box.top);
    const std::int64_t boxRight = std::min<std::int64_t>(clipRight, box.right);
    const std::int64_t boxBottom = std::min<std::int64_t>(clipBottom, box.bottom);
    if (boxLeft >= boxRight || boxTop >= boxBottom) continue;
    std::uint32_t* const corner = target.pixels + top * target.stride + left;
    if (boxLeft == left && boxTop == top && boxRight == left + width_ && boxBottom == top + height_) {
      // The whole picture shows: every run as it is.
      for (const Run& run : runs_) {
        const std::uint32_t* source = pixels_.data() + run.first;
        std::uint32_t* destination = corner + run.y * target.stride + run.x;
        for (std::uint32_t i = 0; i < run.length; ++i) destination[i] = overPixel(source[i], destination[i]);
      }
      continue;
    }
    // The runs go row by row: only the rows inside the box are looked at.
    const auto first = std::lower_bound(runs_.begin(), runs_.end(), boxTop - top,
                                        [](const Run& r, std::int64_t y) { return r.y < y; });
    for (auto at = first; at != runs_.end() && top + at->y < boxBottom; ++at) {
      const Run& run = *at;
      const std::int64_t y = top + run.y;
      const std::int64_t from = std::max<std::int64_t>(boxLeft, left + run.x);
      const std::int64_t to = std::min<std::int64_t>(boxRight, left + run.x + run.length);
      const std::uint32_t* source = pixels_.data() + run.first + (from - left - run.x);
      std::uint32_t* destination = target.pixels + y * target.stride + from;
      for (std::int64_t x = from; x < to; ++x, ++source, ++destination) *destination = overPixel(*source, *destination);
    }
  }
}

}  // namespace qk
