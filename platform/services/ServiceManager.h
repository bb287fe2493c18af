#pragma once
// The service manager's connection and configuration queries. Services are records under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name>: "Type", "Start",
// "ErrorControl" (numbers), "ImagePath", "DisplayName", "ObjectName", "Group",
// "DependOnService" (names separated by line feeds) and "Description" (strings).
//
// Access is checked when a handle is opened: connecting and querying are open to every
// account; any other right needs root or the owner of the system root (ERROR_ACCESS_DENIED).
// The record also holds "Security" (the access list, one "TRUSTEE=0xMASK" line per entry;
// kept and reported, not enforced) and "DeleteFlag" (1 while a running service waits to be
// removed: creates and starts then fail with ERROR_SERVICE_MARKED_FOR_DELETE).
//
// Status and control (ServiceRecord.h): StartServiceW binds the control socket, starts
// "ImagePath" detached with a fixed environment and returns once the program's dispatcher
// (ServiceDispatcher.h) has reported; ControlService passes a control over the socket.
#include "platform/base/Types.h"
#include "platform/services/ServiceStatus.h"

struct ServiceHandleData;
using SC_HANDLE = ServiceHandleData*;

// Service manager rights.
constexpr DWORD SC_MANAGER_CONNECT = 0x0001u;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002u;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004u;
constexpr DWORD SC_MANAGER_LOCK = 0x0008u;
constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010u;
constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020u;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003Fu;
// Service rights.
constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001u;
constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002u;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004u;
constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008u;
constexpr DWORD SERVICE_START = 0x0010u;
constexpr DWORD SERVICE_STOP = 0x0020u;
constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040u;
constexpr DWORD SERVICE_INTERROGATE = 0x0080u;
constexpr DWORD SERVICE_USER_DEFINED_CONTROL = 0x0100u;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FFu;
constexpr DWORD DELETE = 0x10000u;
constexpr DWORD READ_CONTROL = 0x20000u;
constexpr DWORD WRITE_DAC = 0x40000u;
constexpr DWORD SERVICE_CONFIG_DESCRIPTION = 1;

struct QUERY_SERVICE_CONFIGW {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPWSTR lpBinaryPathName;
  LPWSTR lpLoadOrderGroup;
  DWORD dwTagId;
  LPWSTR lpDependencies;  // names, each ended by a NUL, the list by a second NUL
  LPWSTR lpServiceStartName;
  LPWSTR lpDisplayName;
};

struct SERVICE_DESCRIPTIONW {
  LPWSTR lpDescription;  // null when the service has none
};

// machine must be null or empty (the local machine), database null or "ServicesActive".
SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD desiredAccess);
// ERROR_SERVICE_DOES_NOT_EXIST (1060) when the service has no record.
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess);
BOOL CloseServiceHandle(SC_HANDLE handle);
// Fills the record and its strings into the caller's buffer of bufferSize bytes; when it is too
// small, fails with ERROR_INSUFFICIENT_BUFFER (122) and *bytesNeeded holds the size needed.
BOOL QueryServiceConfigW(SC_HANDLE service, QUERY_SERVICE_CONFIGW* config, DWORD bufferSize, DWORD* bytesNeeded);
// Only SERVICE_CONFIG_DESCRIPTION (other levels: ERROR_INVALID_PARAMETER).
BOOL QueryServiceConfig2W(SC_HANDLE service, DWORD infoLevel, BYTE* buffer, DWORD bufferSize, DWORD* bytesNeeded);

// Creates the record (ERROR_SERVICE_EXISTS, ERROR_SERVICE_MARKED_FOR_DELETE); only
// SERVICE_WIN32_OWN_PROCESS services; the password is not kept. Creating, deleting and
// changing the start type keep the boot unit in line (ServiceBoot.h).
SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR loadOrderGroup, DWORD* tagId, LPCWSTR dependencies, LPCWSTR serviceStartName,
                         LPCWSTR password);
// A stopped service is removed at once; a running one is marked and removed when it stops.
BOOL DeleteService(SC_HANDLE service);
// SERVICE_NO_CHANGE and null strings keep the stored settings.
BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, DWORD* tagId, LPCWSTR dependencies,
                          LPCWSTR serviceStartName, LPCWSTR password, LPCWSTR displayName);
// Only SERVICE_CONFIG_DESCRIPTION; a null description keeps it, an empty one removes it.
BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info);

BOOL StartServiceW(SC_HANDLE service, DWORD argumentCount, LPCWSTR* arguments);
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
BOOL QueryServiceStatusEx(SC_HANDLE service, int infoLevel, BYTE* buffer, DWORD bufferSize, DWORD* bytesNeeded);

struct ENUM_SERVICE_STATUSW {
  LPWSTR lpServiceName;
  LPWSTR lpDisplayName;
  SERVICE_STATUS ServiceStatus;
};
constexpr DWORD SERVICE_ACTIVE = 1;
constexpr DWORD SERVICE_INACTIVE = 2;
constexpr DWORD SERVICE_STATE_ALL = 3;
// No service here depends on another: always none.
BOOL EnumDependentServicesW(SC_HANDLE service, DWORD serviceState, ENUM_SERVICE_STATUSW* services,
                            DWORD bufferSize, DWORD* bytesNeeded, DWORD* servicesReturned);

// Test seams: how long StartServiceW waits for the dispatcher (default 30 s).
void setServiceStartTimeoutForTests(int milliseconds);
// Test seam: how long ControlService waits for the service's answer (default 30 s).
void setServiceControlTimeoutForTests(int milliseconds);
// Test seam: while set, the process counts as an ordinary account (no privileged rights).
void setServiceManagerUnprivilegedForTests(bool unprivileged);
