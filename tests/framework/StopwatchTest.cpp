/*
 * Checks that elapsed seconds grow from construction and start over on restart.
 */
#include "framework/Stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(Stopwatch, MeasuresFromConstructionAndRestart) {
  stopwatch watch;
  const float first = watch.seconds();
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, 0.5f);

  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time that must pass for the watch to measure
  const float later = watch.seconds();
  // One millisecond less than the sleep leaves room for rounding in the float.
  EXPECT_GE(later, 0.019f);
  EXPECT_GE(later, first);

  watch.restart();
  EXPECT_LT(watch.seconds(), later);
}
