#pragma once
// QkQelService: the change-watching service. It accepts stop and shutdown (not pause and
// continue); its start creates and starts the change-watching engine over every volume, and a
// stop or shutdown stops the engine, which saves every pending record.
#include <memory>

#include "service/ServiceBase.h"

class ChangeWatch;

class QkQelService : public ServiceBase {
 public:
  QkQelService();
  // Destroys the engine, which stops it when that has not happened yet.
  ~QkQelService() override;

  // The running engine; null before the first start.
  ChangeWatch* changeWatch() const { return watch_.get(); }

 protected:
  // Binds every volume to a new engine and starts it: "QkQelService has started", or
  // "QkQelService has failed to start" and the failure passed on.
  void onStart(DWORD argumentCount, LPWSTR* arguments) override;
  // "QkQelService is stopping", then the engine stops and saves its records.
  void onStop() override;
  // "QkQelService is shutting down", then the engine stops and saves its records.
  void onShutdown() override;

 private:
  std::unique_ptr<ChangeWatch> watch_;
};
