#include <atomic>
#include <stdexcept>

#include "disk/DriveGraphUpdateScan.h"
#include "disk/DriveSearchItems.h"

namespace {

std::atomic<DriveGraphUpdateScan::ScanFunction> scanFunction{nullptr};

}  // namespace

void DriveGraphSearch::run() { throw std::logic_error("Search is not available"); }

void DupFileSearch::run() { throw std::logic_error("Search is not available"); }

void DriveGraphUpdateScan::setScanFunction(ScanFunction scan) { scanFunction.store(scan); }

void DriveGraphUpdateScan::run() {
  neverRun.exchange(false);
  stop.exchange(false);
  pause.exchange(0);
  if (disabled.load() != 0) return;
  const ScanFunction scan = scanFunction.load();
  if (scan == nullptr) throw std::logic_error("Update scan is not available");
  if (record != nullptr) scan(*record, *this);
}
