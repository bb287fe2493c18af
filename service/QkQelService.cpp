#include "service/QkQelService.h"

#include "platform/Paths.h"
#include "service/ChangeWatch.h"

QkQelService::QkQelService() : ServiceBase(L"QkQelService", SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN) {}

QkQelService::~QkQelService() { watch_.reset(); }

void QkQelService::onStart(DWORD, LPWSTR*) {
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
