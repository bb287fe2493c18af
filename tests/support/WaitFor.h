#pragma once
// Waiting for an event with a deadline: the condition is checked at once and then every `poll`
// until it holds or the limit has passed.
#include <chrono>
#include <thread>

// True once the condition holds; false when it still does not after `limit`.
template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit,
             std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}
