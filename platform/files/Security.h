#pragma once
// Security attributes as explicit host file modes. A record whose hostMode is set gives a file
// created with it exactly that mode (set with fchmod, so the umask cannot narrow it); a folder
// created with it gets the mode with an execute bit added wherever a read bit is set.
#include "platform/base/Types.h"

constexpr DWORD noHostMode = 0xFFFFFFFFu;

// Every local account may read and write ("world" access).
constexpr DWORD worldHostMode = 0666;
// Only the owner (the administrators and the local system are the owner or root here).
constexpr DWORD ownerHostMode = 0600;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
  DWORD hostMode = noHostMode;  // a mode from 0 to 07777, or noHostMode: the umask applies
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
