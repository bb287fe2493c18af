#pragma once
// DriveGraphPriorityNormalization: after an update scan, lowers every folder priority above
// 1 by 10, so folders raised for a rescan fall back once they were read (25 becomes 15,
// 11 becomes 1, 2 becomes -8; 1 and below stay). It touches only Priority, so it runs on a
// pool worker beside the subtree-size computation.
#include "framework/Assignment.h"

struct DriveRecord;
class GlobalData;

class DriveGraphPriorityNormalization : public Assignment {
 public:
  DriveGraphPriorityNormalization(DriveRecord* record, GlobalData* store) : record_(record), store_(store) {}
  void run() override;

 private:
  DriveRecord* record_;
  GlobalData* store_;
};
