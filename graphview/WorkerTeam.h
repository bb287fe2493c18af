#pragma once
// qk::WorkerTeam: a fixed number of threads that run one task in parts, the calling thread
// taking part 0, for computations that repeat many short parallel steps (the threads are
// started once, not per step).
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
  // Calls task(part) for every part from 0 to size() - 1 and returns when all have ended;
  // the first exception a part throws is thrown again here.
  void run(const std::function<void(std::size_t)>& task);

 private:
  void work(std::size_t part);
  void finish(std::exception_ptr error);

  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable ended_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::uint64_t round_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace qk
