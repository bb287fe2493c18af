/*
 * Turns the failure results of the heap calls into runtime_error codes, so callers never test a
 * returned block or size.
 */
#include "lowlevel/HeapHandle.h"

#include "platform/base/LastError.h"

namespace pfz {
namespace low {

_heaphandle::~_heaphandle() = default;

void* _heaphandle::alloc(SIZE_T bytes) {
  void* block = HeapAlloc(heap_, 0, bytes);
  if (block == nullptr) throw runtime_error(28);
  return block;
}

void _heaphandle::free(void* block) {
  if (block == nullptr) throw runtime_error(30);
  if (!HeapFree(heap_, 0, block)) throw runtime_error(29);
}

SIZE_T _heaphandle::size(const void* block) {
  SIZE_T bytes = HeapSize(heap_, 0, block);
  // HeapSize signals failure with the largest SIZE_T, which leaves 0 as a valid size.
  if (bytes == static_cast<SIZE_T>(-1)) throw runtime_error(31);
  return bytes;
}

DWORD _heaphandle::lastError() const { return GetLastError(); }

}  // namespace low
}  // namespace pfz
