#include "graph/SmallObjectPool.h"

#include <atomic>
#include <new>
#include <thread>

#include "graph/LargeBlockAllocator.h"

namespace qk {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool poolEnabled = false;
#else
constexpr bool poolEnabled = true;
#endif

constexpr std::size_t granule = 8;
constexpr std::size_t classCount = SmallObjectPool::maxPooledSize / granule;
// Slabs double from the first size up to the large size, so a process with few objects
// stays small while a large load takes few slabs.
constexpr std::size_t firstSlabBytes = 64 * 1024;
constexpr std::size_t largeSlabBytes = LargeBlockAllocator<char>::largeBlock;

// A new slab (slabs live as long as the process). A size class's large slabs after its
// first come on huge pages where the system offers them: a load of millions of objects then
// takes a page fault per 2 MB instead of per 4 KB. The first stays on small pages, which
// are made resident as they are touched: a class that never fills it (a graph of some ten
// thousand folders) would otherwise hold a whole 2 MB page for a few hundred kilobytes.
char* newSlab(std::size_t bytes, bool hugePages) {
  if (!hugePages) return static_cast<char*>(::operator new(bytes));
  return LargeBlockAllocator<char>().allocate(bytes);
}

struct FreeBlock {
  FreeBlock* next;
};

// One size class: a free list and the unused tail of the newest slab, under a spin lock
// (held for a handful of instructions, never across an allocation of a slab).
class SizeClass {
 public:
  void* allocate(std::size_t blockSize) {
    for (;;) {
      lock();
      if (FreeBlock* block = freeList_) {
        freeList_ = block->next;
        unlock();
        return block;
      }
      if (static_cast<std::size_t>(slabEnd_ - slabNext_) >= blockSize) {
        char* block = slabNext_;
        slabNext_ += blockSize;
        unlock();
        return block;
      }
      // One thread fetches the next slab; the others wait for it instead of fetching
      // slabs of their own that would be left nearly unused.
      if (!refilling_) break;
      unlock();
      std::this_thread::yield();
    }
    refilling_ = true;
    std::size_t slabBytes = nextSlabBytes_;
    const bool hugePages = largeSlabs_ > 0;
    if (nextSlabBytes_ < largeSlabBytes) nextSlabBytes_ *= 2;
    unlock();
    char* slab = nullptr;
    try {
      slab = newSlab(slabBytes, hugePages);
    } catch (...) {
      lock();
      refilling_ = false;
      unlock();
      throw;
    }
    lock();
    // The old tail (smaller than one block) is abandoned; the new slab serves from here.
    char* block = slab;
    if (slabBytes >= largeSlabBytes) ++largeSlabs_;
    slabNext_ = slab + blockSize;
    slabEnd_ = slab + slabBytes;
    refilling_ = false;
    unlock();
    return block;
  }

  void deallocate(void* block) noexcept {
    auto* free = static_cast<FreeBlock*>(block);
    lock();
    free->next = freeList_;
    freeList_ = free;
    unlock();
  }

 private:
  void lock() noexcept {
    while (busy_.exchange(true, std::memory_order_acquire)) {
      while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() noexcept { busy_.store(false, std::memory_order_release); }

  std::atomic<bool> busy_{false};
  FreeBlock* freeList_ = nullptr;
  char* slabNext_ = nullptr;
  char* slabEnd_ = nullptr;
  bool refilling_ = false;
  std::size_t nextSlabBytes_ = firstSlabBytes;
  std::size_t largeSlabs_ = 0;  // slabs of largeSlabBytes fetched
};

// Never destroyed: property objects may still be freed while static objects are torn down.
SizeClass* sizeClasses() {
  static SizeClass* const classes = new SizeClass[classCount];
  return classes;
}

std::size_t classIndex(std::size_t size) { return (size + granule - 1) / granule - 1; }

}  // namespace

void* SmallObjectPool::allocate(std::size_t size) {
  if (!poolEnabled || size == 0 || size > maxPooledSize) return ::operator new(size);
  std::size_t index = classIndex(size);
  return sizeClasses()[index].allocate((index + 1) * granule);
}

void SmallObjectPool::deallocate(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (!poolEnabled || size == 0 || size > maxPooledSize) {
    ::operator delete(block);
    return;
  }
  sizeClasses()[classIndex(size)].deallocate(block);
}

}  // namespace qk
