#pragma once
// The worker pool of the parallel incidence rebuild: eight threads that exist only for
// that purpose, started on the first parallel rebuild and stopped at process exit. A task
// is handed to an idle worker, which runs it (its result or exception goes to the task's
// future) and puts itself back on the idle list. Rebuilds of different graphs may share
// the pool at once: each submission waits for an idle worker.
//
// Locks: the pool's mutex guards the idle list and is held only inside acquire and
// release; a worker's mutex guards its task slot and is held by the worker thread except
// while it waits. Nobody holds the pool's mutex while taking a worker's.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace qk {

class thread_pool_worker_base;

class thread_pool_base {
 public:
  // Puts the worker back on the idle list.
  virtual void release(thread_pool_worker_base& worker) = 0;
  virtual ~thread_pool_base() = default;
};

class thread_pool_worker_base {
 public:
  virtual ~thread_pool_worker_base() = default;

  std::mutex mutex;
  std::condition_variable wake;
  thread_pool_base* pool = nullptr;
  std::uint64_t index = 0;
  std::unique_ptr<std::thread> thread;
};

template <class Signature>
class thread_pool_worker;

template <class R>
class thread_pool_worker<R()> : public thread_pool_worker_base {
 public:
  using task_type = std::packaged_task<R()>;

  thread_pool_worker() = default;
  thread_pool_worker(const thread_pool_worker&) = delete;
  thread_pool_worker& operator=(const thread_pool_worker&) = delete;

  // Stops and joins the thread (not when called on that very thread).
  ~thread_pool_worker() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      slot = stopSentinel();
    }
    wake.notify_one();
    std::this_thread::yield();
    if (thread && thread->joinable()) {
      if (thread->get_id() == std::this_thread::get_id()) thread->detach();
      else thread->join();
    }
  }

  // The process-wide stop marker, told apart from real tasks by its address. Never
  // destroyed, so a worker stopped during process exit still finds it.
  static task_type* stopSentinel() {
    static task_type* const sentinel = new task_type();
    return sentinel;
  }

  // The body of the worker's thread.
  static void run(thread_pool_worker& worker) {
    std::unique_lock<std::mutex> lock(worker.mutex);
    for (;;) {
      worker.wake.wait(lock, [&worker] { return worker.slot != nullptr; });
      if (worker.slot == stopSentinel()) {
        worker.slot = nullptr;
        return;
      }
      try {
        (*worker.slot)();
      } catch (const std::future_error&) {
        // A task without state, or one already run: nobody can receive a result.
      }
      worker.slot = nullptr;
      worker.pool->release(worker);
    }
  }

  // The task to run next, the stop sentinel, or null; the task is owned by its submitter.
  task_type* slot = nullptr;
};

template <class R>
class thread_pool : public thread_pool_base {
 public:
  static constexpr std::size_t workerCount = 8;

  thread_pool() : workers(workerCount) { thread_pool_worker<R()>::stopSentinel(); }
  thread_pool(const thread_pool&) = delete;
  thread_pool& operator=(const thread_pool&) = delete;

  // Starts the worker threads the first time and answers how many; later calls, and calls
  // racing with the first, answer 0 once the workers are running. A thread that cannot be
  // created throws std::system_error (the workers started before it keep running).
  std::size_t start() {
    std::lock_guard<std::mutex> lock(startMutex);
    if (started != 0) return 0;
    std::size_t count = std::min(workerCount, workers.size());
    for (std::size_t i = 0; i < count; ++i) {
      auto& worker = workers[i];
      worker.pool = this;
      worker.index = i;
      {
        std::lock_guard<std::mutex> workerLock(worker.mutex);
        worker.thread = std::make_unique<std::thread>(&thread_pool_worker<R()>::run, std::ref(worker));
      }
      ++started;
      release(worker);
    }
    return count;
  }

  // Hands the task to an idle worker, waiting as long as it takes for one; true.
  bool submit(typename thread_pool_worker<R()>::task_type& task) {
    std::size_t index = *acquire(std::numeric_limits<double>::infinity());
    auto& worker = workers[index];
    {
      std::lock_guard<std::mutex> lock(worker.mutex);
      worker.slot = &task;
    }
    worker.wake.notify_one();
    return true;
  }

  // Takes the idle worker at the front of the list, waiting up to `seconds` for one;
  // nothing when none became idle in time.
  std::optional<std::size_t> acquire(double seconds) {
    using clock = std::chrono::steady_clock;
    constexpr auto longestWait = std::chrono::hours(24 * 10);
    std::unique_lock<std::mutex> lock(mutex);
    clock::time_point now = clock::now();
    clock::time_point deadline = clock::time_point::max();
    if (seconds < std::chrono::duration<double>(clock::time_point::max() - now).count())
      deadline = now + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    while (idle.empty() && (now = clock::now()) < deadline)
      available.wait_for(lock, std::min<clock::duration>(deadline - now, longestWait));
    if (idle.empty()) return std::nullopt;
    std::size_t index = idle.front();
    idle.pop_front();
    return index;
  }

  void release(thread_pool_worker_base& worker) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      idle.push_back(static_cast<std::size_t>(worker.index));
    }
    available.notify_one();
  }

  std::size_t startedCount() {
    std::lock_guard<std::mutex> lock(startMutex);
    return started;
  }

 private:
  std::mutex mutex;
  std::condition_variable available;
  std::list<std::size_t> idle;
  // Guards `started`, so concurrent first rebuilds start the threads exactly once.
  std::mutex startMutex;
  std::size_t started = 0;
  // Last, so the workers are stopped and joined before the idle list and its mutex go.
  std::vector<thread_pool_worker<R()>> workers;
};

}  // namespace qk
