#pragma once
// DriveGraphUpdateScan: the work item that rescans the folders of one drive that are not up
// to date (GlobalData::updateScan). A scan is idle when its done flag or its never-run flag
// is set; otherwise it has been started and runs.
#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "framework/Assignment.h"

struct DriveRecord;

class DriveGraphUpdateScan : public Assignment {
 public:
  // Clears the never-run, stop and pause flags; returns at once while disabled; otherwise
  // scans the record's drive through the record's disk store.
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
  // True when a stop was asked for, by the stop flag or the pause flag.
  bool stopRequested() const { return stop.load() || pause.load() != 0; }

  // Remembers a folder path that could not be read; true the first time, so each
  // unreadable folder is logged once until it reads again (forgetUnreadable).
  bool noteUnreadable(const std::wstring& path);
  void forgetUnreadable(const std::wstring& path);

 private:
  std::mutex unreadableMutex_;
  std::set<std::wstring> unreadable_;
};
