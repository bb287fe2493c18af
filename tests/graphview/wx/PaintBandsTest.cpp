// The paint's bands: every row of a run drawn once, by the caller and the workers, also when
// runs follow each other faster than the workers wake.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "graphview/wx/PaintBands.h"

namespace qk::test {
namespace {

TEST(PaintBands, EveryRowOnceInEachOfManyRuns) {
  for (unsigned workers : {0u, 1u, 3u}) {
    PaintBands bands(workers);
    std::set<std::thread::id> threads;
    std::mutex threadsLock;
    for (int run = 0; run < 2000; ++run) {
      // Rows from run-dependent tops, some too few to split, some many.
      const std::int32_t top = run % 7 - 3, bottom = top + (run % 5 == 0 ? 9 : 40 + run % 300);
      std::vector<std::atomic<int>> drawn(static_cast<std::size_t>(bottom - top));
      bands.run(top, bottom, run % 11 == 0 ? 10 : 1000, [&](std::int32_t from, std::int32_t to) {
        ASSERT_LE(top, from);
        ASSERT_LT(from, to);
        ASSERT_LE(to, bottom);
        for (std::int32_t row = from; row < to; ++row) ++drawn[static_cast<std::size_t>(row - top)];
        std::lock_guard<std::mutex> lock(threadsLock);
        threads.insert(std::this_thread::get_id());
      });
      for (std::size_t row = 0; row < drawn.size(); ++row) ASSERT_EQ(drawn[row].load(), 1) << "run " << run << " row " << row;
    }
    EXPECT_LE(threads.size(), workers + 1);
    if (workers == 0) {
      EXPECT_EQ(bands.sharedRuns(), 0u);
    } else {
      EXPECT_GT(bands.sharedRuns(), 1000u);
    }
  }
}

}  // namespace
}  // namespace qk::test
