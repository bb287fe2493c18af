#pragma once
// Handles: every object a handle names derives from KernelObject, so CloseHandle and
// WaitForSingleObject work on all of them.
#include <memory>

#include "platform/base/Types.h"

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  // Waits up to ms milliseconds (INFINITE: no limit) for the object to be signalled.
  // Returns WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_ABANDONED, or WAIT_FAILED with the last error
  // set. Objects that cannot be waited on keep this default: WAIT_FAILED, ERROR_INVALID_HANDLE.
  virtual DWORD wait(DWORD ms);
  // Called by CloseHandle once the handle is gone (waits may still hold the object): an object
  // with waiters or pending work ends them here.
  virtual void closed() {}
};

// Registers object (ownership passes to the handle table) and returns its handle.
HANDLE makeHandle(KernelObject* object);

// The object a live handle names; null for null, INVALID_HANDLE_VALUE and closed handles
// (the last error is then ERROR_INVALID_HANDLE). The object stays owned by the table.
KernelObject* handleObject(HANDLE handle);

// The object of a live handle, kept alive by the returned reference even when another
// thread closes the handle meanwhile (waits use this); null as handleObject.
std::shared_ptr<KernelObject> handleReference(HANDLE handle);

// Sets ERROR_INVALID_HANDLE (a live handle of another kind).
void handleObjectMismatch();

// Typed reference: the object of a live handle of type T, kept alive by the reference even when
// another thread closes the handle meanwhile; else null with ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> handleReferenceAs(HANDLE handle) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(handleReference(handle));
  if (!object) handleObjectMismatch();
  return object;
}

// Typed look-up: the object when the handle is live and of type T, else null with
// ERROR_INVALID_HANDLE.
template <class T>
T* handleObjectAs(HANDLE handle) {
  T* object = dynamic_cast<T*>(handleObject(handle));
  if (!object) handleObjectMismatch();
  return object;
}

// Frees the handle; the object is deleted once no wait holds it any more. FALSE with ERROR_INVALID_HANDLE for null,
// INVALID_HANDLE_VALUE and handles already closed.
BOOL CloseHandle(HANDLE handle);
