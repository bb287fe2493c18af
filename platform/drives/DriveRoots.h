#pragma once
// The identities (device, inode) of the mapped drives' root folders, so that find-file can
// tell a drive's root and a folder that is another drive's root without building paths.
#include <sys/types.h>

#include <memory>
#include <utility>
#include <vector>

class DriveRoots {
 public:
  bool isDriveRoot(dev_t device, ino_t inode) const;

 private:
  friend DriveRoots currentDriveRoots();
  std::shared_ptr<const std::vector<std::pair<dev_t, ino_t>>> roots_;
};

// The roots of the current drive map; computed again only when the map changed.
DriveRoots currentDriveRoots();
