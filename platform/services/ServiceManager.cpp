/*
 * Opens handles to the service manager and to services, and answers configuration queries from the
 * registry. A caller opens a manager handle, uses it to open a service by name and passes that
 * handle to the queries, which test the rights recorded at opening instead of the account. The
 * record is opened afresh for a query, so one made after the record is gone fails. Strings are
 * gathered in a StringArea and copied once the caller's buffer is known to fit.
 */
#include "platform/services/ServiceManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/drives/Environment.h"
#include "platform/registry/Registry.h"
#include "platform/services/ServiceRecord.h"

namespace {

std::atomic<bool> unprivilegedForTests{false};


// A missing number reads as 0, so callers cannot tell it from a stored 0.
DWORD number(const RegistryKey& key, const wchar_t* name) {
  LONG value = 0;
  return key.QueryValue(name, &value) ? static_cast<DWORD>(value) : 0;
}

std::wstring text(const RegistryKey& key, const wchar_t* name) {
  std::wstring value;
  key.QueryValue(name, value);
  return value;
}

// Lays strings out after a fixed record: each string NUL-terminated, offsets kept until the
// buffer is known to be large enough.
class StringArea {
 public:
  explicit StringArea(std::size_t recordSize) : recordSize_(recordSize) {}
  // Returns the offset in wchar_t units: with L"ab" added first at 0, the next string starts at 3.
  // Offsets stay right when the vector moves its memory, where pointers would not.
  std::size_t add(const std::wstring& value) {
    const std::size_t at = units_.size();
    units_.insert(units_.end(), value.begin(), value.end());
    units_.push_back(L'\0');
    return at;
  }
  DWORD bytes() const { return static_cast<DWORD>(recordSize_ + units_.size() * sizeof(wchar_t)); }
  // Copies the strings behind the record; returns the address of each offset.
  wchar_t* place(BYTE* buffer) {
    auto* strings = reinterpret_cast<wchar_t*>(buffer + recordSize_);
    if (!units_.empty()) std::memcpy(strings, units_.data(), units_.size() * sizeof(wchar_t));
    return strings;
  }

 private:
  std::size_t recordSize_;
  std::vector<wchar_t> units_;
};

bool openRecord(RegistryKey& key) {
  if (key.Open()) return true;
  SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
  return false;
}

// "a\nb" as the list "a\0b\0\0" (the area adds the last NUL).
std::wstring dependencyList(const std::wstring& lines) {
  std::wstring list;
  std::wstring name;
  // The extra line feed ends the last name. Empty lines are dropped, because an empty name would
  // add a second NUL and end the list early: "a\n\nb" gives the same list as "a\nb".
  for (const wchar_t unit : lines + L"\n") {
    if (unit != L'\n') {
      name += unit;
    } else if (!name.empty()) {
      list += name;
      list += L'\0';
      name.clear();
    }
  }
  return list;
}

}  // namespace

