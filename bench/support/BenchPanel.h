#pragma once
// A diagram page as the scans and the change listener see it: the mutex, and events that go
// nowhere.
#include <mutex>
#include <string>

#include "disk/DiskPanelLink.h"

class BenchPanel : public DiskPanelLink {
 public:
  std::recursive_mutex& diagramMutex() override { return mutex_; }
  void postScanStarted() override {}
  void postScanPulse() override {}
  void postScanText(const std::wstring&) override {}
  void postScanFinished() override {}

 private:
  std::recursive_mutex mutex_;
};
