#pragma once
// File wrappers: filehandle opens, sizes and closes a file; filewrite<T> adds writing.
#include "lowlevel/ErrorText.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/Types.h"
#include "platform/files/Files.h"
#include "platform/files/Security.h"

namespace pfz {
namespace low {

// Closed while it holds INVALID_HANDLE_VALUE.
class filehandle {
 public:
  filehandle() = default;
  filehandle(const filehandle&) = delete;
  filehandle& operator=(const filehandle&) = delete;
  // Closes; a failure is not reported.
  virtual ~filehandle();

  // The access open asks for (none in this class).
  virtual DWORD access() const { return 0; }
  // Closes what it holds, then opens name with access(). Throws 1 on failure.
  virtual void open(LPCWSTR name, DWORD creationDisposition, DWORD shareMode, DWORD flagsAndAttributes,
                    SECURITY_ATTRIBUTES* attributes = nullptr);
  // Nothing when closed; throws 2 on failure and keeps the handle.
  virtual void close();
  // The 64-bit size. Throws 3 on failure.
  virtual ULONGLONG size();
  virtual DWORD lastError() const;

  HANDLE handle() const { return handle_; }
  bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 protected:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

template <class T>
class filewrite : public T {
 public:
  DWORD access() const override { return GENERIC_WRITE; }
  // Not offered by a writer: throws -999.
  virtual DWORD read(LPVOID, DWORD) { throw runtime_error(errUnsupported); }
  // Writes all bytes; returns non-zero. Throws -998 when closed, 21 on failure.
  virtual BOOL write(LPCVOID buffer, DWORD bytes) {
    if (!this->isOpen()) throw runtime_error(errClosedObject);
    DWORD written = 0;
    if (!WriteFile(this->handle_, buffer, bytes, &written, nullptr)) throw runtime_error(21);
    return TRUE;
  }
  // Not offered: throw -999.
  virtual void setValidDataLength(LONGLONG) { throw runtime_error(errUnsupported); }
  virtual void setEndOfFile() { throw runtime_error(errUnsupported); }
  // Throws -998 when closed, 23 on failure.
  virtual void flush() {
    if (!this->isOpen()) throw runtime_error(errClosedObject);
    if (!FlushFileBuffers(this->handle_)) throw runtime_error(23);
  }
};

}  // namespace low
}  // namespace pfz
