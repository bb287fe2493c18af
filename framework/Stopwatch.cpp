/*
 * Measures elapsed time as the difference between two steady-clock readings in whole nanoseconds.
 */
#include "framework/Stopwatch.h"

#include <chrono>

namespace {

std::int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

stopwatch::stopwatch() : startNanoseconds_(nowNanoseconds()) {}

float stopwatch::seconds() const {
  // Subtracting as integers first keeps small intervals exact however large the clock reading is.
  return static_cast<float>(static_cast<double>(nowNanoseconds() - startNanoseconds_) / 1e9);
}

void stopwatch::restart() { startNanoseconds_ = nowNanoseconds(); }
