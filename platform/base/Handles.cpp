#include "platform/base/Handles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/base/LastError.h"

namespace {

// Live handles, in shards chosen by the handle's address: listings on many threads each take
// only their own shard's lock per call. A closed or foreign handle is refused instead of
// dereferenced.
struct alignas(64) HandleShard {
  std::mutex mutex;
  std::unordered_map<KernelObject*, std::shared_ptr<KernelObject>> live;
};

constexpr std::size_t shardCount = 64;

struct HandleTable {
  HandleShard shards[shardCount];
};

HandleShard& shardOf(const void* handle) {
  static HandleTable* instance = new HandleTable;  // outlives static destructors of other units
  // Objects are at least 16-byte aligned; the bits above mixed (Fibonacci hashing).
  const std::uint64_t key = reinterpret_cast<std::uintptr_t>(handle) >> 4;
  return instance->shards[(key * 0x9E3779B97F4A7C15ull) >> 58];
}

}  // namespace

DWORD KernelObject::wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE makeHandle(KernelObject* object) {
  HandleShard& t = shardOf(object);
  std::lock_guard<std::mutex> lock(t.mutex);
  t.live.emplace(object, std::shared_ptr<KernelObject>(object));
  return object;
}

KernelObject* handleObject(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    KernelObject* object = static_cast<KernelObject*>(handle);
    HandleShard& t = shardOf(handle);
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.live.count(object) != 0) return object;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::shared_ptr<KernelObject> handleReference(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    HandleShard& t = shardOf(handle);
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
    HandleShard& t = shardOf(handle);
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.live.find(static_cast<KernelObject*>(handle));
    if (it == t.live.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    t.live.erase(it);
  }
  object->closed();
  return TRUE;
}
