#include "graphview/WorkerTeam.h"

namespace qk {

WorkerTeam::WorkerTeam(std::size_t members) {
  for (std::size_t part = 1; part < members; ++part) threads_.emplace_back([this, part] { work(part); });
}

WorkerTeam::~WorkerTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerTeam::run(const std::function<void(std::size_t)>& task) {
  if (!threads_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      error_ = nullptr;
      open_ = true;
      ++round_;
    }
    started_.notify_all();
  }
  std::exception_ptr own;
  try {
    task(0);
  } catch (...) {
    own = std::current_exception();
  }
  if (!threads_.empty()) {
    std::unique_lock<std::mutex> lock(mutex_);
    open_ = false;
    ended_.wait(lock, [this] { return running_ == 0; });
    task_ = nullptr;
  }
  if (own) std::rethrow_exception(own);
  if (error_) std::rethrow_exception(error_);
}

void WorkerTeam::work(std::size_t part) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    started_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    if (!open_) continue;
    const std::function<void(std::size_t)>* const task = task_;
    ++running_;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*task)(part);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !error_) error_ = error;
    if (--running_ == 0 && !open_) ended_.notify_one();
  }
}

}  // namespace qk
