// The paint's bands: every row of a run drawn once, by the caller and the workers, also when
// runs follow each other faster than the workers wake; bands cut by their work.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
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

// A pile of work in a few rows is split between bands, each taking about an equal share.
TEST(PaintBands, BandsCutByTheirWork) {
  PaintBands bands(3);
  const std::int32_t top = -50, bottom = 350;
  struct Case {
    const char* name;
    std::vector<std::array<std::int32_t, 3>> draws;  // top, bottom, work per row
  };
  const Case cases[] = {
      {"a pile of labels in a few rows", {{-60, 400, 1}, {100, 112, 900}, {104, 130, 300}}},
      {"draws partly outside the rows", {{-500, -40, 50}, {340, 900, 50}, {0, 10, 1}}},
      {"one row", {{7, 8, 1000}}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintBands::RowWork work;
    work.start(top, bottom);
    std::vector<std::int64_t> perRow(static_cast<std::size_t>(bottom - top));
    for (const auto& draw : c.draws) {
      work.add(draw[0], draw[1], static_cast<std::uint32_t>(draw[2]));
      for (std::int32_t row = std::max(draw[0], top); row < std::min(draw[1], bottom); ++row)
        perRow[static_cast<std::size_t>(row - top)] += draw[2];
    }
    std::mutex lock;
    std::vector<std::pair<std::int32_t, std::int32_t>> taken;
    std::vector<std::atomic<int>> drawn(perRow.size());
    bands.run(top, bottom, 1000, [&](std::int32_t from, std::int32_t to) {
      ASSERT_LT(from, to);
      for (std::int32_t row = from; row < to; ++row) ++drawn[static_cast<std::size_t>(row - top)];
      std::lock_guard<std::mutex> guard(lock);
      taken.emplace_back(from, to);
    }, &work);
    for (std::size_t row = 0; row < drawn.size(); ++row) ASSERT_EQ(drawn[row].load(), 1) << "row " << row;
    // No band holds more than an equal share and the row where it was cut.
    std::int64_t total = 0, largestRow = 0;
    for (const std::int64_t rowWork : perRow) total += rowWork, largestRow = std::max(largestRow, rowWork);
    const auto count = static_cast<std::int64_t>(2 * (bands.workers() + 1));
    for (const auto& [from, to] : taken) {
      std::int64_t share = 0;
      for (std::int32_t row = from; row < to; ++row) share += perRow[static_cast<std::size_t>(row - top)];
      EXPECT_LE(share, total / count + largestRow) << "rows " << from << " to " << to;
    }
    if (total == 0) {
      EXPECT_EQ(taken.size(), static_cast<std::size_t>(count)) << "rows shared evenly";
    }
  }
}

}  // namespace
}  // namespace qk::test
