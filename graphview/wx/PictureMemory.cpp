/*
 * Serves small blocks from free lists, one for each multiple of 64 bytes, under a single mutex. A
 * request takes the head of its list or else cuts from the newest chunk, and a freed block returns
 * to the list its size selects. Blocks carry no header, so allocate and deallocate must reach the
 * same pool and class from the byte count alone.
 */
#include "graphview/wx/PictureMemory.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "graph/LargeBlockAllocator.h"

namespace qk {
namespace {

constexpr std::size_t granule = 64;
constexpr std::size_t classCount = PictureMemory::maxPooledSize / granule;
constexpr std::size_t chunkBytes = LargeBlockAllocator<char>::largeBlock;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mutex;
  FreeBlock* free[classCount] = {};
  // The unused rest of the newest chunk.
  char* rest = nullptr;
  std::size_t restBytes = 0;
};

Pool& pool() {
  static Pool* const instance = new Pool;  // outlives every picture, even those of statics
  return *instance;
}

// Rounds up to a granule: 1 to 64 bytes give class 0, 65 gives 1 and 16384 gives 255. Zero would
// wrap around, so callers rule it out first.
std::size_t classOf(std::size_t bytes) { return (bytes + granule - 1) / granule - 1; }

}  // namespace

void* PictureMemory::allocate(std::size_t bytes) {
  if (!poolsInUse || bytes == 0 || bytes > maxPooledSize) return ::operator new(bytes == 0 ? 1 : bytes);
  const std::size_t sizeClass = classOf(bytes), blockBytes = (sizeClass + 1) * granule;
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (FreeBlock* block = p.free[sizeClass]) {
    p.free[sizeClass] = block->next;
    return block;
  }
  if (p.restBytes < blockBytes) {
    // What is left of the old chunk goes to the free lists of the sizes it holds.
    while (p.restBytes >= granule) {
      // Rounds down, unlike classOf, as the block must lie within the remainder: 640 bytes left go
      // to class 9, whose blocks are 640 bytes.
      const std::size_t fits = std::min(p.restBytes, maxPooledSize) / granule - 1;
      auto* block = reinterpret_cast<FreeBlock*>(p.rest);
      block->next = p.free[fits];
      p.free[fits] = block;
      p.rest += (fits + 1) * granule;
      p.restBytes -= (fits + 1) * granule;
    }
    // If this throws, the old remainder is already on the lists and restBytes is below a granule,
    // so the pool stays consistent.
    p.rest = LargeBlockAllocator<char>().allocate(chunkBytes);
    p.restBytes = chunkBytes;
  }
  void* block = p.rest;
  p.rest += blockBytes;
  p.restBytes -= blockBytes;
  return block;
}

void PictureMemory::deallocate(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (!poolsInUse || bytes == 0 || bytes > maxPooledSize) {
    ::operator delete(block);
    return;
  }
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  auto* free = static_cast<FreeBlock*>(block);
  const std::size_t sizeClass = classOf(bytes);
  free->next = p.free[sizeClass];
  p.free[sizeClass] = free;
}

}  // namespace qk
