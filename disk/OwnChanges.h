#pragma once
// OwnChanges: the disk store's register of the folders the program changed itself, so that
// the service's report of the same change does not make the folder stale again, with the age
// after which its entries are purged. Entries are added on the main thread and consumed and
// purged on the change listener's.
#include <atomic>
#include <string>

#include "disk/IgnoreOnce.h"

class OwnChanges {
 public:
  // Records a folder the program changed itself (its parent folder when parent is set; a
  // trailing "\" names no folder) under its register key, with the current time.
  void addIgnoreOnce(const std::wstring& path, bool parent);

  IgnoreOnce ignoreOnce;                   // the own-change register
  std::atomic<int> ignoreOnceTimeout{20};  // seconds after which register entries go
};
