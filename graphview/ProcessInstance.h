#pragma once
// qk::ProcessInstance: the single process-wide object of a class (the view factories),
// made on first use, deleted once at exit (or by reset, for tests).
#include <cstdlib>
#include <mutex>

namespace qk {

template <class T>
class ProcessInstance {
 public:
  // The object, made by `make` when there is none.
  static T* get(T* (*make)()) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(reset); });
    std::lock_guard<std::mutex> lock(mutex_);
    if (instance_ == nullptr) instance_ = make();
    return instance_;
  }
  // Deletes the object; the next get makes a new one.
  static void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    delete instance_;
    instance_ = nullptr;
  }

 private:
  inline static std::mutex mutex_;
  inline static T* instance_ = nullptr;
};

}  // namespace qk
