// The manager's configuration calls: create, delete, change and the access list.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/services/ServiceBoot.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/ServiceRecord.h"
#include "platform/services/ServiceSecurity.h"

namespace {

// A record without the value counts as unmarked, as does one where it is zero.
bool marked(const RegistryKey& key) {
  LONG flag = 0;
  return key.QueryValue(L"DeleteFlag", &flag) && flag != 0;
}

// The record exists; else false with the last error set.
bool existingRecord(const RegistryKey& key) {
  if (key.Exists()) return true;
  SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
  return false;
}

// The record exists and is not marked for deletion; else false with the last error set.
bool unmarkedRecord(const RegistryKey& key) {
  if (!existingRecord(key)) return false;
  if (marked(key)) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return false;
  }
  return true;
}

// "a\0b\0\0" as "a\nb".
std::wstring dependencyLines(LPCWSTR list) {
  std::wstring lines;
  // Each step passes a name and its terminator, and the empty name that closes the list ends the
  // loop, so the list must end in two terminators. A null or empty list gives empty text.
  for (const wchar_t* name = list; name != nullptr && *name != L'\0'; name += std::wcslen(name) + 1) {
    if (!lines.empty()) lines += L'\n';
    lines += name;
  }
  return lines;
}

// Null means "leave this value alone" and counts as success, so calls can be chained with &&. An
// empty string is not null and is written.
bool setText(RegistryKey& key, const wchar_t* name, LPCWSTR value) {
  return value == nullptr || key.SetValue(name, std::wstring(value));
}

// SERVICE_NO_CHANGE plays the part that null plays in setText.
bool setNumber(RegistryKey& key, const wchar_t* name, DWORD value) {
  return value == SERVICE_NO_CHANGE || key.SetValue(name, static_cast<LONG>(value));
}

// One line of the "Security" value, "trustee=mask", in the form used between the registry text and
// an ACL.
struct Entry {
  std::wstring trustee;
  DWORD mask;
};

// Reads the text that SetServiceObjectSecurity writes. A record without a "Security" value gives
// an empty list, not an error.
std::vector<Entry> readEntries(const RegistryKey& key) {
  std::wstring text;
  key.QueryValue(L"Security", text);
  std::vector<Entry> entries;
  std::wistringstream lines(text);
  std::wstring line;
  while (std::getline(lines, line)) {
    // The last "=" divides the line, so a trustee may contain one: "a=b=0x00000001" gives the
    // trustee "a=b" and the mask 1. Lines without "=" or without a trustee are skipped.
    const auto equals = line.rfind(L'=');
    if (equals == std::wstring::npos || equals == 0) continue;
    entries.push_back({line.substr(0, equals), static_cast<DWORD>(std::wcstoul(line.c_str() + equals + 1, nullptr, 16))});
  }
  return entries;
}

// Compares without regard to case, one character at a time, so names of different length never
// match.
bool sameTrustee(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

// The header and the entries share one calloc block, so a single free releases it; callers outside
// this file use LocalFree. Null means that memory ran out.
PACL makeAcl(const std::vector<Entry>& entries) {
  const std::size_t bytes = sizeof(ACL) + entries.size() * sizeof(ACCESS_ENTRY);
  auto* acl = static_cast<PACL>(std::calloc(1, bytes));
  if (acl == nullptr) return nullptr;
  acl->entryCount = static_cast<DWORD>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    acl->entries[i].mask = entries[i].mask;
    // At most 63 characters are copied, and calloc has zeroed the block, so the character after
    // them ends the string.
    std::wcsncpy(acl->entries[i].trustee, entries[i].trustee.c_str(), 63);
  }
  return acl;
}

std::vector<Entry> aclEntries(const ACL* acl) {
  std::vector<Entry> entries;
  for (DWORD i = 0; acl != nullptr && i < acl->entryCount; ++i) {
    // The length is bounded by 64, so a trustee that fills its array without a terminator is not
    // read past its end.
    entries.push_back({std::wstring(acl->entries[i].trustee, wcsnlen(acl->entries[i].trustee, 64)), acl->entries[i].mask});
  }
  return entries;
}

// Must give the same size as makeAcl allocates, because QueryServiceObjectSecurity copies that
// many bytes out of its block.
std::size_t aclBytes(std::size_t count) { return sizeof(ACL) + count * sizeof(ACCESS_ENTRY); }

}  // namespace

