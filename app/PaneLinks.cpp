#include "app/PaneLinks.h"

#include "disk/DriveRecord.h"

void DiskPageLink::startUpdateScan() {
  if (DriveRecord* record = driveRecord()) record->startUpdateScan();
}
