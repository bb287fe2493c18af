#pragma once
// ProgressThrottle: lets one progress report of a kind through per interval, whichever of
// the threads sharing it asks. The time of the last report (GetTickCount64 milliseconds,
// 0 at start) is an atomic; of threads asking at the same moment, one gets true.
#include <atomic>

#include "platform/base/Types.h"

class ProgressThrottle {
 public:
  // True, and now remembered, when more than intervalMs have passed since the last report.
  bool due(ULONGLONG now, DWORD intervalMs) {
    ULONGLONG previous = last_.load();
    while (now > previous && now - previous > intervalMs) {
      if (last_.compare_exchange_weak(previous, now)) return true;
    }
    return false;
  }
  // Sets the time of the last report (tests).
  void reset(ULONGLONG tick) { last_.store(tick); }

 private:
  std::atomic<ULONGLONG> last_{0};
};
