/*
 * Implements private heaps on top of malloc, calloc and free. HeapCreate returns the Heap's
 * address as the handle, and each block is preceded by a header that links it into its heap's
 * circular list, which lets HeapDestroy free whatever is left. used adds up the requested sizes,
 * without headers, and is held against maximum.
 */
#include "platform/base/Heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/LastError.h"

namespace {

constexpr std::uint32_t heapMagic = 0x4B485021u;

// Every block carries this header, linking it into its heap's list of blocks.
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* previous;
  BlockHeader* next;
  SIZE_T size;
};

struct Heap {
  std::uint32_t magic = heapMagic;
  bool serialize;
  SIZE_T maximum;
  SIZE_T used = 0;
  BlockHeader list{&list, &list, 0};  // circular, the sentinel
  std::mutex mutex;
};

Heap* heapOf(HANDLE handle) {
  auto* heap = static_cast<Heap*>(handle);
  if (heap == nullptr || heap->magic != heapMagic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return heap;
}

// Locks for its own lifetime, unless the heap was created with HEAP_NO_SERIALIZE or the call
// passes it; mutex_ is then null.
class HeapLock {
 public:
  explicit HeapLock(Heap& heap, DWORD flags)
      : mutex_(heap.serialize && !(flags & HEAP_NO_SERIALIZE) ? &heap.mutex : nullptr) {
    if (mutex_) mutex_->lock();
  }
  ~HeapLock() {
    if (mutex_) mutex_->unlock();
  }
  HeapLock(const HeapLock&) = delete;
  HeapLock& operator=(const HeapLock&) = delete;

 private:
  std::mutex* mutex_;
};

BlockHeader* headerOf(LPCVOID block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(BlockHeader));
}

}  // namespace

HANDLE HeapCreate(DWORD options, SIZE_T, SIZE_T maximumSize) {
  Heap* heap = new (std::nothrow) Heap;
  if (!heap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  heap->serialize = !(options & HEAP_NO_SERIALIZE);
  heap->maximum = maximumSize;
  return heap;
}

// Takes no lock, so no other thread may still be using the heap. All blocks left in it become
// invalid.
BOOL HeapDestroy(HANDLE handle) {
  Heap* heap = heapOf(handle);
  if (!heap) return FALSE;
  for (BlockHeader* b = heap->list.next; b != &heap->list;) {
    BlockHeader* next = b->next;
    std::free(b);
    b = next;
  }
  heap->magic = 0;
  delete heap;
  return TRUE;
}

LPVOID HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
  Heap* heap = heapOf(handle);
  if (!heap) return nullptr;
  // Keeps the header size added below from wrapping around. A maximum of 0 means no limit.
  if (bytes > SIZE_MAX - sizeof(BlockHeader) || (heap->maximum != 0 && bytes > heap->maximum)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HeapLock lock(*heap, flags);
  // With maximum 100 and used 60, a request for 50 would reach 110 and is refused.
  if (heap->maximum != 0 && heap->used + bytes > heap->maximum) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* memory = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                            : std::malloc(sizeof(BlockHeader) + bytes);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(memory);
  header->size = bytes;
  header->previous = &heap->list;
  header->next = heap->list.next;
  heap->list.next->previous = header;
  heap->list.next = header;
  heap->used += bytes;
  // The caller gets the memory just past the header; headerOf steps back by the same distance.
  return header + 1;
}

// The block must come from this heap, since its size is taken off this heap's count. Null is
// accepted and does nothing.
BOOL HeapFree(HANDLE handle, DWORD flags, LPVOID block) {
  Heap* heap = heapOf(handle);
  if (!heap) return FALSE;
  if (!block) return TRUE;
  HeapLock lock(*heap, flags);
  BlockHeader* header = headerOf(block);
  header->previous->next = header->next;
  header->next->previous = header->previous;
  heap->used -= header->size;
  std::free(header);
  return TRUE;
}

// Gives the size that was requested, not what malloc set aside. Failure is -1, as 0 is a valid
// size.
SIZE_T HeapSize(HANDLE handle, DWORD, LPCVOID block) {
  Heap* heap = heapOf(handle);
  if (!heap || !block) {
    if (heap) SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return headerOf(block)->size;
}
