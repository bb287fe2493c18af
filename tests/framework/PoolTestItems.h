#pragma once
// Work items for the pool and item tests.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "framework/Assignment.h"

// Runs a function.
class FunctionItem : public Assignment {
 public:
  explicit FunctionItem(std::function<void()> body = [] {}) : body_(std::move(body)) {}
  void setBody(std::function<void()> body) { body_ = std::move(body); }
  void run() override { body_(); }

 private:
  std::function<void()> body_;
};

// A gate the test opens to let blocked items end.
class Gate {
 public:
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};
