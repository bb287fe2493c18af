/*
 * Checks a free list of equal-sized blocks through the pointers it returns, its counters and its
 * statistics text. A block counts as allocated until trim or destroy lets it go; giving it back
 * just makes it free for a later take. The last test lets eight threads share one heap.
 */
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lowlevel/FreelistHeap.h"
#include "platform/files/FindData.h"

using pfz::low::findDataHeap;

namespace {
const std::string blockSizeText = std::to_string(sizeof(WIN32_FIND_DATAW));
}

TEST(FreelistHeap, HandsBackTheLastBlockGivenFirst) {
  findDataHeap heap;
  EXPECT_EQ(heap.blockSize(), sizeof(WIN32_FIND_DATAW));
  void* a = heap.take();
  void* b = heap.take();
  std::memset(a, 0x5A, heap.blockSize());
  heap.free(a);
  heap.free(b);
  // b was freed last, so it comes out first.
  EXPECT_EQ(heap.take(), b);
  EXPECT_EQ(heap.take(), a);
  EXPECT_EQ(heap.blocksAllocated(), 2u);
  EXPECT_EQ(heap.statistics(), "FreelistHeap BlockSize=" + blockSizeText + " BlocksAllocated=2 FreeBlocks=0");
  void* both[2] = {a, b};
  heap.give(2, both);
}

TEST(FreelistHeap, TakesAndGivesArraysAndTrims) {
  findDataHeap heap;
  void* blocks[5];
  heap.take(5, blocks);
  for (void* block : blocks) EXPECT_NE(block, nullptr);
  blocks[2] = nullptr;  // null entries are skipped
  heap.give(5, blocks);
  EXPECT_EQ(heap.statistics(), "FreelistHeap BlockSize=" + blockSizeText + " BlocksAllocated=5 FreeBlocks=4");

  // Four blocks are free here. A request of 0 bytes still releases one, leaving 4 allocated and 3
  // free.
  EXPECT_EQ(heap.trim(0), heap.blockSize());  // exactly one block
  EXPECT_EQ(heap.blocksAllocated(), 4u);
  // Trimming goes on until the released bytes exceed the request. One block merely equals it, so a
  // second goes too: 4 - 2 = 2 stay allocated.
  EXPECT_EQ(heap.trim(heap.blockSize()), 2 * heap.blockSize());  // more than asked
  EXPECT_EQ(heap.statistics(), "FreelistHeap BlockSize=" + blockSizeText + " BlocksAllocated=2 FreeBlocks=1");
  EXPECT_EQ(heap.trim(1u << 30), heap.blockSize());
  EXPECT_EQ(heap.trim(0), 0u);  // nothing free
  // The block whose entry was nulled was never given back, so trim cannot reach it.
  EXPECT_EQ(heap.blocksAllocated(), 1u);
}

TEST(FreelistHeap, DestroyDropsEverythingAndLaterTakesFail) {
  findDataHeap heap;
  heap.take();
  heap.take();
  heap.destroy();
  EXPECT_EQ(heap.statistics(), "FreelistHeap BlockSize=" + blockSizeText + " BlocksAllocated=0 FreeBlocks=0");
  try {
    heap.take();
    FAIL() << "take after destroy";
  } catch (const pfz::low::runtime_error& e) {
    EXPECT_EQ(e.code(), 28);
  }
  // The non-null filler shows that a failed array take writes null into the entries instead of
  // leaving them alone.
  void* blocks[3] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(1), reinterpret_cast<void*>(1)};
  EXPECT_THROW(heap.take(3, blocks), pfz::low::runtime_error);
  for (void* block : blocks) EXPECT_EQ(block, nullptr);
  EXPECT_THROW(heap.free(nullptr), pfz::low::runtime_error);
}

TEST(FreelistHeap, EightThreadsTakeAndGiveConcurrently) {
  findDataHeap heap;
  constexpr int threads = 8;
  constexpr int rounds = 100000;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&heap, t] {
      void* held[4];
      for (int i = 0; i < rounds; ++i) {
        void*& slot = held[i % 4];
        slot = heap.take();
        static_cast<unsigned char*>(slot)[sizeof(void*)] = static_cast<unsigned char>(t);  // touch it
        // 100000 is a multiple of 4, so a worker's last round gives its blocks back. No block is
        // held after the joins, which is why free equals allocated below.
        if (i % 4 == 3) heap.give(4, held);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  // At most 4 blocks per thread were ever out at once.
  EXPECT_LE(heap.blocksAllocated(), static_cast<DWORD>(threads * 4));
  EXPECT_EQ(heap.statistics(), "FreelistHeap BlockSize=" + blockSizeText + " BlocksAllocated=" +
                                   std::to_string(heap.blocksAllocated()) +
                                   " FreeBlocks=" + std::to_string(heap.blocksAllocated()));
}
