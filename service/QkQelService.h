#pragma once
// QkQelService: the change-watching service. It accepts stop and shutdown (not pause and
// continue); its start creates and starts the change-watching engine over every volume, and a
// stop or shutdown stops the engine, which saves every pending record.
#include <memory>
#include <string>

#include "service/ServiceBase.h"

class ChangeWatch;

// The service-specific exit codes of a start refused because nothing could be delivered: the
// shared block's folder, or the data folder of the change files, cannot be used.
constexpr DWORD startSharedFolderUnusable = 2;
constexpr DWORD startDataFolderUnusable = 3;

// What a console says of a start that ended with that service-specific code: the folder at
// fault, checked again by the calling process, and why; empty for another code.
std::string startFailureReason(DWORD specificCode);

class QkQelService : public ServiceBase {
 public:
  explicit QkQelService(ServiceStatusReporter reporter = &SetServiceStatus);
  // Destroys the engine, which stops it when that has not happened yet.
  ~QkQelService() override;

  // The running engine; null before the first start.
  ChangeWatch* changeWatch() const { return watch_.get(); }

 protected:
  // Binds every volume to a new engine and starts it: "QkQelService has started", or
  // "QkQelService has failed to start" and the failure passed on. A shared folder or data
  // folder the service cannot use fails the start (an error event saying why, then
  // ServiceSpecificFailure with startSharedFolderUnusable or startDataFolderUnusable).
  void onStart(DWORD argumentCount, LPWSTR* arguments) override;
  // "QkQelService is stopping", then the engine stops and saves its records.
  void onStop() override;
  // "QkQelService is shutting down", then the engine stops and saves its records.
  void onShutdown() override;

 private:
  std::unique_ptr<ChangeWatch> watch_;
};
