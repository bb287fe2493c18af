#pragma once
// The search slots every drive record holds: one for the folder search and one for the
// duplicate-file search. A slot is a work item with a cancel flag its owner sets (atomic
// exchange) to end a running search early. The searches themselves live above the disk
// model; the program installs a factory that fills the slots when a record is made. Without
// a factory a slot holds this plain item, whose run fails with "Search is not available".
#include <atomic>
#include <memory>

#include "framework/Assignment.h"

class DriveSearchSlot : public Assignment {
 public:
  void run() override;

  // True when the search was never started or its last run has ended. The starter clears
  // neverRun and done before it hands the item to a worker.
  bool isIdle() const { return neverRun.load() || done.load(); }

  std::atomic<char> cancel{0};
  std::atomic<bool> neverRun{true};
  // Set by the record's teardown: requests the run has queued to the main thread and not yet
  // seen served are withdrawn (a question counts as No), so the run ends without the windows.
  std::atomic<char> shut{0};
};

enum class DriveSearchKind { folders, duplicates };

// Makes the search of that kind for a new drive record; null keeps the plain slot.
using DriveSearchFactory = std::unique_ptr<DriveSearchSlot> (*)(DriveSearchKind kind);

// Installs the factory (null removes it); records made afterwards use it. Called once at
// start-up, before the drives are discovered.
void installDriveSearchFactory(DriveSearchFactory factory);

// The installed factory's search of that kind, or a plain slot.
std::unique_ptr<DriveSearchSlot> makeDriveSearch(DriveSearchKind kind);
