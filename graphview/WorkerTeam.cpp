#include "graphview/WorkerTeam.h"

#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qk {

namespace {

constexpr std::uint64_t openBit = std::uint64_t{1} << 31;
constexpr std::uint64_t runningMask = openBit - 1;
constexpr int stepShift = 32;

// How long a thread watches for what it waits for before it sleeps: about the time the
// operating system takes to wake a sleeping thread, and short beside a step's work.
constexpr std::chrono::microseconds watchTime{100};

void pause() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

WorkerTeam::WorkerTeam(std::size_t members) {
  for (std::size_t part = 1; part < members; ++part) threads_.emplace_back([this, part] { work(part); });
}

WorkerTeam::~WorkerTeam() {
  stopping_.store(true);
  { std::lock_guard<std::mutex> lock(mutex_); }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

template <class Ready>
void WorkerTeam::await(std::condition_variable& wake, Ready ready) {
  const auto end = std::chrono::steady_clock::now() + watchTime;
  for (int check = 0; !ready(); ++check) {
    pause();
    if ((check & 63) == 63 && std::chrono::steady_clock::now() > end) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake.wait(lock, ready);
      return;
    }
  }
}

void WorkerTeam::run(const std::function<void(std::size_t)>& task) {
  if (!threads_.empty()) {
    task_ = &task;
    error_ = nullptr;
    const std::uint64_t step = (state_.load() >> stepShift) + 1;
    state_.store(step << stepShift | openBit);
    // A thread that checked the state under the lock before this store is already waiting
    // when the lock is free, so the notification reaches it.
    { std::lock_guard<std::mutex> lock(mutex_); }
    started_.notify_all();
  }
  std::exception_ptr own;
  try {
    task(0);
  } catch (...) {
    own = std::current_exception();
  }
  if (!threads_.empty()) {
    state_.fetch_and(~openBit);
    await(ended_, [this] { return (state_.load() & runningMask) == 0; });
    task_ = nullptr;
  }
  if (own) std::rethrow_exception(own);
  if (error_) std::rethrow_exception(error_);
}

void WorkerTeam::work(std::size_t part) {
  std::uint64_t seen = 0;
  for (;;) {
    await(started_, [&] { return stopping_.load() || (state_.load() >> stepShift) != seen; });
    if (stopping_.load()) return;
    // Joins the step while it is open; a step closed meanwhile, or a newer one seen, is
    // taken up on the next pass.
    std::uint64_t state = state_.load();
    seen = state >> stepShift;
    bool joined = false;
    while ((state & openBit) != 0 && (state >> stepShift) == seen && !joined)
      joined = state_.compare_exchange_weak(state, state + 1);
    if (!joined) continue;
    std::exception_ptr error;
    try {
      (*task_)(part);
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = error;
    }
    const std::uint64_t before = state_.fetch_sub(1);
    if ((before & runningMask) == 1 && (before & openBit) == 0) {
      { std::lock_guard<std::mutex> lock(mutex_); }
      ended_.notify_one();
    }
  }
}

}  // namespace qk
