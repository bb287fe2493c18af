#pragma once
// Access lists of services: the descriptor calls a caller uses to read a service's list, merge
// entries into it and set it again. An access list (ACL) here is a count of entries, each a
// trustee's name and its access mask; descriptors hold one list.
#include "platform/base/Types.h"
#include "platform/services/ServiceManager.h"

constexpr DWORD DACL_SECURITY_INFORMATION = 0x4u;
constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = 40;
constexpr DWORD NO_INHERITANCE = 0;

struct ACCESS_ENTRY {
  DWORD mask;
  WCHAR trustee[64];
};
struct ACL {
  DWORD entryCount;
  ACCESS_ENTRY entries[1];  // entryCount of them
};
using PACL = ACL*;

// Absolute form (the caller's) and self-relative form (what QueryServiceObjectSecurity fills):
// the control flag SE_SELF_RELATIVE tells them apart.
constexpr WORD SE_DACL_PRESENT = 0x0004u;
constexpr WORD SE_SELF_RELATIVE = 0x8000u;
struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  WORD Control;
  PACL Dacl;  // in the self-relative form: the list follows at this offset
  BYTE reserved[SECURITY_DESCRIPTOR_MIN_LENGTH - 4 - sizeof(PACL)];
};
using PSECURITY_DESCRIPTOR = void*;

enum ACCESS_MODE { NOT_USED_ACCESS = 0, GRANT_ACCESS = 1, SET_ACCESS = 2, DENY_ACCESS = 3, REVOKE_ACCESS = 4 };
enum TRUSTEE_FORM { TRUSTEE_IS_SID = 0, TRUSTEE_IS_NAME = 1 };
struct TRUSTEE_W {
  void* pMultipleTrustee;
  int MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  int TrusteeType;
  LPWSTR ptstrName;
};
struct EXPLICIT_ACCESS_W {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_W Trustee;
};

// Reads the service's list (READ_CONTROL) into a self-relative descriptor.
BOOL QueryServiceObjectSecurity(SC_HANDLE service, DWORD information, PSECURITY_DESCRIPTOR descriptor,
                                DWORD bufferSize, DWORD* bytesNeeded);
// Stores the descriptor's list as the service's list (WRITE_DAC).
BOOL SetServiceObjectSecurity(SC_HANDLE service, DWORD information, PSECURITY_DESCRIPTOR descriptor);
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL* present, PACL* dacl, BOOL* defaulted);
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);
void BuildExplicitAccessWithNameW(EXPLICIT_ACCESS_W* access, LPWSTR trusteeName, DWORD permissions,
                                  ACCESS_MODE mode, DWORD inheritance);
// Merges the entries into a copy of oldAcl: SET_ACCESS replaces the trustee's entry,
// GRANT_ACCESS adds rights to it, REVOKE_ACCESS removes it. Returns a Win32 error code; the
// new list is freed with LocalFree.
DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, PACL oldAcl, PACL* newAcl);
void* LocalFree(void* memory);
