#include "disk/DriveRecord.h"

#include <atomic>
#include <exception>

namespace {

std::atomic<DriveRecord::WaitObserver> waitObserver{nullptr};

constexpr DWORD itemWaitMs = 1000;
constexpr int waitTimedOut = 1;
constexpr int waitAbandoned = 2;

// Waits for an item's completion; false when the wait failed. A time-out is not a failure.
bool waitForItem(Assignment& item, int& result) {
  try {
    result = item.wait(itemWaitMs);
  } catch (const std::exception&) {
    result = -1;
  }
  if (DriveRecord::WaitObserver observer = waitObserver.load()) observer(result);
  return result != waitAbandoned && result != -1;
}

}  // namespace

void DriveRecord::setWaitObserverForTests(WaitObserver observer) { waitObserver.store(observer); }

DriveRecord::DriveRecord()
    : search(makeDriveSearch(DriveSearchKind::folders)), dupSearch(makeDriveSearch(DriveSearchKind::duplicates)) {}

DriveRecord::~DriveRecord() {
  updateScan.stop.exchange(true);
  for (DriveSearchSlot* item : {search.get(), dupSearch.get()}) {
    item->shut.exchange(1);
    item->cancel.exchange(1);
  }
  int result = 0;
  if (!waitForItem(folderScan, result) || !waitForItem(updateScan, result)) return;
  while (result == waitTimedOut && !updateScan.isIdle())
    if (!waitForItem(updateScan, result)) return;
  // A started search is waited for until it ends, so its run never outlives the record; the
  // shut flag keeps it from waiting on the main thread meanwhile.
  if (!waitForItem(*search, result)) return;
  while (result == waitTimedOut && !search->isIdle())
    if (!waitForItem(*search, result)) return;
  if (dupSearch->isIdle() || !waitForItem(*dupSearch, result)) return;
  while (result == waitTimedOut && !dupSearch->isIdle())
    if (!waitForItem(*dupSearch, result)) return;
}

std::wstring DriveRecord::describeDevice(const std::wstring& vendor, const std::wstring& product,
                                         const std::wstring& revision) {
  std::wstring text = vendor;
  if (!text.empty()) text += L' ';
  text += product;
  if (!text.empty() && text.back() != L' ') text += L' ';
  return text + revision;
}
