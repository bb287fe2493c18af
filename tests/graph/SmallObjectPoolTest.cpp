#include "graph/SmallObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Held {
  unsigned char* block;
  std::size_t size;
  unsigned char mark;
};

bool intact(const Held& held) {
  for (std::size_t i = 0; i < held.size; ++i)
    if (held.block[i] != held.mark) return false;
  return true;
}

// Threads take blocks of several sizes, each keeping a mark in every byte, while freeing
// half of what another thread took the round before (a scan's workers make property sets
// that the builder frees); the threads end after each round with blocks in their lists.
// No block is handed out twice while held, and no mark is overwritten.
TEST(SmallObjectPool, BlocksHeldAcrossThreadsStayTheirHoldersOwn) {
  const std::size_t sizes[] = {8, 24, 32, 96, 136, 512};
  constexpr int threads = 6;
  constexpr int perThread = 3000;
  std::vector<std::vector<Held>> held(threads);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::vector<Held>> fresh(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        std::vector<Held>& theirs = held[(t + 1) % threads];
        std::vector<Held> kept;
        for (int i = 0; i < perThread; ++i) {
          const std::size_t size = sizes[(i + t + round) % 6];
          auto* block = static_cast<unsigned char*>(qk::SmallObjectPool::allocate(size));
          const auto mark = static_cast<unsigned char>(1 + (t * perThread + i + round) % 251);
          std::memset(block, mark, size);
          fresh[t].push_back({block, size, mark});
          if (static_cast<std::size_t>(i) < theirs.size()) {
            if (i % 2 == 0)
              qk::SmallObjectPool::deallocate(theirs[i].block, theirs[i].size);
            else
              kept.push_back(theirs[i]);
          }
        }
        // What this round did not reach stays held.
        for (std::size_t i = perThread; i < theirs.size(); ++i) kept.push_back(theirs[i]);
        theirs.swap(kept);
      });
    }
    for (auto& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) held[t].insert(held[t].end(), fresh[t].begin(), fresh[t].end());
    std::set<unsigned char*> distinct;
    for (const auto& list : held) {
      for (const Held& block : list) {
        ASSERT_TRUE(distinct.insert(block.block).second) << "a block handed out twice";
        ASSERT_TRUE(intact(block));
      }
    }
  }
  for (const auto& list : held)
    for (const Held& block : list) qk::SmallObjectPool::deallocate(block.block, block.size);
}

}  // namespace
