/*
 * Moves workers between a free and a busy list under one lock, with an auto-reset event mirroring
 * whether a worker is free. A successful zero-time wait consumes the signal, take then moves one
 * worker and signals again if others remain, and release and grow signal after adding. A signal
 * that disagrees with the free list is treated as an internal error. Destruction waits for the
 * busy list to empty before it ends the threads.
 */
#include "framework/ThreadPool.h"

#include <algorithm>
#include <stdexcept>

#include "framework/WorkingThread.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/Sync.h"

namespace {

const char* const tooManyThreads = "ThreadPool error: too many threads";
const char* const eventError = "Event error in ThreadPool::acquire";

}  // namespace

ThreadPool::ThreadPool(int processorCount)
    : growthStep_(static_cast<std::uint32_t>(std::max(processorCount, 1))) {
  // 64 processors or more would ask for more than the maximum: start with the maximum.
  grow(static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{growthStep_} * 3 + 10, maximum_)));
  // Created signalled because free_ is already filled, and grow skips the signal while there is no
  // handle. With 4 processors that is 4 x 3 + 10 = 22 workers; with 64, 202 is capped at 200.
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  if (event == nullptr) {
    // No destructor runs after a throwing constructor, so the workers are deleted here.
    for (WorkingThread* worker : free_) delete worker;
    throw pfz::low::runtime_error(61);
  }
  available_.attach(event);
}

ThreadPool::~ThreadPool() {
  // Must come before the lock is taken: busy workers need lock_ to give themselves back.
  waitUntilIdle();
  pfz::low::scopedcriticalsection guard(lock_);
  for (WorkingThread* worker : free_) {
    if (!worker->isIdle()) Sleep(50);
    // Joins without a time limit; the worker's own destructor would wait only 500 ms.
    worker->stop(INFINITE);
    delete worker;
  }
  free_.clear();
  busy_.clear();
  try {
    available_.close();
  } catch (...) {
  }
}

// Every release signals the event; the wait is cut in slices so that a failing event
// cannot keep the destructor waiting for ever.
void ThreadPool::waitUntilIdle() noexcept {
  for (;;) {
    {
      pfz::low::scopedcriticalsection guard(lock_);
      if (busy_.empty()) return;
    }
    try {
      available_.wait(100);
    } catch (...) {
      Sleep(10);
    }
  }
}

WorkingThread* ThreadPool::acquire(bool wait, std::uint32_t grow) {
  {
    pfz::low::scopedcriticalsection guard(lock_);
    if (availableNow()) return take();
  }
  if (grow == 0) {
    if (!wait) return nullptr;
    for (;;) {
      {
        pfz::low::scopedcriticalsection guard(lock_);
        if (availableNow()) return take();
      }
      // Sleeps with the lock released, so that release can enter and free a worker.
      Sleep(10);
    }
  }

  pfz::low::scopedcriticalsection guard(lock_);
  if (availableNow()) return take();
  if (!free_.empty()) {
    DebugBreak();
    throw std::logic_error(eventError);
  }
  // free_ is empty here, so busy_ is the whole pool. With 198 busy and grow 8, room is 2 and two
  // workers are added.
  const std::uint32_t room = maximum_ - static_cast<std::uint32_t>(busy_.size());
  if (room == 0) throw std::runtime_error(tooManyThreads);
  // The parameter hides the method, hence this->. The method enters lock_ again on the same
  // thread, so the lock has to be re-entrant.
  this->grow(std::min(grow, room));
  if (!availableNow()) {
    DebugBreak();
    throw std::logic_error(eventError);
  }
  return take();
}

void ThreadPool::grow(std::uint32_t n) {
  pfz::low::scopedcriticalsection guard(lock_);
  // Summed in 64 bits so that a huge n cannot wrap around and pass the check.
  const std::uint64_t total = std::uint64_t{busy_.size()} + free_.size() + n;
  if (total > maximum_) throw std::runtime_error(tooManyThreads);
  for (std::uint32_t i = 0; i < n; ++i) free_.push_back(new WorkingThread(this));
  if (n > 0 && available_.handle() != nullptr) signalAvailable();
}

// A zero-time wait: consumes the auto-reset event when it is signalled.
bool ThreadPool::availableNow() { return available_.wait(0) == 0; }

// Never hands out null: a free list found empty here is an inconsistency.
WorkingThread* ThreadPool::take() {
  if (free_.empty()) {
    DebugBreak();
    throw std::logic_error(eventError);
  }
  WorkingThread* worker = free_.front();
  free_.pop_front();
  busy_.push_back(worker);
  // The caller's wait consumed the signal; without a new one the remaining free workers would seem
  // taken.
  if (!free_.empty()) signalAvailable();
  return worker;
}

bool ThreadPool::release(WorkingThread* worker) {
  if (worker == nullptr || worker->pool() != this) {
    DebugBreak();
    return false;
  }
  pfz::low::scopedcriticalsection guard(lock_);
  busy_.erase(std::remove(busy_.begin(), busy_.end(), worker), busy_.end());
  // A worker listed twice could be handed to two callers at once.
  if (std::find(free_.begin(), free_.end(), worker) == free_.end()) free_.push_back(worker);
  signalAvailable();
  return true;
}

void ThreadPool::signalAvailable() {
  if (!SetEvent(available_.handle())) throw pfz::low::runtime_error(65);
}

std::uint32_t ThreadPool::freeCount() const {
  pfz::low::scopedcriticalsection guard(lock_);
  return static_cast<std::uint32_t>(free_.size());
}

std::uint32_t ThreadPool::busyCount() const {
  pfz::low::scopedcriticalsection guard(lock_);
  return static_cast<std::uint32_t>(busy_.size());
}

std::uint32_t ThreadPool::startedThreads() const {
  pfz::low::scopedcriticalsection guard(lock_);
  const auto started = [](const WorkingThread* w) { return w->hasStartedThread(); };
  return static_cast<std::uint32_t>(std::count_if(free_.begin(), free_.end(), started) +
                                    std::count_if(busy_.begin(), busy_.end(), started));
}
