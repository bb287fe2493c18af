#pragma once
// The service manager's database on this host: each service's record in the machine hive
// (ServiceManager.h), its status file "<system root>/services/<name>.status" (name=value
// lines, replaced by rename, mode 0644, readable by every user) and its control socket
// "<system root>/services/control/<name>.sock" (mode 0600 in a folder of mode 0700).
#include <sys/types.h>

#include <string>

#include "platform/base/Types.h"
#include "platform/registry/Registry.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/ServiceStatus.h"

struct ServiceHandleData {
  bool manager = false;
  DWORD access = 0;
  std::wstring name;  // a service's name
};

// A service handle with the right; else false with ERROR_INVALID_HANDLE or ERROR_ACCESS_DENIED.
bool serviceHandleAllows(SC_HANDLE service, DWORD right);
// Root, or the owner of the system root, unless the unprivileged seam is set.
bool serviceManagerPrivileged();
RegistryKey serviceRecordKey(const std::wstring& name);

std::string servicesFolder();
std::string serviceStatusPath(const std::wstring& name);
std::string serviceControlFolder();
std::string serviceControlPath(const std::wstring& name);
std::string serviceLockPath(const std::wstring& name);
// Creates services/ (0755) and services/control (0700); false with errno set.
bool makeServiceFolders();
// Opens and takes the service's start lock (closing the descriptor releases it); -1 with errno
// set. Starts of a service and removals of its record hold it.
int takeServiceLock(const std::wstring& name);

struct StoredStatus {
  SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
  pid_t pid = 0;
  unsigned long long started = 0;  // the process's start time in clock ticks after boot
};

// The status file's name=value lines; unknown keys, malformed lines and values that are no
// decimal number are skipped.
StoredStatus parseStoredStatus(const std::string& content);
// The text writeStoredStatus stores.
std::string storedStatusText(const StoredStatus& stored);
// The status as stored; a missing or unreadable file reads as stopped.
StoredStatus readStoredStatus(const std::wstring& name);
bool writeStoredStatus(const std::wstring& name, const StoredStatus& stored);
// The status as callers see it: a service whose process is gone reads STOPPED, with the exit
// code ERROR_PROCESS_ABORTED when it never reported STOPPED.
StoredStatus effectiveStatus(const std::wstring& name);
bool serviceActive(const StoredStatus& stored);

// The start time of a live process (0 when it is gone or a zombie).
unsigned long long processStartTime(pid_t pid);
// Removes a stopped service marked for deletion (its record and status); true when removed.
bool removeServiceIfMarked(const std::wstring& name);
// Called by removeServiceIfMarked after its checks found the service removable, before it
// removes anything (null: none).
void setServiceRemovalCheckedHookForTests(void (*hook)());
