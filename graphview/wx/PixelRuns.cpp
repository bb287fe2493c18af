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

// The longest gap of transparent pixels a run goes on over: a run costs its set-up and the
// vector loop's tail beside its pixels, and a label's runs over gaps of up to eight pixels
// composite faster than shorter ones (a diagram's repaint 8 % faster than with four).
constexpr int maxGap = 8;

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
      // A run goes on over gaps of a few transparent pixels: compositing one changes nothing, and
      // fewer, longer runs are faster to go through than many short ones.
      const int from = x;
      for (int end = x; end < width_ && end - x <= maxGap;) {
        if (row[end++] != 0) x = end;
      }
      // Whole vectors of eight where the picture's width allows: the compositing loop's tail
      // goes pixel by pixel, and the transparent pixels the run takes in change nothing.
      x = std::min(width_, from + ((x - from + 7) & ~7));
      runs_.push_back({static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(from),
                       static_cast<std::uint16_t>(x - from), static_cast<std::uint32_t>(pixels_.size())});
      pixels_.insert(pixels_.end(), row + from, row + x);
    }
  }
  runs_.shrink_to_fit();
  pixels_.shrink_to_fit();
}

bool PixelRuns::white() const {
  return std::all_of(pixels_.begin(), pixels_.end(), [](std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    return pixel == (alpha << 24 | alpha << 16 | alpha << 8 | alpha);
  });
}

std::size_t PixelRuns::bytes() const {
  return runs_.capacity() * sizeof(Run) + pixels_.capacity() * sizeof(std::uint32_t);
}

void PixelRuns::copyInto(std::uint32_t* pixels, std::ptrdiff_t stride) const {
  for (const Run& run : runs_)
    std::copy_n(pixels_.data() + run.first, run.length, pixels + run.y * stride + run.x);
}

namespace {

// The runs [first, last) of a picture with its top-left corner at `corner`, over the image
// inside the box, or whole when `whole`. Made for the processor's widest vectors where it has
// them: most of a diagram's repaint is spent here.
#if defined(__x86_64__) && defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void runsOver(const PixelRuns::Run* first, const PixelRuns::Run* last, const std::uint32_t* pixels,
              std::uint32_t* corner, std::ptrdiff_t stride, bool whole, std::int64_t boxLeft, std::int64_t boxBottom,
              std::int64_t boxRight) {
  if (whole) {
    for (; first != last; ++first) {
      const std::uint32_t* source = pixels + first->first;
      std::uint32_t* destination = corner + first->y * stride + first->x;
      for (std::uint32_t i = 0; i < first->length; ++i) destination[i] = overPixel(source[i], destination[i]);
    }
    return;
  }
  for (; first != last && first->y < boxBottom; ++first) {
    const std::int64_t from = std::max<std::int64_t>(boxLeft, first->x);
    const std::int64_t to = std::min<std::int64_t>(boxRight, first->x + first->length);
    const std::uint32_t* source = pixels + first->first + (from - first->x);
    std::uint32_t* destination = corner + first->y * stride + from;
    for (std::int64_t x = from; x < to; ++x, ++source, ++destination) *destination = overPixel(*source, *destination);
  }
}

}  // namespace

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
    const Run* const end = runs_.data() + runs_.size();
    if (boxLeft == left && boxTop == top && boxRight == left + width_ && boxBottom == top + height_) {
      // The whole picture shows: every run as it is.
      runsOver(runs_.data(), end, pixels_.data(), corner, target.stride, true, 0, 0, 0);
      continue;
    }
    // The runs go row by row: only the rows inside the box are looked at.
    const Run* const first = firstRunOfRow(runs_.data(), end, boxTop - top);
    runsOver(first, end, pixels_.data(), corner, target.stride, false, boxLeft - left, boxBottom - top,
             boxRight - left);
  }
}

std::uint8_t straightAndBack(std::uint32_t alpha, std::uint32_t channel) {
  // Every answer made once: the round trip divides, and pictures take it for each channel.
  struct Table {
    std::uint8_t value[256][256];
    Table() {
      for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c)
          value[a][c] = static_cast<std::uint8_t>(a == 0 || a == 255 ? c : a * ((c * 255 / a) & 0xFF) / 255);
    }
  };
  static const Table table;
  return table.value[alpha & 0xFF][channel & 0xFF];
}

Coverage::Coverage(const PixelRuns& white) : width_(white.width_), height_(white.height_), runs_(white.runs_) {
  alpha_.reserve(white.pixels_.size());
  for (const std::uint32_t pixel : white.pixels_) alpha_.push_back(static_cast<std::uint8_t>(pixel >> 24));
}

CoverageColour::CoverageColour(std::uint32_t colour) : colour(colour) {
  // The pixel of each coverage (t = c * a + 128, (t + t / 256) / 256 as pixman rounds).
  pixel[0] = 0;
  for (std::uint32_t alpha = 1; alpha < 256; ++alpha) {
    auto channel = [alpha](std::uint32_t value) -> std::uint32_t {
      const std::uint32_t t = value * alpha + 128;
      return straightAndBack(alpha, (t + (t >> 8)) >> 8);
    };
    pixel[alpha] = alpha << 24 | channel(colour >> 16 & 0xFF) << 16 | channel(colour >> 8 & 0xFF) << 8 |
                   channel(colour & 0xFF);
  }
}

PixelRuns Coverage::tinted(const CoverageColour& colour) const {
  PixelRuns picture;
  picture.width_ = width_, picture.height_ = height_;
  picture.runs_ = runs_;
  picture.pixels_.resize(alpha_.size());
  std::transform(alpha_.begin(), alpha_.end(), picture.pixels_.begin(),
                 [&colour](std::uint8_t alpha) { return colour.pixel[alpha]; });
  return picture;
}

std::size_t Coverage::bytes() const {
  return runs_.capacity() * sizeof(PixelRuns::Run) + alpha_.capacity();
}

}  // namespace qk
