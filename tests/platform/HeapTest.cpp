/*
 * Exercises private heaps through their life: creation, aligned and zeroed blocks, sizes, freeing,
 * the maximum size and the answers to a null heap.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "platform/base/Heap.h"
#include "platform/base/LastError.h"

TEST(Heap, BlocksKeepTheirSizeAndDestroyFreesThemAll) {
  HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, 0x8000, 0);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, 0, 100);
  auto* z = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(HeapSize(heap, 0, a), 100u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(z[i], 0);
  std::memset(a, 0xAB, 100);
  EXPECT_TRUE(HeapFree(heap, 0, a));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  // These blocks are left for HeapDestroy to free. Together they take 59,200 bytes, more than the
  // initial 0x8000 (32,768), so the heap must grow; maximum 0 sets no limit.
  for (int i = 0; i < 100; ++i) ASSERT_NE(HeapAlloc(heap, 0, 592), nullptr);
  EXPECT_TRUE(HeapDestroy(heap));  // the leak checker sees nothing left
}

TEST(Heap, MaximumSizeAndBadHandles) {
  // Either block fits the maximum of 1000 alone, but both need 1200, so the second must fail.
  HANDLE heap = HeapCreate(0, 0, 1000);
  ASSERT_NE(HeapAlloc(heap, 0, 600), nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 600), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HeapDestroy(heap);
  EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(HeapDestroy(nullptr));
  EXPECT_EQ(HeapSize(nullptr, 0, nullptr), static_cast<SIZE_T>(-1));
}
