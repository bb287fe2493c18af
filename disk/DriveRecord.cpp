#include "disk/DriveRecord.h"

#include <exception>

namespace {

constexpr DWORD itemWaitMs = 1000;
constexpr int waitTimedOut = 1;
constexpr int waitAbandoned = 2;

// Waits for an item's completion; false when the wait failed. A time-out is not a failure.
bool waitForItem(Assignment& item, int& result) {
  try {
    result = item.wait(itemWaitMs);
    return result != waitAbandoned;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

DriveRecord::~DriveRecord() {
  updateScan.stop.exchange(true);
  search.cancel.exchange(1);
  int result = 0;
  if (!waitForItem(folderScan, result) || !waitForItem(updateScan, result)) return;
  while (result == waitTimedOut && !updateScan.isIdle())
    if (!waitForItem(updateScan, result)) return;
  waitForItem(search, result);
}

std::wstring DriveRecord::describeDevice(const std::wstring& vendor, const std::wstring& product,
                                         const std::wstring& revision) {
  std::wstring text = vendor;
  if (!text.empty()) text += L' ';
  text += product;
  if (!text.empty() && text.back() != L' ') text += L' ';
  return text + revision;
}
