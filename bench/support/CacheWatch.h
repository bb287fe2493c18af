#pragma once
// The cache folder's file events for the start-up benchmarks: which of the program's cache
// files (space.qk, space_.qk) was opened, closed, created or moved, with the time each event
// was read, so that a cache load or save can be timed from outside the program.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/FileDescriptor.h"

// The cache folder's file events as they arrive, with the time each was read.
class CacheWatch {
 public:
  struct Event {
    std::chrono::steady_clock::time_point time;
    std::uint32_t mask;
    std::string name;
  };

  explicit CacheWatch(const std::filesystem::path& folder) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    inotify_add_watch(fd_.get(), folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CREATE | IN_MOVED_TO);
    reader_ = std::thread([this] { read(); });
  }
  ~CacheWatch() {
    stop_ = true;
    reader_.join();
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  // From the first event `from` on `fromName` to the first `to` on `toName` after it.
  std::optional<std::chrono::steady_clock::duration> span(std::uint32_t from, const char* fromName, std::uint32_t to, const char* toName) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<std::chrono::steady_clock::time_point> start;
    for (const Event& event : events_) {
      if (!start && (event.mask & from) != 0 && event.name == fromName) start = event.time;
      if (start && (event.mask & to) != 0 && event.name == toName) return event.time - *start;
    }
    return std::nullopt;
  }

 private:
  void read() {
    alignas(inotify_event) char buffer[4096];
    while (!stop_) {
      pollfd ready{fd_.get(), POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) continue;
      const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
      const ssize_t length = ::read(fd_.get(), buffer, sizeof buffer);
      std::lock_guard<std::mutex> lock(mutex_);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        events_.push_back({now, event->mask, event->len > 0 ? event->name : ""});
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  FileDescriptor fd_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Event> events_;
  std::thread reader_;
};
