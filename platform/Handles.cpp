/*
 * Hands out object addresses as handles and keeps the objects alive in one process-wide table.
 * makeHandle enters an object, the two look-ups accept a handle just when its address is still in
 * the table, and CloseHandle takes the entry out. One mutex guards the table, and a refused handle
 * sets ERROR_INVALID_HANDLE.
 */
#include "platform/Handles.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/LastError.h"

namespace {

// Live handles. A closed or foreign handle is refused instead of dereferenced.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<KernelObject*, std::shared_ptr<KernelObject>> live;
};

HandleTable& table() {
  static HandleTable* instance = new HandleTable;  // outlives static destructors of other units
  return *instance;
}

}  // namespace

DWORD KernelObject::wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE makeHandle(KernelObject* object) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // The shared_ptr made here owns object from now on, so the caller must not delete it.
  t.live.emplace(object, std::shared_ptr<KernelObject>(object));
  return object;
}

// The returned pointer holds no reference, so it is good only while the handle stays open;
// handleReference suits callers that may race with CloseHandle.
KernelObject* handleObject(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    KernelObject* object = static_cast<KernelObject*>(handle);
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.live.count(object) != 0) return object;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::shared_ptr<KernelObject> handleReference(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.live.find(static_cast<KernelObject*>(handle));
    if (it != t.live.end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

void handleObjectMismatch() { SetLastError(ERROR_INVALID_HANDLE); }

BOOL CloseHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::shared_ptr<KernelObject> object;  // released outside the lock
  {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.live.find(static_cast<KernelObject*>(handle));
    if (it == t.live.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    t.live.erase(it);
  }
  // Runs after the lock is released, so an override may use handles itself without deadlocking on
  // the non-recursive mutex.
  object->closed();
  return TRUE;
}
