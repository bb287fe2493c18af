/*
 * Keeps keys and their times in one map behind one mutex, held for the whole of each access.
 */
#include "disk/IgnoreOnce.h"

#include <ctime>

void IgnoreOnce::add(const std::wstring& key, std::int64_t now) {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.emplace(key, now);
}

bool IgnoreOnce::consume(const std::wstring& key) {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.erase(key) == 0;
}

void IgnoreOnce::purge(std::int64_t timeout, std::int64_t now) {
  std::lock_guard<std::mutex> guard(lock_);
  decltype(entries_) kept;
  // With timeout 20 and now 100, an entry of 80 goes and one of 81 stays.
  for (const auto& entry : entries_)
    if (entry.second > now - timeout) kept.insert(entry);
  entries_.swap(kept);
}

// Takes no lock itself, because the overload it calls locks the non-recursive mutex.
void IgnoreOnce::purge(std::int64_t timeout) { purge(timeout, now()); }

std::size_t IgnoreOnce::size() {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

std::int64_t IgnoreOnce::now() { return static_cast<std::int64_t>(std::time(nullptr)); }
