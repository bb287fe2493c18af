#pragma once
// LoadingProgress: where the start-up scans report (the loading dialog while they run) and
// their throttled pulses and path texts: at most one of each per "ScanProgressTimeout",
// whichever scan thread reports.
#include <string>

#include "platform/base/Types.h"

class GlobalData;
class LoadingDialog;

class LoadingProgress {
 public:
  // The settings are the store's.
  explicit LoadingProgress(GlobalData& store) : store_(store) {}
  LoadingProgress(const LoadingProgress&) = delete;
  LoadingProgress& operator=(const LoadingProgress&) = delete;

  // A pulse, or the path as the second text line, when the progress target is set and the
  // setting "ScanProgressTimeout" has passed since the last of its kind.
  void postPulse();
  void postPathText(const std::wstring& path);

  LoadingDialog* progressTarget = nullptr;  // the loading dialog while start-up scans run
  LoadingDialog* loadingDialog = nullptr;   // the application's loading dialog while it exists

 private:
  DWORD progressInterval() const;

  GlobalData& store_;
};
