#include "disk/DriveRecord.h"

#include <exception>

namespace {

constexpr DWORD itemWaitMs = 1000;
constexpr int waitTimedOut = 1;
constexpr int waitAbandoned = 2;

// Waits for an item's completion and tells the observer, if any; false when the wait failed.
// A time-out is not a failure.
bool waitForItem(Assignment& item, int& result, DriveRecord::WaitObserver observer) {
  try {
    result = item.wait(itemWaitMs);
  } catch (const std::exception&) {
    result = -1;
  }
  if (observer != nullptr) observer(result);
  return result != waitAbandoned && result != -1;
}

}  // namespace

DriveRecord::DriveRecord()
    : search(makeDriveSearch(DriveSearchKind::folders)), dupSearch(makeDriveSearch(DriveSearchKind::duplicates)) {}

DriveRecord::~DriveRecord() {
  updateScan.stop.exchange(true);
  for (DriveSearchSlot* item : {search.get(), dupSearch.get()}) {
    item->shut.exchange(1);
    item->cancel.exchange(1);
  }
  int result = 0;
  if (!waitForItem(folderScan, result, waitObserver) || !waitForItem(updateScan, result, waitObserver)) return;
  while (result == waitTimedOut && !updateScan.isIdle())
    if (!waitForItem(updateScan, result, waitObserver)) return;
  // A started search is waited for until it ends, so its run never outlives the record; the
  // shut flag keeps it from waiting on the main thread meanwhile.
  if (!waitForItem(*search, result, waitObserver)) return;
  while (result == waitTimedOut && !search->isIdle())
    if (!waitForItem(*search, result, waitObserver)) return;
  if (dupSearch->isIdle() || !waitForItem(*dupSearch, result, waitObserver)) return;
  while (result == waitTimedOut && !dupSearch->isIdle())
    if (!waitForItem(*dupSearch, result, waitObserver)) return;
}

std::wstring DriveRecord::describeDevice(const std::wstring& vendor, const std::wstring& product,
                                         const std::wstring& revision) {
  std::wstring text = vendor;
  if (!text.empty()) text += L' ';
  text += product;
  if (!text.empty() && text.back() != L' ') text += L' ';
  return text + revision;
}
