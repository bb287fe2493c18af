/*
 * Runs the change reader on one joinable thread; a packaged task passes its return value or
 * exception to the future.
 */
#include "disk/ChangeListener.h"

#include <utility>

#include "disk/ChangeIntake.h"

ChangeListener::~ChangeListener() { stopChangeListener(); }

void ChangeListener::startChangeListener() {
  if (listenerThread_.joinable()) return;
  // Cleared before the thread exists, or a restart would see the previous stop.
  listenerStop.store(false);
  std::packaged_task<int()> task([this] { return changeReaderThread(store_); });
  listenerResult = task.get_future();
  listenerThread_ = std::thread(std::move(task));
}

void ChangeListener::stopChangeListener() {
  listenerStop.store(true);
  if (listenerThread_.joinable()) listenerThread_.join();
}
