/*
 * Finds the vertices and edges that may meet an area by listing them in the cells of a uniform
 * grid and reading back only the cells the area touches. build has to come first: it sizes the
 * grid, fills one set of cell lists for vertices and one for edges, and ranks the vertices.
 * setOrder changes the ranks alone and leaves the grid as it is. query gathers hits from both
 * grids under a fresh stamp, then puts them in order.
 */
#include "graphview/DrawIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "graphview/ViewEntry.h"

namespace qk {

namespace {

// Cells answered by the grid; beyond this the cells grow.
constexpr std::int64_t leastCell = 64;

// Rounds toward minus infinity, where plain division rounds toward zero: with b = 64, a = -1 gives
// -1, not 0. b must be positive.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

template <class Visit>
void DrawIndex::forCells(const Rectangle& box, Visit visit) const {
  // The clamp sends whatever lies past the grid to a border cell, so cell numbers stay in range:
  // with 11 columns of 100, offset 1500 gives column 10.
  auto clampColumn = [this](std::int64_t v) { return std::clamp<std::int64_t>(floorDiv(v - originX_, cell_), 0, columns_ - 1); };
  auto clampRow = [this](std::int64_t v) { return std::clamp<std::int64_t>(floorDiv(v - originY_, cell_), 0, rows_ - 1); };
  // The sides may come in either order. The larger one counts as inside: offsets 0 to 100 with
  // cells of 100 cover columns 0 and 1.
  const std::int64_t c0 = clampColumn(std::min(box.left, box.right)), c1 = clampColumn(std::max(box.left, box.right));
  const std::int64_t r0 = clampRow(std::min(box.top, box.bottom)), r1 = clampRow(std::max(box.top, box.bottom));
  for (std::int64_t r = r0; r <= r1; ++r)
    for (std::int64_t c = c0; c <= c1; ++c) visit(static_cast<std::size_t>(r * columns_ + c));
}

// The cells within lineReach of the segment: along the longer axis, per slice of one cell,
// the other coordinate's range over the slice widened by the reach on both axes.
template <class Visit>
void DrawIndex::forLineCells(const EdgeItem& edge, Visit visit) const {
  const double x1 = edge.first.x, y1 = edge.first.y, x2 = edge.second.x, y2 = edge.second.y;
  // Stepping along the longer axis keeps the slope at 1 or less, so each slice crosses few cells
  // and a diagonal lists a band, not its whole square.
  const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
  // (u, v): u along the longer axis.
  const double u1 = flat ? x1 : y1, v1 = flat ? y1 : x1, u2 = flat ? x2 : y2, v2 = flat ? y2 : x2;
  const double uMin = std::min(u1, u2), uMax = std::max(u1, u2);
  const std::int64_t uOrigin = flat ? originX_ : originY_, vOrigin = flat ? originY_ : originX_;
  const std::int64_t uCount = flat ? columns_ : rows_, vCount = flat ? rows_ : columns_;
  const double reach = lineReach;
  // u1 == u2 means both ends coincide, since u is the longer axis; the division would then be by
  // zero.
  auto vAt = [&](double u) { return u1 == u2 ? v1 : v1 + (v2 - v1) * (u - u1) / (u2 - u1); };
  const std::int64_t s0 = std::clamp<std::int64_t>(floorDiv(static_cast<std::int64_t>(std::floor(uMin - reach)) - uOrigin, cell_), 0, uCount - 1);
  const std::int64_t s1 = std::clamp<std::int64_t>(floorDiv(static_cast<std::int64_t>(std::ceil(uMax + reach)) - uOrigin, cell_), 0, uCount - 1);
  for (std::int64_t s = s0; s <= s1; ++s) {
    const double sliceStart = static_cast<double>(uOrigin + s * cell_), sliceEnd = sliceStart + cell_;
    // Widened because a pixel in this slice may belong to a point of the line just inside the next
    // one, then cut to the segment so the line is not extended past its ends.
    const double a = std::max(uMin, sliceStart - reach), b = std::min(uMax, sliceEnd + reach);
    double vLow, vHigh;
    if (a > b) {
      // Only the outermost slices can miss the segment's span; they hold the nearer end.
      const double u = sliceEnd <= uMin ? uMin : uMax;
      vLow = vHigh = vAt(u);
    } else {
      vLow = std::min(vAt(a), vAt(b));
      vHigh = std::max(vAt(a), vAt(b));
    }
    const std::int64_t t0 = std::clamp<std::int64_t>(
        floorDiv(static_cast<std::int64_t>(std::floor(vLow - reach)) - vOrigin, cell_), 0, vCount - 1);
    const std::int64_t t1 = std::clamp<std::int64_t>(
        floorDiv(static_cast<std::int64_t>(std::ceil(vHigh + reach)) - vOrigin, cell_), 0, vCount - 1);
    for (std::int64_t t = t0; t <= t1; ++t)
      visit(static_cast<std::size_t>(flat ? t * columns_ + s : s * columns_ + t));
  }
}

// cover runs twice per placed item and must visit the same cells both times, since the first pass
// reserves exactly the room the second fills. Counts are stored one place up so the running sum
// makes them offsets: counts 2, 0, 3 become 0, 2, 2, 5, and cell c owns items from start[c] up to,
// not including, start[c + 1].
template <class Cover>
void DrawIndex::fill(Grid& grid, std::size_t count, const std::vector<bool>& unplaced, Cover cover) {
  const auto cells = static_cast<std::size_t>(columns_ * rows_);
  grid.start.assign(cells + 1, 0);
  grid.items.clear();
  grid.everywhere.clear();
  // Two passes: count per cell, then place.
  for (std::size_t i = 0; i < count; ++i)
    if (!unplaced[i]) cover(i, [&](std::size_t cell) { ++grid.start[cell + 1]; });
  for (std::size_t c = 0; c < cells; ++c) grid.start[c + 1] += grid.start[c];
  grid.items.resize(grid.start[cells]);
  std::vector<std::uint32_t> next(grid.start.begin(), grid.start.end() - 1);
  for (std::size_t i = 0; i < count; ++i) {
    if (unplaced[i]) {
      grid.everywhere.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    cover(i, [&](std::size_t cell) { grid.items[next[cell]++] = static_cast<std::uint32_t>(i); });
  }
}

void DrawIndex::build(std::vector<VertexItem> vertices, std::vector<bool> vertexUnplaced, std::vector<EdgeItem> edges,
                      std::vector<bool> edgeUnplaced) {
  vertices_ = std::move(vertices);
  edges_ = std::move(edges);
  vertexLayouts_.clear();
  vertexLayouts_.resize(vertices_.size());
  edgeLayouts_.clear();
  edgeLayouts_.resize(edges_.size());
  std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
  std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
  auto extend = [&](const Rectangle& r) {
    left = std::min<std::int64_t>(left, std::min(r.left, r.right));
    top = std::min<std::int64_t>(top, std::min(r.top, r.bottom));
    right = std::max<std::int64_t>(right, std::max(r.left, r.right));
    bottom = std::max<std::int64_t>(bottom, std::max(r.top, r.bottom));
  };
  for (std::size_t i = 0; i < vertices_.size(); ++i)
    if (!vertexUnplaced[i]) extend(vertices_[i].box);
  for (std::size_t i = 0; i < edges_.size(); ++i)
    if (!edgeUnplaced[i]) extend(edges_[i].box);
  // With nothing placed the bounds are still inverted; a single point gives a valid grid of one
  // cell.
  if (left > right) left = right = top = bottom = 0;
  originX_ = left;
  originY_ = top;
  // About one cell per item, never smaller than leastCell.
  const double width = static_cast<double>(right - left + 1), height = static_cast<double>(bottom - top + 1);
  const double items = static_cast<double>(std::max<std::size_t>(1, vertices_.size() + edges_.size()));
  // An extent of 1000 by 1000 with 100 items gives cells of 100, 11 by 11 of them.
  std::int64_t cell = std::max<std::int64_t>(leastCell, static_cast<std::int64_t>(std::ceil(std::sqrt(width * height / items))));
  // A long thin extent would get far more cells than items, so doubling bounds the memory:
  // 10000000 by 1 with one item goes from 3163 to 12652, leaving 791 cells.
  while ((static_cast<std::int64_t>(width) / cell + 1) * (static_cast<std::int64_t>(height) / cell + 1) >
         2 * static_cast<std::int64_t>(items) + 1024)
    cell *= 2;
  cell_ = static_cast<std::int32_t>(std::min<std::int64_t>(cell, std::numeric_limits<std::int32_t>::max() / 2));
  columns_ = static_cast<std::int64_t>(width) / cell_ + 1;
  rows_ = static_cast<std::int64_t>(height) / cell_ + 1;
  // Both fills read the origin, cell size and cell counts, so these have to be set by now.
  fill(vertexGrid_, vertices_.size(), vertexUnplaced,
       [this](std::size_t i, auto visit) { forCells(vertices_[i].box, visit); });
  fill(edgeGrid_, edges_.size(), edgeUnplaced, [this](std::size_t i, auto visit) {
    if (edges_[i].line)
      forLineCells(edges_[i], visit);
    else
      forCells(edges_[i].box, visit);
  });
  rank_.resize(vertices_.size());
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    rank_[i] = static_cast<std::uint32_t>(i);
    vertices_[i].entry->drawSlot = static_cast<std::uint32_t>(i);
  }
  byRank_ = rank_;
  ranksDistinct_ = true;
  // Marks of 0 match no query, as the first one raises stamp_ to 1.
  vertexStamps_.assign(vertices_.size(), 0);
  edgeStamps_.assign(edges_.size(), 0);
  stamp_ = 0;
}

void DrawIndex::setOrder(const std::vector<ViewEntry*>& order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint32_t slot = order[i]->drawSlot;
    // An entry whose slot is out of range or holds another entry is passed over.
    if (slot < rank_.size() && vertices_[slot].entry == order[i]) rank_[slot] = static_cast<std::uint32_t>(i);
  }
  // The item at each rank, while no two items share one.
  byRank_.assign(rank_.size(), UINT32_MAX);
  ranksDistinct_ = true;
  for (std::size_t i = 0; i < rank_.size() && ranksDistinct_; ++i) {
    // Entries of slots 2, 0, 1 in that order give rank_ 1, 2, 0 and byRank_ 2, 0, 1. A rank out of
    // range or already taken ends the loop with byRank_ incomplete; query then sorts and does not
    // read it.
    ranksDistinct_ = rank_[i] < byRank_.size() && byRank_[rank_[i]] == UINT32_MAX;
    if (ranksDistinct_) byRank_[rank_[i]] = static_cast<std::uint32_t>(i);
  }
}

namespace {

// The hits ordered by their keys, numbers below `keys`: sorted when they are few or the keys
// not `distinct`, else read back from a bit per key, a pass over keys / 64 words instead of a
// sort (a strip's paint meets thousands of items).
template <class Key, class Item>
void orderHits(std::vector<std::uint32_t>& hits, std::size_t keys, bool distinct, std::vector<std::uint64_t>& bits,
               Key key, Item item) {
  if (hits.size() < 2) return;
  // With 6400 keys, fewer than 200 hits are sorted. The bit pass needs distinct keys, as two hits
  // sharing a key would set one bit and one of them would be lost.
  if (!distinct || hits.size() * 32 < keys) {
    std::sort(hits.begin(), hits.end(), [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    return;
  }
  bits.assign((keys + 63) / 64, 0);
  for (const std::uint32_t hit : hits) {
    const std::uint32_t k = key(hit);
    bits[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
  std::size_t n = 0;
  // Taking the lowest set bit first yields ascending keys: key 70 is bit 6 of word 1 and comes
  // back as 64 + 6.
  for (std::size_t word = 0; word < bits.size(); ++word)
    for (std::uint64_t set = bits[word]; set != 0; set &= set - 1)
      hits[n++] = item(static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(set))));
}

}  // namespace

void DrawIndex::collect(const Grid& grid, const Rectangle& area, std::vector<std::uint32_t>& stamps,
                        std::vector<std::uint32_t>& out) {
  out.assign(grid.everywhere.begin(), grid.everywhere.end());
  for (std::uint32_t i : grid.everywhere) stamps[i] = stamp_;
  // An area beside the grid meets none of its cells (the clamped border cells would answer).
  const std::int64_t gridRight = originX_ + columns_ * cell_, gridBottom = originY_ + rows_ * cell_;
  if (std::max(area.left, area.right) < originX_ || std::min<std::int64_t>(area.left, area.right) >= gridRight ||
      std::max(area.top, area.bottom) < originY_ || std::min<std::int64_t>(area.top, area.bottom) >= gridBottom)
    return;
  forCells(area, [&](std::size_t cell) {
    for (std::uint32_t k = grid.start[cell]; k < grid.start[cell + 1]; ++k) {
      const std::uint32_t i = grid.items[k];
      // An item listed in several cells is added at the first one only. Sharing a cell is enough,
      // so a hit need not truly meet the area.
      if (stamps[i] == stamp_) continue;
      stamps[i] = stamp_;
      out.push_back(i);
    }
  });
}

void DrawIndex::query(const Rectangle& area, std::vector<std::uint32_t>& vertices, std::vector<std::uint32_t>& edges) {
  // Raising the stamp makes the marks of earlier queries stale without clearing the arrays, so it
  // has to precede both collects.
  if (++stamp_ == 0) {
    // The stamps wrapped: start them afresh so no old mark reads as this query's.
    std::fill(vertexStamps_.begin(), vertexStamps_.end(), 0);
    std::fill(edgeStamps_.begin(), edgeStamps_.end(), 0);
    stamp_ = 1;
  }
  collect(vertexGrid_, area, vertexStamps_, vertices);
  collect(edgeGrid_, area, edgeStamps_, edges);
  orderHits(vertices, rank_.size(), ranksDistinct_, bits_, [this](std::uint32_t i) { return rank_[i]; },
            [this](std::uint32_t k) { return byRank_[k]; });
  auto same = [](std::uint32_t i) { return i; };
  orderHits(edges, edges_.size(), true, bits_, same, same);
}

}  // namespace qk
