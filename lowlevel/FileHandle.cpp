#include "lowlevel/FileHandle.h"

#include "lowlevel/HandleClose.h"
#include "platform/base/LastError.h"

namespace pfz {
namespace low {

filehandle::~filehandle() { closeQuietly(handle_, INVALID_HANDLE_VALUE); }

void filehandle::open(LPCWSTR name, DWORD creationDisposition, DWORD shareMode, DWORD flagsAndAttributes,
                      SECURITY_ATTRIBUTES* attributes) {
  close();
  HANDLE opened = CreateFileW(name, access(), shareMode, attributes, creationDisposition, flagsAndAttributes, nullptr);
  if (opened == INVALID_HANDLE_VALUE) throw runtime_error(1);
  handle_ = opened;
}

void filehandle::close() { closeOrThrow(handle_, INVALID_HANDLE_VALUE, 2); }

ULONGLONG filehandle::size() {
  // Cleared first: a low part of all ones is a failure only when the call set an error.
  SetLastError(ERROR_SUCCESS);
  DWORD high = 0;
  DWORD low = GetFileSize(handle_, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) throw runtime_error(3);
  return (static_cast<ULONGLONG>(high) << 32) | low;
}

DWORD filehandle::lastError() const { return GetLastError(); }

}  // namespace low
}  // namespace pfz
