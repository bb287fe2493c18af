#pragma once
// DiskPanelLink: what the disk model reaches of a drive's diagram page. The page (and, in
// tests and benchmarks, a stand-in) stores itself in its drive record's diskPanel while it
// exists and clears it before it goes.
//
// The mutex is the diagram's recursive mutex: it serialises every use of the drive's disk
// graph. The update scan takes it per folder for its structural changes and releases it
// between folders. The post operations queue the scan events to the page's main thread and
// may be called from any thread.
#include <mutex>
#include <string>

class DiskPanelLink {
 public:
  virtual ~DiskPanelLink() = default;
  virtual std::recursive_mutex& diagramMutex() = 0;
  // EVT_SCAN_STARTED, EVT_SCAN_PULSE, EVT_SCAN_TEXT, EVT_SCAN_FINISHED.
  virtual void postScanStarted() = 0;
  virtual void postScanPulse() = 0;
  virtual void postScanText(const std::wstring& text) = 0;
  virtual void postScanFinished() = 0;
};
