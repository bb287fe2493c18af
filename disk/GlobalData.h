#pragma once
// GlobalData: the GUI program's store of everything it knows about the disks. It owns one
// object per job and fills them at start-up in this order: loadIgnoreList, the seven formal
// sets (createFormalSets), registerProperties, discoverDrives, then load (the cache, or the
// initial scan). The jobs:
//   schema()      the seven formal property sets and the table of property positions;
//   spaceStore()  the space that owns every disk graph, and its cache file;
//   drives()      one DriveRecord per mounted drive;
//   scans()       the initial and update scans and the folders' up-to-date state;
//   ignoreList()  the scan ignore patterns;
//   ownChanges()  the register of the program's own changes;
//   listener()    the change listener and the batches it took;
//   progress()    the loading dialog the start-up scans report to.
//
// Filled on the main thread at start-up before any scan runs. Afterwards the drive map and
// the index table are only read, by every thread, without a lock; the ignore patterns are
// read as copies taken under their mutex.
#include "disk/ChangeListener.h"
#include "disk/DiskScans.h"
#include "disk/DriveTable.h"
#include "disk/LoadingProgress.h"
#include "disk/OwnChanges.h"
#include "disk/PropertySchema.h"
#include "disk/ScanIgnoreList.h"
#include "disk/SpaceStore.h"

class LoadingDialog;
class Settings;

class GlobalData {
 public:
  // Empty sets (null), no space, no drives, every index unset, register time-out 20 s.
  GlobalData();
  GlobalData(const GlobalData&) = delete;
  GlobalData& operator=(const GlobalData&) = delete;
  // Saves the cache when the start-up load finished, waits for the change listener when it
  // was started, destroys every drive record, then the space, the seven sets in order and
  // the property registry.
  virtual ~GlobalData();

  // The start-up steps, in their order.
  // The ignore patterns from the settings' ignore list (ScanIgnoreList::loadIgnoreList).
  void loadIgnoreList();
  // Creates each of the seven formal sets that is still null, empty.
  void createFormalSets();
  // Fills the sets and the index table (PropertySchema::registerProperties) and creates the
  // space over them (a caller that calls it again deletes the earlier space and nulls the
  // pointer first).
  void registerProperties();
  // Finds the mapped drives and records them (DriveTable::discoverDrives).
  void discoverDrives(LoadingDialog* dialog);
  // The cache load, or the initial scan of every drive (SpaceStore::load).
  void load();

  PropertySchema& schema() { return schema_; }
  const PropertySchema& schema() const { return schema_; }
  SpaceStore& spaceStore() { return spaceStore_; }
  const SpaceStore& spaceStore() const { return spaceStore_; }
  DriveTable& drives() { return drives_; }
  const DriveTable& drives() const { return drives_; }
  DiskScans& scans() { return scans_; }
  ScanIgnoreList& ignoreList() { return ignoreList_; }
  OwnChanges& ownChanges() { return ownChanges_; }
  ChangeListener& listener() { return listener_; }
  LoadingProgress& progress() { return progress_; }

  Settings* settings = nullptr;  // the application's record, set before loadIgnoreList

 private:
  // Built in this order, destroyed in the reverse one; the destructor ends the listener and
  // frees the drives, the space and the sets itself, in the order above.
  PropertySchema schema_;
  SpaceStore spaceStore_{*this};
  DriveTable drives_{*this};
  DiskScans scans_{*this};
  ScanIgnoreList ignoreList_;
  OwnChanges ownChanges_;
  LoadingProgress progress_{*this};
  ChangeListener listener_{*this};
};
