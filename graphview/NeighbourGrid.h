#pragma once
// qk::NeighbourGrid: points sorted into square cells so that the points within a given
// reach of one point are found by scanning the few cells around it. The cells cover the
// points' bounding box, row by row; a row of neighbouring cells is one run of the sorted
// points, and within a cell the points keep ascending index order.
//
// The cells are a quarter of the reach wide, and wider where the points spread over more
// cells than a small multiple of their count (then more points are scanned, never fewer
// found). Points with a coordinate that is not a number land in the first cell.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qk {

class NeighbourGrid {
 public:
  // Sorts the n points (x[i], y[i]) into cells for neighbours closer than `reach`; the
  // coordinates must stay in place, unchanged, while near() is used.
  void build(const float* x, const float* y, std::size_t n, float reach);
  // Writes to `found` every point j other than i with (x[j] - x[i])² + (y[j] - y[i])² below
  // `reach2` (computed in float, at most reach²), in cell order; answers how many. `found`
  // holds room for every point.
  std::size_t near(std::size_t i, float reach2, std::uint32_t* found) const;

 private:
  // The column or row of a coordinate, clamped to the grid.
  std::size_t cellIndex(float value, double origin, std::size_t cells) const;

  const float* x_ = nullptr;
  const float* y_ = nullptr;
  double cell_ = 1.0;
  double left_ = 0.0, top_ = 0.0;
  std::size_t columns_ = 1, rows_ = 1;
  // How many cells either side of a point's cell the reach can span: rows, and columns in
  // the rows by their distance.
  std::size_t span_ = 1;
  std::vector<std::size_t> rowSpan_;
  // Each point's column and row; the first sorted point of each cell (one more entry for
  // the end) and the next free place of each while sorting; the points in cell order with
  // their coordinates.
  std::vector<std::uint32_t> column_, row_;
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> order_;
  std::vector<float> sortedX_, sortedY_;
};

}  // namespace qk
