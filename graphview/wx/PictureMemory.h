#pragma once
// qk::PictureMemory: where kept pictures hold their pixels and runs. Blocks are carved from
// chunks of 2 MB advised as huge pages, kept by size class when freed and handed out again.
// A repaint after a new selection makes thousands of label pictures at once; from the
// general allocator each one touched fresh pages a page fault at a time, which took more than
// the tinting itself. Chunks are kept until the process ends; the pictures' caches bound
// how much is in use. AddressSanitizer builds use the general allocator (see poolsInUse).
//
// Thread-safe.
#include <cstddef>

#include "graph/BlockAllocator.h"

namespace qk {

class PictureMemory {
 public:
  // Blocks above this size come from the general allocator.
  static constexpr std::size_t maxPooledSize = 16 * 1024;

  // A block of at least `bytes` bytes, aligned for any scalar. Throws std::bad_alloc when
  // memory runs out.
  static void* allocate(std::size_t bytes);
  // Returns a block from allocate; `bytes` must be the size passed to allocate.
  static void deallocate(void* block, std::size_t bytes) noexcept;
};

// A standard allocator over PictureMemory.
template <class T>
using PictureAllocator = BlockAllocator<T, PictureMemory>;

}  // namespace qk
