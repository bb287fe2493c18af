#pragma once
// The service program's side of the manager: the dispatcher that connects the program to the
// control socket StartServiceW handed it (KESTRIX_SERVICE_FD), the control handler and the
// status reports.
//
// The dispatcher fails with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT unless the descriptor is a
// listening socket bound to the first entry's control path. It reports START_PENDING, runs the
// entry on a thread of its own, serves controls on the calling thread and returns once the
// service reports STOPPED. Controls are refused with ERROR_SERVICE_CANNOT_ACCEPT_CTRL while
// the service is starting or stopping, ERROR_INVALID_SERVICE_CONTROL when it does not accept
// them and ERROR_SERVICE_NOT_ACTIVE once it has stopped. SIGTERM and SIGINT arrive as the
// shutdown control (the stop control for a service that accepts only that).
#include "platform/base/Types.h"
#include "platform/services/ServiceStatus.h"

using LPSERVICE_MAIN_FUNCTIONW = void (*)(DWORD argumentCount, LPWSTR* arguments);
struct SERVICE_TABLE_ENTRYW {
  LPWSTR lpServiceName;
  LPSERVICE_MAIN_FUNCTIONW lpServiceProc;
};
using LPHANDLER_FUNCTION = void (*)(DWORD control);
struct ServiceStatusHandleData;
using SERVICE_STATUS_HANDLE = ServiceStatusHandleData*;

// table: entries ended by one with null members; this process runs the first one.
BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* table);
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR serviceName, LPHANDLER_FUNCTION handler);
// Replaces the status file atomically.
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, SERVICE_STATUS* status);
