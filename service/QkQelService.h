#pragma once
// QkQelService: the change-watching service. It accepts stop and shutdown (not pause and
// continue); its start creates and starts the change-watching engine over every volume, and a
// stop or shutdown stops the engine, which saves every pending record.
#include "service/ServiceBase.h"

class QkQelService : public ServiceBase {
 public:
  QkQelService();

 protected:
  // Reports "QkQelService has started", or "QkQelService has failed to start" and rethrows.
  void onStart(DWORD argumentCount, LPWSTR* arguments) override;
  void onStop() override;
  void onShutdown() override;
};
