#pragma once
// GlobalDataLoad: the start-up work item that loads the cache into the disk store, or scans
// every drive when the cache cannot be used (GlobalData::load). The application starts it
// once on the thread pool while its main thread shows the loading dialog.
#include "framework/Assignment.h"

class GlobalData;

class GlobalDataLoad : public Assignment {
 public:
  void run() override;
  GlobalData* store = nullptr;  // the application's disk store, set before the start
};
