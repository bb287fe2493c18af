#pragma once
// Whether a drive is free for changes made from its diagram: a record whose update scan and
// both searches are idle (done or never run). A running search counts as a running scan.
#include "disk/DriveRecord.h"

inline bool driveScanIdle(const DriveRecord* record) {
  return record != nullptr && record->scanIdle();
}
