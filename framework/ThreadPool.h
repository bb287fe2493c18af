#pragma once
// The process-wide pool of worker threads that runs every long piece of work as an
// Assignment. Workers are made lazily: the pool starts with processor count x 3 + 10
// workers and no threads (a thread starts on a worker's first item and is kept), and
// grows, when asked and none is free, never beyond 200 workers.
//
// One lock guards the free and busy lists and the thread-available event (auto-reset,
// signalled while a worker is free); it is never held while waiting or sleeping.
#include <cstdint>
#include <deque>

#include "lowlevel/CriticalSection.h"
#include "lowlevel/Event.h"
#include "lowlevel/Waitable.h"

class WorkingThread;

class ThreadPool {
 public:
  static constexpr std::uint32_t maximumWorkers = 200;

  // processorCount x 3 + 10 idle workers, capped at the maximum; a count below 1
  // counts as 1. Creating the event may throw pfz::low::runtime_error 61.
  explicit ThreadPool(int processorCount);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Waits until no worker is busy (every item handed out has ended and its worker was
  // given back), then ends and joins every worker's thread.
  virtual ~ThreadPool();

  // A free worker, moved to the busy list; the caller gives it an item with run.
  // When none is free:
  //   grow > 0: adds up to grow workers (as many as fit under the maximum) and returns
  //     one; throws std::runtime_error "ThreadPool error: too many threads" when the
  //     pool is already at its maximum;
  //   grow 0 and wait: polls every 10 ms until a worker is free;
  //   grow 0 without wait: returns null (the only case that returns null).
  WorkingThread* acquire(bool wait, std::uint32_t grow);

  // Gives a busy worker back (workers with release-when-done give themselves back).
  // False, and nothing changes, for a worker of another pool or null. Giving back a
  // worker that is already free changes nothing.
  bool release(WorkingThread* worker);

  // Adds n idle workers; throws "ThreadPool error: too many threads" and adds nothing
  // when the pool would pass the maximum.
  void grow(std::uint32_t n);

  // The processor count the pool was made for (at least 1): the growth step callers
  // pass to acquire.
  std::uint32_t growthStep() const { return growthStep_; }

  std::uint32_t freeCount() const;
  std::uint32_t busyCount() const;
  // How many workers have a thread (threads start on a worker's first item).
  std::uint32_t startedThreads() const;

 private:
  bool availableNow();
  WorkingThread* take();
  void signalAvailable();
  void waitUntilIdle() noexcept;

  mutable pfz::low::criticalsection lock_;
  std::deque<WorkingThread*> free_;
  std::deque<WorkingThread*> busy_;
  pfz::low::waitable<pfz::low::_event> available_;
  const std::uint32_t maximum_ = maximumWorkers;
  const std::uint32_t growthStep_;
};
