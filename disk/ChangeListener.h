#pragma once
// ChangeListener: the disk store's change listener thread (ChangeIntake), its stop flag and
// result, and the batches it took that are kept until a save of the cache holds them.
#include <atomic>
#include <future>
#include <thread>

#include "disk/TakenChanges.h"

class GlobalData;

class ChangeListener {
 public:
  // The listener works on store.
  explicit ChangeListener(GlobalData& store) : store_(store) {}
  ChangeListener(const ChangeListener&) = delete;
  ChangeListener& operator=(const ChangeListener&) = delete;
  // Stops the listener and joins it when it was started.
  ~ChangeListener();

  // startChangeListener runs changeReaderThread on a thread the listener keeps, its result in
  // listenerResult; stopChangeListener sets the listener's stop flag and joins it when it was
  // started (no wait otherwise).
  void startChangeListener();
  void stopChangeListener();

  TakenChanges taken;                     // taken batches kept until a save holds them
  std::future<int> listenerResult;        // the change listener's completion
  std::atomic<bool> listenerStop{false};  // asks the change listener to end

 private:
  GlobalData& store_;
  std::thread listenerThread_;
};