// Handle, right, name, parameters and an existing record are checked in that order, and nothing is
// written until all have passed. The returned handle carries the requested access and the
// service's name, not an open key, so later calls look the record up again by name.
SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR loadOrderGroup, DWORD* tagId, LPCWSTR dependencies, LPCWSTR serviceStartName,
                         LPCWSTR /*password*/) {
  if (manager == nullptr || !manager->manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((manager->access & SC_MANAGER_CREATE_SERVICE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::wstring name = serviceName != nullptr ? serviceName : L"";
  // The name selects the record's registry key, so path separators and line feeds are refused. A
  // name of 256 characters passes, one of 257 does not.
  if (name.empty() || name.size() > 256 || name.find_first_of(L"\\/\n") != std::wstring::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // The start types are checked only against SERVICE_DISABLED as the highest value. A tagId is
  // refused because no tag is ever handed out through it.
  if (serviceType != SERVICE_WIN32_OWN_PROCESS || startType > SERVICE_DISABLED || binaryPathName == nullptr ||
      *binaryPathName == L'\0' || tagId != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RegistryKey key = serviceRecordKey(name);
  if (key.Exists()) {
    // A record marked for deletion still occupies its name, and gets its own error so that a
    // caller can tell it from a live service.
    SetLastError(marked(key) ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
    return nullptr;
  }
  {
    // The record's values go into one batch that is committed only if every write succeeded. The
    // block ends the batch before updateBootUnit reads the records back.
    RegistryWriteBatch batch(RegistryRoot::LocalMachine);
    // The chain stops at the first failed write. A missing display name falls back to the service
    // name and a missing account to LocalSystem; a null group leaves no value, while
    // DependOnService is written even when the list is empty.
    const bool stored = key.Create() && setNumber(key, L"Type", serviceType) && setNumber(key, L"Start", startType) &&
                        setNumber(key, L"ErrorControl", errorControl) && setText(key, L"ImagePath", binaryPathName) &&
                        setText(key, L"DisplayName", displayName != nullptr ? displayName : serviceName) &&
                        setText(key, L"ObjectName", serviceStartName != nullptr ? serviceStartName : L"LocalSystem") &&
                        setText(key, L"Group", loadOrderGroup) &&
                        key.SetValue(L"DependOnService", dependencyLines(dependencies));
    if (!stored || !batch.Commit()) return nullptr;
  }
  // The service counts as created whether or not the boot unit could be updated; the SetLastError
  // that follows replaces any error left by the attempt.
  if (startType == SERVICE_AUTO_START) updateBootUnit();
  SetLastError(ERROR_SUCCESS);
  return new ServiceHandleData{false, desiredAccess, name};
}

BOOL DeleteService(SC_HANDLE service) {
  if (!serviceHandleAllows(service, DELETE)) return FALSE;
  RegistryKey key = serviceRecordKey(service->name);
  if (!unmarkedRecord(key)) return FALSE;
  // The mark is written before removal is tried, since removal depends on it. QueryServiceStatus
  // tries the same removal when it finds the service inactive, so a record that outlives this call
  // can go later.
  if (!key.SetValue(L"DeleteFlag", 1)) return FALSE;
  removeServiceIfMarked(service->name);
  // Has to follow the mark: automaticServices skips marked records, so the last automatic service
  // stops counting even while its key remains.
  updateBootUnit();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Null pointers and SERVICE_NO_CHANGE keep the stored values. The service type is checked but not
// written, since only one type is accepted.
BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, DWORD* tagId, LPCWSTR dependencies,
                          LPCWSTR serviceStartName, LPCWSTR /*password*/, LPCWSTR displayName) {
  if (!serviceHandleAllows(service, SERVICE_CHANGE_CONFIG)) return FALSE;
  if ((serviceType != SERVICE_NO_CHANGE && serviceType != SERVICE_WIN32_OWN_PROCESS) ||
      (startType != SERVICE_NO_CHANGE && startType > SERVICE_DISABLED) || tagId != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegistryKey key = serviceRecordKey(service->name);
  if (!unmarkedRecord(key)) return FALSE;
  {
    RegistryWriteBatch batch(RegistryRoot::LocalMachine);
    // Null dependencies keep the stored list, while an empty list clears it. dependencyLines gives
    // empty text for both, so the null test has to be made here.
    const bool stored = setNumber(key, L"Start", startType) && setNumber(key, L"ErrorControl", errorControl) &&
                        setText(key, L"ImagePath", binaryPathName) && setText(key, L"Group", loadOrderGroup) &&
                        (dependencies == nullptr || key.SetValue(L"DependOnService", dependencyLines(dependencies))) &&
                        setText(key, L"ObjectName", serviceStartName) && setText(key, L"DisplayName", displayName);
    if (!stored || !batch.Commit()) return FALSE;
  }
  // Any new start type can move the service into or out of the automatic ones, so the unit is
  // checked for each, not just for SERVICE_AUTO_START as in CreateServiceW.
  if (startType != SERVICE_NO_CHANGE) updateBootUnit();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info) {
  if (!serviceHandleAllows(service, SERVICE_CHANGE_CONFIG)) return FALSE;
  if (infoLevel != SERVICE_CONFIG_DESCRIPTION || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegistryKey key = serviceRecordKey(service->name);
  // Only existence is required, so the description of a service marked for deletion can still be
  // changed.
  if (!existingRecord(key)) return FALSE;
  const LPWSTR description = static_cast<SERVICE_DESCRIPTIONW*>(info)->lpDescription;
  if (description == nullptr) return TRUE;
  // Null leaves the description as it is, and an empty string removes it. Removing one that was
  // not there counts as success.
  if (*description == L'\0') return key.DeleteValue(L"Description") || GetLastError() == ERROR_FILE_NOT_FOUND;
  return key.SetValue(L"Description", std::wstring(description));
}

BOOL EnumDependentServicesW(SC_HANDLE service, DWORD /*serviceState*/, ENUM_SERVICE_STATUSW* /*services*/,
                            DWORD /*bufferSize*/, DWORD* bytesNeeded, DWORD* servicesReturned) {
  if (!serviceHandleAllows(service, SERVICE_ENUMERATE_DEPENDENTS)) return FALSE;
  if (bytesNeeded != nullptr) *bytesNeeded = 0;
  if (servicesReturned != nullptr) *servicesReturned = 0;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL QueryServiceObjectSecurity(SC_HANDLE service, DWORD information, PSECURITY_DESCRIPTOR descriptor,
                                DWORD bufferSize, DWORD* bytesNeeded) {
  if (!serviceHandleAllows(service, READ_CONTROL)) return FALSE;
  if (information != DACL_SECURITY_INFORMATION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegistryKey key = serviceRecordKey(service->name);
  if (!existingRecord(key)) return FALSE;
  const std::vector<Entry> entries = readEntries(key);
  const std::size_t bytes = sizeof(SECURITY_DESCRIPTOR) + aclBytes(entries.size());
  // The size is reported before the buffer is checked, so a caller can pass a null descriptor,
  // read the size, allocate and call again.
  if (bytesNeeded != nullptr) *bytesNeeded = static_cast<DWORD>(bytes);
  if (descriptor == nullptr || bufferSize < bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  PACL acl = makeAcl(entries);
  if (acl == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  auto* header = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  std::memset(header, 0, sizeof(SECURITY_DESCRIPTOR));
  header->Revision = SECURITY_DESCRIPTOR_REVISION;
  header->Control = SE_SELF_RELATIVE | SE_DACL_PRESENT;
  // In the self-relative form this field holds an offset from the descriptor's start, not an
  // address, so the buffer can be copied elsewhere whole. If the header took 40 bytes, a
  // descriptor at address 1000 would have its list at 1040, the sum that GetSecurityDescriptorDacl
  // forms.
  header->Dacl = reinterpret_cast<PACL>(sizeof(SECURITY_DESCRIPTOR));
  // The list goes straight after the header, where the offset points. The buffer check above has
  // made room for both.
  std::memcpy(static_cast<BYTE*>(descriptor) + sizeof(SECURITY_DESCRIPTOR), acl, aclBytes(entries.size()));
  std::free(acl);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Replaces the stored list as a whole; nothing is merged with the old entries. A descriptor whose
// DACL is absent or null stores empty text, which reads back as no entries.
BOOL SetServiceObjectSecurity(SC_HANDLE service, DWORD information, PSECURITY_DESCRIPTOR descriptor) {
  if (!serviceHandleAllows(service, WRITE_DAC)) return FALSE;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  if (information != DACL_SECURITY_INFORMATION || !GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegistryKey key = serviceRecordKey(service->name);
  if (!existingRecord(key)) return FALSE;
  std::wstring text;
  for (const Entry& entry : aclEntries(present ? acl : nullptr)) {
    wchar_t mask[16];
    // The text takes ten characters and a terminator, well within the 16: a mask of 0x20000
    // becomes "0x00020000". readEntries parses it as base 16, which accepts the prefix.
    std::swprintf(mask, 16, L"0x%08x", entry.mask);
    text += entry.trustee + L"=" + mask + L"\n";
  }
  return key.SetValue(L"Security", text);
}

// Accepts both descriptor forms and returns a pointer into the caller's memory, not a copy: the
// list must not be freed on its own when the descriptor is self-relative.
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL* present, PACL* dacl, BOOL* defaulted) {
  auto* header = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (header == nullptr || present == nullptr || dacl == nullptr || header->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *present = (header->Control & SE_DACL_PRESENT) != 0 ? TRUE : FALSE;
  if (header->Control & SE_SELF_RELATIVE) {
    *dacl = *present ? reinterpret_cast<PACL>(static_cast<BYTE*>(descriptor) + reinterpret_cast<std::uintptr_t>(header->Dacl))
                     : nullptr;
  } else {
    *dacl = header->Dacl;
  }
  // The flag is not kept in the descriptor, as SetSecurityDescriptorDacl ignores its own argument
  // for it, so the answer is always FALSE.
  if (defaulted != nullptr) *defaulted = FALSE;
  return TRUE;
}

// Must come before SetSecurityDescriptorDacl, which reads Control. Clearing the header gives the
// absolute form, without a DACL.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (descriptor == nullptr || revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(descriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL /*defaulted*/) {
  auto* header = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  // A self-relative descriptor is refused because its Dacl field is an offset, and a pointer
  // stored there would be misread.
  if (header == nullptr || (header->Control & SE_SELF_RELATIVE) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  header->Control = present ? (header->Control | SE_DACL_PRESENT) : (header->Control & ~SE_DACL_PRESENT);
  // Only the pointer is stored, so the ACL must live as long as the descriptor is used.
  header->Dacl = present ? dacl : nullptr;
  return TRUE;
}

void BuildExplicitAccessWithNameW(EXPLICIT_ACCESS_W* access, LPWSTR trusteeName, DWORD permissions,
                                  ACCESS_MODE mode, DWORD inheritance) {
  *access = EXPLICIT_ACCESS_W{permissions, mode, inheritance, TRUSTEE_W{nullptr, 0, TRUSTEE_IS_NAME, 0, trusteeName}};
}

// Builds a new list from the old one and leaves the old one untouched; the caller frees the result
// with LocalFree. Errors are returned as the result, not set as the last error.
DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, PACL oldAcl, PACL* newAcl) {
  if (newAcl == nullptr || (count > 0 && entries == nullptr)) return ERROR_INVALID_PARAMETER;
  std::vector<Entry> list = aclEntries(oldAcl);
  for (ULONG i = 0; i < count; ++i) {
    const EXPLICIT_ACCESS_W& access = entries[i];
    // The limit of 63 matches what makeAcl copies, so no name is cut short. A line feed is refused
    // because it would split the entry's line in the "Security" value.
    if (access.Trustee.TrusteeForm != TRUSTEE_IS_NAME || access.Trustee.ptstrName == nullptr ||
        std::wcslen(access.Trustee.ptstrName) > 63 || std::wcschr(access.Trustee.ptstrName, L'\n') != nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    const std::wstring trustee = access.Trustee.ptstrName;
    DWORD mask = access.grfAccessPermissions;
    // Removes every entry of this trustee, then adds at most one back at the end. With an old mask
    // of 0x1 and permissions of 0x4, GRANT_ACCESS gives 0x5 and SET_ACCESS gives 0x4; any other
    // mode just removes the trustee.
    for (auto it = list.begin(); it != list.end();) {
      if (!sameTrustee(it->trustee, trustee)) {
        ++it;
        continue;
      }
      if (access.grfAccessMode == GRANT_ACCESS) mask |= it->mask;
      it = list.erase(it);
    }
    if (access.grfAccessMode == SET_ACCESS || access.grfAccessMode == GRANT_ACCESS) list.push_back({trustee, mask});
  }
  *newAcl = makeAcl(list);
  return *newAcl != nullptr ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// Uses free because makeAcl allocates with calloc. Null is accepted, and the null result means
// success.
void* LocalFree(void* memory) {
  std::free(memory);
  return nullptr;
}
