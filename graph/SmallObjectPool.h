#pragma once
// Process-wide pool for the small, numerous objects of the graph library (property sets
// and their blocks of values). Every folder of every disk holds several such objects, so
// the pool hands out blocks of exactly the requested size (rounded to 8 bytes) from large
// slabs instead of paying the general allocator's per-block overhead.
//
// Thread-safe: scans and cache loads build and free property sets on worker threads. Each
// thread keeps a few free blocks of each size and meets the shared free lists a batch at a
// time. Freed blocks are reused; slabs are kept until the process ends.
// Sanitizer builds bypass the pool so that use-after-free and double frees stay visible.
#include <cstddef>

#include "graph/BlockAllocator.h"

namespace qk {

class SmallObjectPool {
 public:
  // Blocks above this size come from the general allocator (a folder's block of values
  // takes about 300 bytes).
  static constexpr std::size_t maxPooledSize = 512;

  // A block of at least `size` bytes, aligned for any property object. Throws
  // std::bad_alloc when memory runs out.
  static void* allocate(std::size_t size);
  // Returns a block from allocate; `size` must be the size passed to allocate.
  static void deallocate(void* block, std::size_t size) noexcept;
};

// A standard allocator over the pool, for the pointer lists of property sets.
template <class T>
using PoolAllocator = BlockAllocator<T, SmallObjectPool>;

}  // namespace qk
