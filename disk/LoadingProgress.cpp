/*
 * Forwards scan reports to the dialog, each kind through its own process-wide throttle, so pulses
 * do not hold back path texts.
 */
#include "disk/LoadingProgress.h"

#include "disk/GlobalData.h"
#include "disk/InitialScan.h"
#include "disk/LoadingDialog.h"
#include "disk/Settings.h"
#include "platform/files/FileTime.h"

void LoadingProgress::postPulse() {
  // Without a target the throttle is not even asked.
  if (progressTarget != nullptr && startupPulseThrottle().due(GetTickCount64(), progressInterval())) {
    progressTarget->postProgress(-1);
  }
}

void LoadingProgress::postPathText(const std::wstring& path) {
  if (progressTarget != nullptr && startupTextThrottle().due(GetTickCount64(), progressInterval())) {
    progressTarget->postText2(path);
  }
}

DWORD LoadingProgress::progressInterval() const {
  const int timeout = store_.settings != nullptr ? store_.settings->scan.ScanProgressTimeout : 300;
  // A negative setting would become a huge unsigned interval, so it counts as 0.
  return timeout > 0 ? static_cast<DWORD>(timeout) : 0;
}
