#include "graph/SmallObjectPool.h"

#include <atomic>
#include <new>
#include <thread>

#include "graph/LargeBlockAllocator.h"

namespace qk {
namespace {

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
// (held for a handful of instructions, never across an allocation of a slab). Threads meet
// it a batch at a time (see LocalLists).
class SizeClass {
 public:
  // Up to `wanted` blocks as a chain: from the free list, else carved from the slab's tail
  // in one piece. Answers the count (at least 1) and the chain's first block.
  std::size_t take(std::size_t blockSize, std::size_t wanted, FreeBlock*& chain) {
    for (;;) {
      lock();
      if (FreeBlock* first = freeList_) {
        FreeBlock* last = first;
        std::size_t count = 1;
        for (; count < wanted && last->next != nullptr; ++count) last = last->next;
        freeList_ = last->next;
        unlock();
        last->next = nullptr;
        chain = first;
        return count;
      }
      const std::size_t room = static_cast<std::size_t>(slabEnd_ - slabNext_) / blockSize;
      if (room > 0) {
        const std::size_t count = room < wanted ? room : wanted;
        char* carved = slabNext_;
        slabNext_ += count * blockSize;
        unlock();
        chain = link(carved, blockSize, count);
        return count;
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
    const std::size_t room = slabBytes / blockSize;
    const std::size_t count = room < wanted ? room : wanted;
    lock();
    // The old tail (smaller than one block) is abandoned; the new slab serves from here.
    if (slabBytes >= largeSlabBytes) ++largeSlabs_;
    slabNext_ = slab + count * blockSize;
    slabEnd_ = slab + slabBytes;
    refilling_ = false;
    unlock();
    chain = link(slab, blockSize, count);
    return count;
  }

  // Gives back a chain of blocks from `first` to `last`.
  void give(FreeBlock* first, FreeBlock* last) noexcept {
    lock();
    last->next = freeList_;
    freeList_ = first;
    unlock();
  }

 private:
  // Consecutive blocks as a chain in address order.
  static FreeBlock* link(char* blocks, std::size_t blockSize, std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; ++i)
      reinterpret_cast<FreeBlock*>(blocks + i * blockSize)->next = reinterpret_cast<FreeBlock*>(blocks + (i + 1) * blockSize);
    reinterpret_cast<FreeBlock*>(blocks + (count - 1) * blockSize)->next = nullptr;
    return reinterpret_cast<FreeBlock*>(blocks);
  }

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
std::size_t blockSizeOf(std::size_t index) { return (index + 1) * granule; }

// A few free blocks of each class that a thread keeps for itself: loading a cache makes
// millions of property sets on every worker, and meeting the shared class's lock for each
// kept them waiting for each other. A thread takes `poolBatch` blocks at a time and gives
// `poolBatch` back once it holds twice as many.
constexpr std::size_t poolBatch = 32;

struct LocalList {
  FreeBlock* first;
  std::size_t count;
};
// Plain storage, valid as long as the thread: blocks freed by thread-local objects that
// are destroyed after the lists were given back go straight to the shared classes.
struct LocalLists {
  LocalList lists[classCount];
  bool ended;
};
thread_local LocalLists localLists;

// Gives a chain that ends in null back to its class.
void giveChain(std::size_t index, FreeBlock* first) noexcept {
  FreeBlock* last = first;
  while (last->next != nullptr) last = last->next;
  sizeClasses()[index].give(first, last);
}

void giveListBack(std::size_t index, LocalList& list) noexcept {
  if (list.count == 0) return;
  giveChain(index, list.first);
  list.first = nullptr;
  list.count = 0;
}

// Gives the thread's blocks back when the thread ends.
struct LocalListsOwner {
  LocalListsOwner() = default;
  LocalListsOwner(const LocalListsOwner&) = delete;
  LocalListsOwner& operator=(const LocalListsOwner&) = delete;
  ~LocalListsOwner() {
    for (std::size_t index = 0; index < classCount; ++index) giveListBack(index, localLists.lists[index]);
    localLists.ended = true;
  }
};

// The thread's lists, or null once they were given back.
LocalLists* threadLists() {
  thread_local LocalListsOwner owner;
  return localLists.ended ? nullptr : &localLists;
}

void* allocateBlock(std::size_t index) {
  LocalLists* lists = threadLists();
  if (lists == nullptr) {
    FreeBlock* chain = nullptr;
    sizeClasses()[index].take(blockSizeOf(index), 1, chain);
    return chain;
  }
  LocalList& list = lists->lists[index];
  if (list.count == 0) list.count = sizeClasses()[index].take(blockSizeOf(index), poolBatch, list.first);
  FreeBlock* block = list.first;
  list.first = block->next;
  --list.count;
  return block;
}

void deallocateBlock(void* block, std::size_t index) noexcept {
  auto* freed = static_cast<FreeBlock*>(block);
  LocalLists* lists = threadLists();
  if (lists == nullptr) {
    freed->next = nullptr;
    sizeClasses()[index].give(freed, freed);
    return;
  }
  LocalList& list = lists->lists[index];
  freed->next = list.first;
  list.first = freed;
  if (++list.count < 2 * poolBatch) return;
  // The older half goes back: the newest blocks stay, as the likeliest still in the cache.
  FreeBlock* last = list.first;
  for (std::size_t i = 1; i < poolBatch; ++i) last = last->next;
  FreeBlock* older = last->next;
  last->next = nullptr;
  list.count = poolBatch;
  giveChain(index, older);
}

}  // namespace

void* SmallObjectPool::allocate(std::size_t size) {
  if (!poolsInUse || size == 0 || size > maxPooledSize) return ::operator new(size);
  return allocateBlock(classIndex(size));
}

void SmallObjectPool::deallocate(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  // Sized where the compiler offers it, so that sanitizers check each block is ended with
  // the size it was made with.
  if (!poolsInUse) {
#if defined(__cpp_sized_deallocation)
    ::operator delete(block, size);
#else
    ::operator delete(block);
#endif
    return;
  }
  if (size == 0 || size > maxPooledSize) {
    ::operator delete(block);
    return;
  }
  deallocateBlock(block, classIndex(size));
}

}  // namespace qk
