#pragma once
// qk::BlockAllocator: a standard allocator over a memory class with static
// allocate(bytes) and deallocate(block, bytes), such as the pool of the graph's small objects
// or the pictures' memory. Stateless: any two compare equal.
#include <cstddef>

namespace qk {

// Whether pools hand out their own blocks: AddressSanitizer builds take every block from the
// general allocator instead, so that use after free and double frees stay visible.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool poolsInUse = false;
#else
inline constexpr bool poolsInUse = true;
#endif

template <class T, class Memory>
class BlockAllocator {
 public:
  using value_type = T;

  BlockAllocator() noexcept = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U, Memory>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(Memory::allocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { Memory::deallocate(block, n * sizeof(T)); }

  template <class U>
  bool operator==(const BlockAllocator<U, Memory>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const BlockAllocator<U, Memory>&) const noexcept { return false; }
};

}  // namespace qk
