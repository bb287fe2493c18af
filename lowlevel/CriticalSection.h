#pragma once
// The critical-section wrapper (recursive for its owning thread) and its scoped guard.
#include "platform/base/Sync.h"

namespace pfz {
namespace low {

class criticalsection {
 public:
  criticalsection() { InitializeCriticalSection(&section_); }
  criticalsection(const criticalsection&) = delete;
  criticalsection& operator=(const criticalsection&) = delete;
  virtual ~criticalsection() { DeleteCriticalSection(&section_); }

  void enter() { EnterCriticalSection(&section_); }
  bool tryEnter() { return TryEnterCriticalSection(&section_) != FALSE; }
  void leave() { LeaveCriticalSection(&section_); }
  CRITICAL_SECTION* get() { return &section_; }

 private:
  CRITICAL_SECTION section_;
};

// Enters in its constructor, leaves in its destructor.
class scopedcriticalsection {
 public:
  explicit scopedcriticalsection(criticalsection& section) : section_(section) { section_.enter(); }
  scopedcriticalsection(const scopedcriticalsection&) = delete;
  scopedcriticalsection& operator=(const scopedcriticalsection&) = delete;
  virtual ~scopedcriticalsection() { section_.leave(); }

 private:
  criticalsection& section_;
};

}  // namespace low
}  // namespace pfz
