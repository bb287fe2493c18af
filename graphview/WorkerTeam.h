#pragma once
// qk::WorkerTeam: a fixed number of threads that help the calling thread with one task at a
// time, for computations that repeat many short parallel steps (the threads are started
// once, not per step). The calling thread runs part 0; each team thread that is ready
// before part 0 ends runs its own part. A thread that wakes late skips the step instead of
// holding it up, which matters on a busy machine where waking a thread can take longer
// than the step itself; so the task must hand out its work as it goes (for example through
// an atomic counter) so that part 0 alone, or any parts with it, get all of it done.
//
// Between steps the team threads watch for the next one for a short while before they
// sleep, and the calling thread watches for the last part's end before it sleeps: steps that
// follow each other quickly then start and end without waking a sleeping thread.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qk {

class WorkerTeam {
 public:
  // `members` counts the calling thread; 1 starts no thread.
  explicit WorkerTeam(std::size_t members);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  std::size_t size() const { return threads_.size() + 1; }
  // Calls task(0) and, on each team thread that is ready in time, task(part) for its part
  // from 1 to size() - 1; returns when task(0) and every part that started have ended. The
  // first exception a part throws is thrown again here.
  void run(const std::function<void(std::size_t)>& task);

 private:
  void work(std::size_t part);
  // Waits until `ready` holds: checks it for a short while, then sleeps on `wake` until a
  // notification finds it holding.
  template <class Ready>
  void await(std::condition_variable& wake, Ready ready);

  // The step's state in one word, so that a part joins only while its step is open: the
  // step's number above bit 32, bit 31 set while parts may start, below it the parts
  // running.
  std::atomic<std::uint64_t> state_{0};
  std::atomic<bool> stopping_{false};
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable ended_;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace qk
