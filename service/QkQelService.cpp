#include "service/QkQelService.h"

QkQelService::QkQelService() : ServiceBase(L"QkQelService", SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN) {}

void QkQelService::onStart(DWORD, LPWSTR*) {
  writeEventLogEntry(L"QkQelService has started", EVENTLOG_INFORMATION_TYPE);
}

void QkQelService::onStop() {
  writeEventLogEntry(L"QkQelService is stopping", EVENTLOG_INFORMATION_TYPE);
}

void QkQelService::onShutdown() {
  writeEventLogEntry(L"QkQelService is shutting down", EVENTLOG_INFORMATION_TYPE);
}
