#pragma once
// DriveGraphUpdateScan: the work item that rescans the folders of one drive that are not up
// to date. A scan is idle when its done flag or its never-run flag is set; otherwise it has
// been started and runs.
#include <atomic>

#include "framework/Assignment.h"

struct DriveRecord;

class DriveGraphUpdateScan : public Assignment {
 public:
  // The scan of one drive. Installed once by the disk model's update scan (and by tests);
  // while none is installed a run fails with "Update scan is not available".
  using ScanFunction = void (*)(DriveRecord& record, DriveGraphUpdateScan& scan);
  static void setScanFunction(ScanFunction scan);

  // Clears the never-run, stop and pause flags; returns at once while disabled; otherwise
  // scans the record's drive.
  void run() override;

  // Asks a running scan to stop; cleared when a run starts.
  std::atomic<bool> stop{false};
  // Set until the first run starts.
  std::atomic<bool> neverRun{true};
  // Set to 1 to ask a running scan to stop rescanning; cleared when a run starts.
  std::atomic<char> pause{0};
  // While 1 a run returns at once without scanning (a search of the drive runs).
  std::atomic<char> disabled{0};
  // The drive to scan; set before each start.
  DriveRecord* record = nullptr;

  // True when the scan has ended or was never started.
  bool isIdle() const { return done.load() || neverRun.load(); }
};
