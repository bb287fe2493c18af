#pragma once
// qk::LargeBlockAllocator: a standard allocator that places blocks of 2 MB and more on
// 2 MB boundaries and advises them as huge pages where the system offers them. The member
// maps of a large graph are single arrays of tens of megabytes filled in random order: with
// huge pages a load takes a page fault per 2 MB instead of per 4 KB, and their look-ups
// miss the address translation cache far less. The advice may be ignored; the block works
// either way. Smaller blocks come from the general allocator.
#include <cstddef>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qk {

template <class T>
class LargeBlockAllocator {
 public:
  using value_type = T;
  static constexpr std::size_t largeBlock = 2 * 1024 * 1024;

  LargeBlockAllocator() noexcept = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < largeBlock) return static_cast<T*>(::operator new(bytes));
    void* block = ::operator new(bytes, std::align_val_t{largeBlock});
#if defined(MADV_HUGEPAGE)
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t n) noexcept {
    if (n * sizeof(T) < largeBlock)
      ::operator delete(block);
    else
      ::operator delete(block, std::align_val_t{largeBlock});
  }

  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const LargeBlockAllocator<U>&) const noexcept { return false; }
};

}  // namespace qk
