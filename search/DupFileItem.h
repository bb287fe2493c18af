#pragma once
// The item data of a row of the duplicate results tab: a file row whose find record is the
// row's own copy of what the search kept of the file (name, size, last-write time,
// attributes), so the row stays valid after the search has released its listings and after
// its next run.
#include "diagram/FileOrFolderPtr.h"
#include "search/DupFileGroup.h"

class DupFileItem : public FileOrFolderPtr {
 public:
  // A name longer than a find record holds is cut to its first MAX_PATH - 1 units.
  explicit DupFileItem(const KeptFile& file);
  DupFileItem(const DupFileItem&) = delete;
  DupFileItem& operator=(const DupFileItem&) = delete;

 private:
  WIN32_FIND_DATAW record_;
};
