#include "framework/WorkingThread.h"

#include <exception>

#include "framework/Assignment.h"
#include "framework/ThreadPool.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/Sync.h"

WorkingThread::WorkingThread(ThreadPool* pool) : pool_(pool) {}

WorkingThread::~WorkingThread() { stop(500); }

bool WorkingThread::run(Assignment* assignment, bool releaseWhenDone) {
  const bool wasDone = assignment != nullptr && assignment->done.exchange(false);
  try {
    assignment_ = assignment;
    releaseWhenDone_ = releaseWhenDone;
    if (threadEnding_) joinEndedThread();
    if (!threadStarted_) {
      if (assignment == nullptr) {
        idle_ = true;
        return true;
      }
      startThread();
    }
    idle_ = assignment == nullptr;
    if (!SetEvent(wake_.handle())) throw pfz::low::runtime_error(65);
    if (assignment == nullptr) threadEnding_ = true;
    return assignment == nullptr;
  } catch (...) {
    if (assignment != nullptr) assignment->done = wasDone;
    idle_ = true;
    if (releaseWhenDone && pool_ != nullptr) pool_->release(this);
    throw;
  }
}

void WorkingThread::startThread() {
  if (wake_.handle() == nullptr) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) throw pfz::low::runtime_error(61);
    wake_.attach(event);
  }
  thread_.start(&WorkingThread::threadMain, this, 0, false);
  threadStarted_ = true;
}

// The previous thread has left its loop (a null item or a failure): wait for its end so
// that the next item gets a new one.
void WorkingThread::joinEndedThread() {
  try {
    thread_.wait();
    thread_.close();
  } catch (...) {
  }
  threadStarted_ = false;
  threadEnding_ = false;
}

unsigned WorkingThread::threadMain(void* worker) {
  return worker != nullptr ? static_cast<WorkingThread*>(worker)->loop() : 0;
}

// 0 when told to end; 1 when a standard exception ended the loop, 2 for any other.
unsigned WorkingThread::loop() {
  Assignment* pending = assignment_;  // handed over but not yet executed
  try {
    wake_.wait();
    while (Assignment* item = assignment_) {
      pending = item;
      item->resetCompletion();
      item->execute();
      pending = nullptr;
      // Read before signalling: after it the owner may delete the item and set the flag
      // for its next one.
      const bool release = releaseWhenDone_;
      item->signalCompletion();
      finishItem(release);
      wake_.wait();
    }
    threadEnding_ = true;
    return 0;
  } catch (const std::exception& e) {
    abandon(pending, e.what());
    return 1;
  } catch (...) {
    abandon(pending, nullptr);
    return 2;
  }
}

void WorkingThread::finishItem(bool release) {
  if (!release) return;
  // Idle before it is free again, so a new starter's run is never overtaken.
  idle_ = true;
  if (pool_ != nullptr) pool_->release(this);
}

// The loop cannot go on (an event failed). The item it had not run reads as failed and
// ended, the worker goes back to its pool as asked (so the pool's destructor does not
// wait for it for ever), and its next item starts a new thread.
void WorkingThread::abandon(Assignment* pending, const char* text) noexcept {
  threadEnding_ = true;
  const bool release = releaseWhenDone_;
  if (pending != nullptr) {
    pending->recordWorkerFailure(text);
    try {
      pending->signalCompletion();
    } catch (...) {
    }
  }
  try {
    finishItem(release);
  } catch (...) {
  }
}

void WorkingThread::stop(DWORD waitMs) noexcept {
  try {
    assignment_ = nullptr;
    releaseWhenDone_ = false;
    if (threadStarted_) {
      if (wake_.handle() != nullptr) SetEvent(wake_.handle());
      thread_.wait(waitMs);
    }
    idle_ = true;
    threadStarted_ = false;
    thread_.close();
    wake_.close();
  } catch (...) {
  }
}
