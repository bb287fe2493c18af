/*
 * Checks the arguments of a change read and passes it on to the watch that the folder handle got
 * when it was bound to a port. That watch holds the buffer and the OVERLAPPED until the read
 * completes, so both must outlive this call.
 */
#include "platform/changes/DirectoryChanges.h"

#include <cstdint>

#include "platform/base/LastError.h"
#include "platform/changes/DirectoryHandle.h"
#include "platform/changes/DirectoryWatch.h"

BOOL ReadDirectoryChangesW(HANDLE directory, LPVOID buffer, DWORD bufferLength, BOOL watchSubtree, DWORD notifyFilter,
                           DWORD* bytesReturned, OVERLAPPED* overlapped,
                           LPOVERLAPPED_COMPLETION_ROUTINE completionRoutine) {
  const std::shared_ptr<KernelObject> object = handleReference(directory);
  if (!object) return FALSE;
  if (bytesReturned) *bytesReturned = 0;  // an overlapped read reports its bytes at completion
  auto* handle = dynamic_cast<DirectoryHandle*>(object.get());
  if (!handle || !overlapped || completionRoutine) {
    // A folder handle is a FileObject too, so a missing OVERLAPPED or a completion routine gives
    // ERROR_NOT_SUPPORTED, and an object that is no file gives ERROR_INVALID_HANDLE.
    SetLastError(dynamic_cast<FileObject*>(object.get()) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!notifyFilter || (!buffer && bufferLength)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null buffer of length 0 passes, since address 0 is aligned.
  if (reinterpret_cast<std::uintptr_t>(buffer) % alignof(DWORD) != 0) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  const std::shared_ptr<DirectoryWatch> watch = handle->watch();
  if (!watch) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return watch->read(handle->fd(), static_cast<BYTE*>(buffer), bufferLength, watchSubtree != FALSE, notifyFilter,
                     overlapped)
             ? TRUE
             : FALSE;
}

const char* directoryChangesBackEnd(HANDLE directory) {
  auto* handle = handleObjectAs<DirectoryHandle>(directory);
  const std::shared_ptr<DirectoryWatch> watch = handle ? handle->watch() : nullptr;
  return watch ? watch->backEnd() : nullptr;
}
