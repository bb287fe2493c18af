/*
 * Builds Windows-style events, threads, waits and critical sections on pthreads and the C++
 * library. Events and threads are kernel objects behind handles: WaitForSingleObject looks the
 * handle up and calls the object's own wait, which sleeps on a condition variable until a flag
 * guarded by a mutex is set. A thread and its handle share one state block, through which the
 * start gate, the end and the exit code pass. Critical sections bypass the handles and are plain
 * recursive pthread mutexes.
 */
#include "platform/base/Sync.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"

namespace {

// Waits on cv until ready() or ms elapse; true when ready.
template <class Ready>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms, Ready ready) {
  // INFINITE is the largest DWORD, so passed on as a number it would end the wait after 4294967295
  // ms, about 49.7 days. Other values, 0 included, test ready() under the lock, and a spurious
  // wake-up does not restart the time.
  if (ms == INFINITE) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

class EventObject : public KernelObject {
 public:
  EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

  void set() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
    if (manualReset_) {
      cv_.notify_all();
    } else {
      // One waiter is enough, since the first to see the flag clears it. With nobody waiting the
      // flag stays set for the next wait, and two sets before that wait count as one.
      cv_.notify_one();
    }
  }

  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
  }

  DWORD wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!waitFor(cv_, lock, ms, [this] { return signalled_; })) return WAIT_TIMEOUT;
    // Cleared under the same lock that saw it set, so one set lets a single waiter through.
    if (!manualReset_) signalled_ = false;
    return WAIT_OBJECT_0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  const bool manualReset_;
  bool signalled_;
};

// Numbers for both started threads and those that ask for their own first. Counting from 1 leaves
// 0 to mean "none yet" in currentThreadId.
std::atomic<DWORD> nextThreadId{1};
thread_local DWORD currentThreadId = 0;

// What a thread and its handle share; the last of the two to go frees it.
struct ThreadState {
  std::mutex mutex;
  std::condition_variable cv;
  DWORD suspendCount = 0;
  bool done = false;
  // Stays STILL_ACTIVE until fn returns; written together with done under the mutex.
  DWORD exitCode = STILL_ACTIVE;
  unsigned (*fn)(void*) = nullptr;
  void* arg = nullptr;
  DWORD id = 0;
};

class ThreadObject : public KernelObject {
 public:
  explicit ThreadObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}

  DWORD wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return waitFor(state_->cv, lock, ms, [this] { return state_->done; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }

  // Returns the count before the call. A thread created suspended has 1: the first resume returns
  // 1 and wakes it, a second returns 0 and changes nothing.
  DWORD resume() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    DWORD previous = state_->suspendCount;
    if (previous > 0 && --state_->suspendCount == 0) state_->cv.notify_all();
    return previous;
  }

  DWORD exitCode() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->exitCode;
  }

 private:
  std::shared_ptr<ThreadState> state_;
};

// Takes over the heap-allocated shared pointer made by _beginthreadex, waits at the gate until the
// suspend count is 0, then runs fn and publishes its result.
void* threadMain(void* param) {
  std::shared_ptr<ThreadState> state = std::move(*static_cast<std::shared_ptr<ThreadState>*>(param));
  delete static_cast<std::shared_ptr<ThreadState>*>(param);
  currentThreadId = state->id;
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cv.wait(lock, [&] { return state->suspendCount == 0; });
  }
  // Runs without the mutex, so that waits, resumes and exit code queries on the handle are not
  // blocked while fn works.
  DWORD result = state->fn(state->arg);
  // Declared after state, so the mutex is released before this thread drops its share of the block
  // that contains it.
  std::lock_guard<std::mutex> lock(state->mutex);
  state->exitCode = result;
  state->done = true;
  state->cv.notify_all();
  return nullptr;
}

}  // namespace

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return makeHandle(new EventObject(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
  // A reference, not the bare object: another thread may close the handle meanwhile.
  const std::shared_ptr<EventObject> object = handleReferenceAs<EventObject>(event);
  if (!object) return FALSE;
  object->set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  // A reference, not the bare object: another thread may close the handle meanwhile.
  const std::shared_ptr<EventObject> object = handleReferenceAs<EventObject>(event);
  if (!object) return FALSE;
  object->reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  // The reference is held for the whole wait, so closing the handle elsewhere cannot destroy the
  // mutex and condition variable being slept on.
  std::shared_ptr<KernelObject> object = handleReference(handle);
  if (!object) return WAIT_FAILED;
  return object->wait(milliseconds);
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Recursive, so the owner may enter again; each successful enter needs its own leave.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  // Spin briefly before sleeping, as the system's critical sections do: the sections guard
  // short stretches, and a sleep and wake-up costs far more than the wait.
  for (int spin = 0; spin < 64; ++spin) {
    if (pthread_mutex_trylock(&section->mutex) == 0) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  // Still taken after 64 tries, so sleep for it. A thread that already owns the section never gets
  // here: its first trylock succeeds.
  pthread_mutex_lock(&section->mutex);
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }

std::uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*fn)(void*), void* arg, unsigned initFlag,
                              unsigned* threadId) {
  if (fn == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto state = std::make_shared<ThreadState>();
  state->fn = fn;
  state->arg = arg;
  state->id = nextThreadId.fetch_add(1);
  state->suspendCount = (initFlag & CREATE_SUSPENDED) ? 1 : 0;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Detached because nobody joins it: waiting and the exit code go through ThreadState, and the
  // system frees the thread's resources when it ends.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize != 0) {
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so smaller requests are
    // raised to it.
    std::size_t size = stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize;
    pthread_attr_setstacksize(&attributes, size);
  }
  // The new thread gets its own share through the single void* argument. threadMain deletes this
  // holder; if no thread starts, it is deleted below.
  auto* param = new std::shared_ptr<ThreadState>(state);
  pthread_t thread;
  int err = pthread_create(&thread, &attributes, threadMain, param);
  pthread_attr_destroy(&attributes);
  if (err != 0) {
    delete param;
    // pthread_create returns its error and does not set errno, so err is what gets translated.
    SetLastError(err == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : win32ErrorFromErrno(err));
    return 0;
  }
  if (threadId) *threadId = state->id;
  return reinterpret_cast<std::uintptr_t>(makeHandle(new ThreadObject(state)));
}

DWORD ResumeThread(HANDLE thread) {
  ThreadObject* object = handleObjectAs<ThreadObject>(thread);
  return object ? object->resume() : 0xFFFFFFFFu;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  ThreadObject* object = handleObjectAs<ThreadObject>(thread);
  if (!object || !exitCode) {
    if (object) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = object->exitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Threads not started by _beginthreadex, such as the main one, get their number on first asking
  // and keep it.
  if (currentThreadId == 0) currentThreadId = nextThreadId.fetch_add(1);
  return currentThreadId;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    // The loop makes the sleep endless; no later line is reached.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL IsDebuggerPresent() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return FALSE;
  char line[256];
  long tracer = 0;
  while (std::fgets(line, sizeof line, status)) {
    // The prefix is 10 characters long and strtol skips the blanks after it: a line with 123 after
    // the colon gives 123, and 0 means no tracer.
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      tracer = std::strtol(line + 10, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return tracer != 0 ? TRUE : FALSE;
}

void DebugBreak() {
  // Without a tracer SIGTRAP would by default end the process, hence the test first.
  if (IsDebuggerPresent()) ::raise(SIGTRAP);
}
