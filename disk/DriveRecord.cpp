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
  search->cancel.exchange(1);
  dupSearch->cancel.exchange(1);
  int result = 0;
  if (!waitForItem(folderScan, result) || !waitForItem(updateScan, result)) return;
  while (result == waitTimedOut && !updateScan.isIdle())
    if (!waitForItem(updateScan, result)) return;
  // A duplicate search that was started is waited for too, so its run never outlives the record.
  if (waitForItem(*search, result) && !dupSearch->isIdle()) waitForItem(*dupSearch, result);
}

std::wstring DriveRecord::describeDevice(const std::wstring& vendor, const std::wstring& product,
                                         const std::wstring& revision) {
  std::wstring text = vendor;
  if (!text.empty()) text += L' ';
  text += product;
  if (!text.empty() && text.back() != L' ') text += L' ';
  return text + revision;
}
