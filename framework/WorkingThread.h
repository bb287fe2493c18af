#pragma once
// One worker of the ThreadPool: a thread, started on the worker's first item and then
// kept, that runs one Assignment at a time.
#include <atomic>

#include "lowlevel/Event.h"
#include "lowlevel/Waitable.h"
#include "lowlevel/ThreadHandle.h"
#include "platform/base/Types.h"

class Assignment;
class ThreadPool;

class WorkingThread {
 public:
  // An idle worker without a thread, belonging to pool (may be null).
  explicit WorkingThread(ThreadPool* pool);
  WorkingThread(const WorkingThread&) = delete;
  WorkingThread& operator=(const WorkingThread&) = delete;
  // Tells the thread to end and waits for it at most 500 ms. A worker that never ran
  // has nothing to stop. Never throws.
  virtual ~WorkingThread();

  // Hands the item to the worker and wakes it; the worker resets the item's completion
  // event, executes it, signals the event and, with releaseWhenDone, goes back to its
  // pool. The item's done flag is cleared here, on the caller's thread, so it reads as
  // busy from now on. The thread starts on the first item (pfz::low::runtime_error 61 for
  // the wake event, 48 for the thread, 65 when waking fails; then the item keeps its
  // done flag and, with releaseWhenDone, the worker goes back to the pool).
  // A null item tells a running thread to end (the next item starts a new one).
  // Returns whether the worker is idle (true only for a null item).
  bool run(Assignment* assignment, bool releaseWhenDone);

  bool isIdle() const { return idle_; }
  bool hasStartedThread() const { return threadStarted_; }
  ThreadPool* pool() const { return pool_; }

 private:
  friend class ThreadPool;

  static unsigned threadMain(void* worker);
  unsigned loop();
  // Gives the worker back to its pool when its item asked for it.
  void finishItem(bool release);
  void abandon(Assignment* pending, const char* text) noexcept;
  void startThread();
  void joinEndedThread();
  // Clears the item, wakes the thread so that its loop ends, and waits for it.
  void stop(DWORD waitMs) noexcept;

  Assignment* assignment_ = nullptr;  // null tells the thread to end
  ThreadPool* pool_;
  pfz::low::waitable<pfz::low::crtlibthreadhandle> thread_;
  std::atomic<bool> idle_{true};
  std::atomic<bool> releaseWhenDone_{false};  // the owner sets it for each item
  pfz::low::waitable<pfz::low::_event> wake_;
  std::atomic<bool> threadStarted_{false};
  std::atomic<bool> threadEnding_{false};  // the loop has ended or is about to
};
