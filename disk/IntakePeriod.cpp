/*
 * Checks each value read from the block, then either keeps the period in force or replaces it.
 */
#include "disk/IntakePeriod.h"

#include <string>

#include "disk/DiskLog.h"
#include "disk/SharedBlock.h"

int IntakePeriod::follow(int blockValue) {
  const std::wstring fault = pollingPeriodFault(blockValue);
  if (!fault.empty()) {
    // A different invalid value is logged again, the same one is not.
    if (refused_ != blockValue) {
      diskLog(DiskLogKind::brown, L"Polling period in the shared block refused: " + fault +
                                      L"; the change intake keeps " + std::to_wstring(seconds_) + L" s");
    }
    refused_ = blockValue;
    return seconds_;
  }
  // A valid value ends the refusal, so the same bad value coming back later is logged anew.
  refused_.reset();
  // The first valid value is logged even when it equals the start value.
  if (taken_ && blockValue == seconds_) return seconds_;
  std::wstring line = L"Polling period taken from the shared block: " + std::to_wstring(blockValue) + L" s";
  if (taken_) line += L" (was " + std::to_wstring(seconds_) + L" s)";
  diskLog(DiskLogKind::gray, line);
  taken_ = true;
  seconds_ = blockValue;
  return seconds_;
}
