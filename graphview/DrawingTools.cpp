/*
 * Guards the request for a memory buffer and computes faded colours, with setFadePercent storing
 * the percent and its ratio together for blend to read.
 */
#include "graphview/DrawingTools.h"

#include <algorithm>
#include <stdexcept>

namespace qk {

void DrawingTools::enableMemoryBuffer() {
  if (initialized_)
    throw std::logic_error("DrawingTools::enableMemoryBuffer() shall only be called before initialization");
  memoryBufferEnabled_ = true;
}

void DrawingTools::setFadePercent(std::int32_t percent) {
  fadePercent_ = std::clamp<std::int32_t>(percent, 0, 100);
  fadeRatio_ = fadePercent_ / 100.0;
}

namespace {

std::uint8_t blendChannel(std::uint8_t channel, std::uint8_t fade, double ratio) {
  // The cast drops the fraction toward zero: 200 toward 100 at 0.25 gives 175, and 10 toward 13 at
  // 0.5 gives 11.
  return static_cast<std::uint8_t>(channel + static_cast<int>((fade - channel) * ratio));
}

}  // namespace

RgbColor DrawingTools::blend(RgbColor color) const {
  if (fadePercent_ == 0) return color;
  const RgbColor fade = getFadeColor();
  return {blendChannel(color.red, fade.red, fadeRatio_), blendChannel(color.green, fade.green, fadeRatio_),
          blendChannel(color.blue, fade.blue, fadeRatio_)};
}

}  // namespace qk
