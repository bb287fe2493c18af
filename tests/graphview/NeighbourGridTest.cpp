// The neighbour grid finds exactly the points a comparison of every pair finds, however the
// points are spread (crowded, far apart so that the cells widen, with coordinates that are
// not numbers); the index set lists what was written to it in ascending order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "graphview/IndexSet.h"
#include "graphview/NeighbourGrid.h"

namespace qk::test {
namespace {

struct Points {
  std::vector<float> x, y;
};

// A fixed generator's points in a square of the given side, shifted by `offset`.
Points scatteredPoints(std::size_t count, float side, float offset = 0.0f) {
  Points points;
  std::uint32_t state = 7;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
  };
  for (std::size_t i = 0; i < count; ++i) {
    points.x.push_back(offset + next() * side);
    points.y.push_back(offset + next() * side);
  }
  return points;
}

// For every point, the grid's marks (the last one written per point) against the pairs a
// comparison of every pair accepts with the same float arithmetic.
void expectSameAsEveryPair(const Points& points, float reach) {
  const std::size_t n = points.x.size();
  NeighbourGrid grid;
  grid.build(points.x.data(), points.y.data(), n, reach);
  const float reach2 = reach * reach;
  std::vector<char> marked(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::fill(marked.begin(), marked.end(), 0);
    grid.near(i, reach2, [&](std::uint32_t j, bool near) { marked[j] = near; });
    for (std::size_t j = 0; j < n; ++j) {
      const float dx = points.x[j] - points.x[i];
      const float dy = points.y[j] - points.y[i];
      const bool expected = j != i && dx * dx + dy * dy < reach2;
      ASSERT_EQ(marked[j] != 0, expected) << "point " << i << ", neighbour " << j;
    }
  }
}

TEST(NeighbourGrid, FindsWhatEveryPairFinds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Points points;
    float reach;
  };
  Points crowded = scatteredPoints(400, 300.0f);
  Points farApart = scatteredPoints(300, 3.0e6f);
  // A close cluster and a few points very far off: the cells widen to stay few.
  Points outliers = scatteredPoints(200, 500.0f);
  for (const float far : {-2.0e9f, 1.0e9f, 3.0e9f}) {
    outliers.x.push_back(far);
    outliers.y.push_back(100.0f);
  }
  Points notNumbers = scatteredPoints(100, 400.0f);
  notNumbers.x[3] = nan;
  notNumbers.y[10] = nan;
  notNumbers.x[20] = infinity;
  notNumbers.y[21] = -infinity;
  Points coincident{std::vector<float>(50, 5.0f), std::vector<float>(50, -5.0f)};
  const Case cases[] = {{"crowded", crowded, 240.0f},
                        {"far apart", farApart, 240.0f},
                        {"outliers", outliers, 240.0f},
                        {"not numbers", notNumbers, 240.0f},
                        {"coincident", coincident, 3.0f},
                        {"one point", Points{{1.0f}, {2.0f}}, 240.0f},
                        {"small reach", scatteredPoints(300, 100.0f, -50.0f), 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameAsEveryPair(c.points, c.reach);
  }
}

TEST(IndexSet, ListsWhatWasWrittenInAscendingOrderAndEmpties) {
  // Bounds on and off a multiple of 64 and of 512, sets from empty to full.
  for (const std::size_t bound : {1u, 63u, 64u, 65u, 511u, 512u, 1000u}) {
    IndexSet set;
    set.reset(bound);
    std::vector<std::uint32_t> listed(bound);
    for (const std::size_t every : {0u, 1u, 2u, 7u, 64u, 100u}) {
      std::vector<std::uint32_t> expected;
      IndexSet::Writer write = set.writer();
      for (std::uint32_t index = static_cast<std::uint32_t>(bound); index-- > 0;) {
        const bool member = every != 0 && (index % every == 0 || index == bound - 1);
        // Written twice, the last writing counts.
        write(index, !member);
        write(index, member);
        if (member) expected.insert(expected.begin(), index);
      }
      const std::size_t count = set.drain(listed.data());
      EXPECT_EQ(std::vector<std::uint32_t>(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(count)), expected)
          << "bound " << bound << ", every " << every;
      EXPECT_EQ(set.drain(listed.data()), 0u) << "bound " << bound << ", every " << every;
    }
  }
}

}  // namespace
}  // namespace qk::test
