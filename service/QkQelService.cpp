#include "service/QkQelService.h"

#include "framework/TextConversion.h"
#include "platform/drives/Paths.h"
#include "service/ChangeWatch.h"
#include "service/ServiceFolders.h"

namespace {

// The folder a start-up needs, opened as the engine will open it.
bool openStartFolder(ServiceFolder& folder, DWORD code, std::wstring& why) {
  return code == startSharedFolderUnusable ? folder.openSharedFolder(why) : folder.openDataFolder(why);
}

const char* startFolderName(DWORD code) { return code == startSharedFolderUnusable ? "shared folder" : "data folder"; }

}  // namespace

std::string startFailureReason(DWORD specificCode) {
  if (specificCode != startSharedFolderUnusable && specificCode != startDataFolderUnusable) return {};
  ServiceFolder folder;
  std::wstring why;
  std::string text = std::string("it cannot use its ") + startFolderName(specificCode) + " ";
  if (openStartFolder(folder, specificCode, why)) return text + folder.hostPath() + " (the event log says why)";
  return text + folder.hostPath() + ": " + folder.failure();
}

QkQelService::QkQelService(ServiceStatusReporter reporter)
    : ServiceBase(L"QkQelService", SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, reporter) {}

QkQelService::~QkQelService() { watch_.reset(); }

void QkQelService::onStart(DWORD, LPWSTR*) {
  // Without its shared folder or its data folder the service could deliver nothing: it does not
  // start, so the service manager and the console see the failure.
  for (const DWORD code : {startSharedFolderUnusable, startDataFolderUnusable}) {
    ServiceFolder folder;
    std::wstring why;
    if (openStartFolder(folder, code, why)) continue;
    writeEventLogEntry(L"QkQelService cannot start: its " + utf8ToWide(startFolderName(code)) + L" cannot be used: " + why,
                       EVENTLOG_ERROR_TYPE);
    throw ServiceSpecificFailure{code};
  }
  try {
    // A previous engine lets go of the process-wide volume slots before they are bound again.
    watch_.reset();
    // The service owns the engine from the first binding on, so a volume that cannot be watched
    // is reported.
    auto watch = std::make_unique<ChangeWatch>(this);
    enumerateVolumes();
    for (const std::wstring& line : unusedDriveEntries()) writeEventLogEntry(line, EVENTLOG_WARNING_TYPE);
    const std::size_t volumes = usedSlotCount();
    for (std::size_t slot = 0; slot < volumes; ++slot) {
      watchVolume(*watch, volumeList()[slot], slot);
      resetPublication(slot);
    }
    watch_ = std::move(watch);
    watch_->start();
    writeEventLogEntry(L"QkQelService has started", EVENTLOG_INFORMATION_TYPE);
  } catch (...) {
    writeEventLogEntry(L"QkQelService has failed to start", EVENTLOG_ERROR_TYPE);
    throw;
  }
}

void QkQelService::onStop() {
  writeEventLogEntry(L"QkQelService is stopping", EVENTLOG_INFORMATION_TYPE);
  if (watch_) watch_->stop();
}

void QkQelService::onShutdown() {
  writeEventLogEntry(L"QkQelService is shutting down", EVENTLOG_INFORMATION_TYPE);
  if (watch_) watch_->stop();
}
