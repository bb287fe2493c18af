#pragma once
// freelistheap<Heap, BlockSize>: fixed blocks from a private heap, recycled through a free list
// (last given back, first taken). Every operation holds the object's critical section, the only
// protection of the heap underneath, which is created without serialisation.
#include <string>

#include "lowlevel/CriticalSection.h"
#include "lowlevel/HeapHandle.h"
#include "platform/files/FindData.h"

namespace pfz {
namespace low {

template <class Heap, SIZE_T BlockSize>
class freelistheap : public Heap {
  static_assert(BlockSize >= sizeof(void*), "a free block holds the link to the next one");

 public:
  freelistheap() = default;
  // Destroys the heap (every block at once) under the lock; failures are not reported.
  ~freelistheap() override {
    scopedcriticalsection lock(lock_);
    this->destroyHeap();
  }

  // Gives one block back (the heap is not called). Throws 30 for a null block.
  void free(void* block) override {
    if (block == nullptr) throw runtime_error(30);
    scopedcriticalsection lock(lock_);
    push(block);
  }

  // Destroys the private heap with all its blocks; later takes throw 28.
  virtual void destroy() {
    scopedcriticalsection lock(lock_);
    this->destroyHeap();
    freeList_ = nullptr;
    freeBlocks_ = 0;
    allocated_ = 0;
  }

  // The last block given back, else a new one from the heap (throws 28 on failure).
  virtual void* take() {
    scopedcriticalsection lock(lock_);
    return takeLocked();
  }

  // Fills blocks[0..count). On failure, the blocks this call took are given back, every entry
  // is null, and 28 is thrown.
  virtual void take(SIZE_T count, void** blocks) {
    scopedcriticalsection lock(lock_);
    for (SIZE_T i = 0; i < count; ++i) blocks[i] = nullptr;
    try {
      for (SIZE_T i = 0; i < count; ++i) blocks[i] = takeLocked();
    } catch (...) {
      for (SIZE_T i = 0; i < count && blocks[i] != nullptr; ++i) {
        push(blocks[i]);
        blocks[i] = nullptr;
      }
      throw;
    }
  }

  // Gives back every non-null entry of blocks[0..count).
  virtual void give(SIZE_T count, void** blocks) {
    scopedcriticalsection lock(lock_);
    for (SIZE_T i = 0; i < count; ++i) {
      if (blocks[i] != nullptr) push(blocks[i]);
    }
  }

  // Returns free blocks to the heap until more than bytes have been released or none is left;
  // answers the bytes released (trim(0) releases one block when there is one).
  virtual SIZE_T trim(SIZE_T bytes) {
    scopedcriticalsection lock(lock_);
    SIZE_T released = 0;
    while (released <= bytes && freeList_ != nullptr) {
      FreeBlock* block = freeList_;
      freeList_ = block->next;
      --freeBlocks_;
      HeapFree(this->heap_, 0, block);
      --allocated_;
      released += BlockSize;
    }
    return released;
  }

  // "FreelistHeap BlockSize=<size> BlocksAllocated=<count> FreeBlocks=<free list length>".
  virtual std::string statistics() {
    scopedcriticalsection lock(lock_);
    return "FreelistHeap BlockSize=" + std::to_string(BlockSize) + " BlocksAllocated=" + std::to_string(allocated_) +
           " FreeBlocks=" + std::to_string(freeBlocks_);
  }

  virtual SIZE_T blockSize() const { return BlockSize; }

  // Blocks taken from the heap and not trimmed: in use plus free.
  virtual DWORD blocksAllocated() {
    scopedcriticalsection lock(lock_);
    return allocated_;
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  void push(void* block) {
    auto* entry = static_cast<FreeBlock*>(block);
    entry->next = freeList_;
    freeList_ = entry;
    ++freeBlocks_;
  }

  void* takeLocked() {
    if (freeList_ != nullptr) {
      FreeBlock* block = freeList_;
      freeList_ = block->next;
      --freeBlocks_;
      return block;
    }
    void* block = Heap::alloc(BlockSize);
    ++allocated_;
    return block;
  }

  criticalsection lock_;
  DWORD allocated_ = 0;
  DWORD freeBlocks_ = 0;
  FreeBlock* freeList_ = nullptr;
};

// The folder scans' heap of find records.
using findDataHeap = freelistheap<privateheap<1, 0x8000, 0>, sizeof(WIN32_FIND_DATAW)>;

}  // namespace low
}  // namespace pfz
