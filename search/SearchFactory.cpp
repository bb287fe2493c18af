/*
 * Maps a slot's kind to its search class: duplicates gives a DupFileSearch, any other value a
 * DriveGraphSearch.
 */
#include "search/SearchFactory.h"

#include "search/DriveGraphSearch.h"
#include "search/DupFileSearch.h"

namespace {

std::unique_ptr<DriveSearchSlot> makeSearch(DriveSearchKind kind) {
  if (kind == DriveSearchKind::duplicates) return std::make_unique<DupFileSearch>();
  return std::make_unique<DriveGraphSearch>();
}

}  // namespace

void installDriveSearches() { installDriveSearchFactory(&makeSearch); }
