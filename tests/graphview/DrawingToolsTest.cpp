// The shared state of drawing tools: fade blending, the memory-buffer switch, the pen guard.
#include <gtest/gtest.h>

#include <stdexcept>

#include "graphview/ScopedPen.h"
#include "RecordingDrawingTools.h"

namespace qk::test {
namespace {

struct BlendCase {
  std::int32_t percent;
  RgbColor color, fade, blended;
};

class FadeBlend : public ::testing::TestWithParam<BlendCase> {};

// The blend moves each channel by the percentage of its distance to the fade colour and drops the
// fraction toward zero: at 50 %, red 255 toward 0 changes by -127.5, taken as -127, which gives
// 128, while blue 0 toward 255 gives 127.
TEST_P(FadeBlend, TowardTheFadeColour) {
  RecordingDrawingTools tools;
  tools.setFadeColor(GetParam().fade);
  tools.setFadePercent(GetParam().percent);
  const RgbColor blended = tools.blend(GetParam().color);
  EXPECT_EQ(blended.red, GetParam().blended.red);
  EXPECT_EQ(blended.green, GetParam().blended.green);
  EXPECT_EQ(blended.blue, GetParam().blended.blue);
}

// Percents beyond 0..100 are clamped, so no channel wraps.
INSTANTIATE_TEST_SUITE_P(
    Channels, FadeBlend,
    ::testing::Values(BlendCase{50, {0, 0, 0}, {255, 255, 255}, {127, 127, 127}},
                      BlendCase{0, {10, 20, 30}, {255, 255, 255}, {10, 20, 30}},
                      BlendCase{50, {255, 100, 0}, {0, 100, 255}, {128, 100, 127}},
                      BlendCase{100, {1, 2, 3}, {200, 100, 50}, {200, 100, 50}},
                      BlendCase{150, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},
                      BlendCase{-20, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
                      BlendCase{250, {255, 0, 255}, {0, 255, 0}, {0, 255, 0}}));

TEST(FadeBlend, RatioFollowsTheClampedPercent) {
  RecordingDrawingTools tools;
  // The setter stores the clamped value, so 300 reads back as 100 and the ratio stays at 1.
  tools.setFadePercent(300);
  EXPECT_EQ(tools.fadePercent(), 100);
  EXPECT_DOUBLE_EQ(tools.fadeRatio(), 1.0);
  tools.setFadePercent(25);
  EXPECT_DOUBLE_EQ(tools.fadeRatio(), 0.25);
}

TEST(MemoryBuffer, OnlyBeforeInitialisation) {
  RecordingDrawingTools tools;
  tools.enableMemoryBuffer();
  EXPECT_TRUE(tools.memoryBufferEnabled());
  RecordingDrawingTools late;
  late.init();
  try {
    late.enableMemoryBuffer();
    // Reached only when nothing was thrown; it records a failure without leaving the test, so the
    // flag is still checked afterwards.
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "DrawingTools::enableMemoryBuffer() shall only be called before initialization");
  }
  EXPECT_FALSE(late.memoryBufferEnabled());
}

TEST(ScopedPen, RestoresThePenWhenAnExceptionLeaves) {
  RecordingDrawingTools tools;
  try {
    // The guard lives inside the try block, so unwinding destroys it before the handler runs, and
    // its restorePen is already the last recorded call.
    ScopedPen guard(&tools);
    tools.selectPen();
    throw std::runtime_error("drawing failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_FALSE(tools.calls.empty());
  EXPECT_EQ(tools.calls.back(), "restorePen");
  // A null pointer is accepted: construction and destruction must both pass over it.
  ScopedPen nothing(nullptr);
}

}  // namespace
}  // namespace qk::test