// One shared bit is enough to pass, so a caller that needs two rights must ask twice. A manager
// handle is turned away first, since its bits mean other rights: 0x0001 is SC_MANAGER_CONNECT
// there and SERVICE_QUERY_CONFIG here.
bool serviceHandleAllows(SC_HANDLE service, DWORD right) {
  if (service == nullptr || service->manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if ((service->access & right) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

bool serviceManagerPrivileged() {
  if (unprivilegedForTests.load()) return false;
  if (::geteuid() == 0) return true;
  struct stat info {};
  // If the system root cannot be examined, the account counts as unprivileged.
  return ::stat(hostSystemRoot().c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD desiredAccess) {
  if ((machine != nullptr && *machine != L'\0') ||
      (database != nullptr && std::wstring(database) != L"ServicesActive")) {
    SetLastError(machine != nullptr && *machine != L'\0' ? ERROR_INVALID_NAME : ERROR_DATABASE_DOES_NOT_EXIST);
    return nullptr;
  }
  const DWORD openToAll = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
  // Bits outside the open mask need privilege: CONNECT with ENUMERATE_SERVICE (0x5) leaves 0 and
  // passes, CREATE_SERVICE (0x2) leaves 0x2 and is checked. A request is refused as a whole, not
  // reduced.
  if ((desiredAccess & ~openToAll) != 0 && !serviceManagerPrivileged()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return new ServiceHandleData{true, desiredAccess, L""};
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess) {
  if (manager == nullptr || !manager->manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::wstring name = serviceName != nullptr ? serviceName : L"";
  // The name becomes part of a registry path and of file names, where a separator would lead to
  // another key or folder.
  if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const DWORD openToAll = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                          SERVICE_INTERROGATE;
  if ((desiredAccess & ~openToAll) != 0 && !serviceManagerPrivileged()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto* service = new ServiceHandleData{false, desiredAccess, name};
  // Opening proves that the record exists; the handle keeps the name, not the key.
  RegistryKey key = serviceRecordKey(name);
  if (!openRecord(key)) {
    delete service;
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return service;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete handle;
  return TRUE;
}

BOOL QueryServiceConfigW(SC_HANDLE service, QUERY_SERVICE_CONFIGW* config, DWORD bufferSize, DWORD* bytesNeeded) {
  if (!serviceHandleAllows(service, SERVICE_QUERY_CONFIG)) return FALSE;
  RegistryKey key = serviceRecordKey(service->name);
  if (!openRecord(key)) return FALSE;
  StringArea area(sizeof(QUERY_SERVICE_CONFIGW));
  const std::size_t binary = area.add(text(key, L"ImagePath"));
  const std::size_t group = area.add(text(key, L"Group"));
  const std::size_t dependencies = area.add(dependencyList(text(key, L"DependOnService")));
  const std::size_t account = area.add(text(key, L"ObjectName"));
  const std::size_t display = area.add(text(key, L"DisplayName"));
  // The size is reported before the buffer is judged, so a first call with a null config and size
  // 0 learns what to allocate. Nothing is written to the buffer unless it fits.
  if (bytesNeeded != nullptr) *bytesNeeded = area.bytes();
  if (config == nullptr || bufferSize < area.bytes()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  wchar_t* strings = area.place(reinterpret_cast<BYTE*>(config));
  config->dwServiceType = number(key, L"Type");
  config->dwStartType = number(key, L"Start");
  config->dwErrorControl = number(key, L"ErrorControl");
  config->dwTagId = 0;
  // The strings lie in the caller's own buffer, so these pointers last as long as it does and are
  // not freed singly.
  config->lpBinaryPathName = strings + binary;
  config->lpLoadOrderGroup = strings + group;
  config->lpDependencies = strings + dependencies;
  config->lpServiceStartName = strings + account;
  config->lpDisplayName = strings + display;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL QueryServiceConfig2W(SC_HANDLE service, DWORD infoLevel, BYTE* buffer, DWORD bufferSize, DWORD* bytesNeeded) {
  if (!serviceHandleAllows(service, SERVICE_QUERY_CONFIG)) return FALSE;
  if (infoLevel != SERVICE_CONFIG_DESCRIPTION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegistryKey key = serviceRecordKey(service->name);
  if (!openRecord(key)) return FALSE;
  StringArea area(sizeof(SERVICE_DESCRIPTIONW));
  std::wstring description;
  // has separates a missing description (null pointer) from an empty stored one (pointer to an
  // empty string). Without one the answer is the bare record.
  const bool has = key.QueryValue(L"Description", description);
  const std::size_t at = has ? area.add(description) : 0;
  if (bytesNeeded != nullptr) *bytesNeeded = area.bytes();
  if (buffer == nullptr || bufferSize < area.bytes()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  wchar_t* strings = area.place(buffer);
  reinterpret_cast<SERVICE_DESCRIPTIONW*>(buffer)->lpDescription = has ? strings + at : nullptr;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Handles opened earlier keep their rights; the flag counts at the next privilege check.
void setServiceManagerUnprivilegedForTests(bool unprivileged) { unprivilegedForTests.store(unprivileged); }
