#pragma once
// qk::ViewMutex: the graph view's plain (non-recursive) mutex. In debug builds it records
// the thread that holds it, so taking it again on that thread fails an assertion at once
// instead of hanging (as a drawing hook that asked for the bounding rectangle would).
#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>

namespace qk {

class ViewMutex {
 public:
  void lock() {
#ifndef NDEBUG
    assert(owner_.load() != std::this_thread::get_id() && "qk::GraphView's mutex taken twice on one thread");
#endif
    mutex_.lock();
#ifndef NDEBUG
    owner_.store(std::this_thread::get_id());
#endif
  }
  void unlock() {
#ifndef NDEBUG
    owner_.store(std::thread::id());
#endif
    mutex_.unlock();
  }

 private:
  std::mutex mutex_;
#ifndef NDEBUG
  std::atomic<std::thread::id> owner_{};
#endif
};

}  // namespace qk
