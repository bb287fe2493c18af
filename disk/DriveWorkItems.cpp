/*
 * Makes drive searches through a replaceable factory held in one atomic pointer, read afresh for
 * each search.
 */
#include <stdexcept>

#include "disk/DriveSearchItems.h"

namespace {

std::atomic<DriveSearchFactory> installedFactory{nullptr};

}  // namespace

void DriveSearchSlot::run() { throw std::logic_error("Search is not available"); }

void installDriveSearchFactory(DriveSearchFactory factory) { installedFactory.store(factory); }

std::unique_ptr<DriveSearchSlot> makeDriveSearch(DriveSearchKind kind) {
  std::unique_ptr<DriveSearchSlot> search;
  if (DriveSearchFactory factory = installedFactory.load()) search = factory(kind);
  // With no factory installed, or a null from it, the caller still gets a slot, whose run throws.
  if (!search) search = std::make_unique<DriveSearchSlot>();
  return search;
}
