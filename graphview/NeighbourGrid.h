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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qk {

class NeighbourGrid {
 public:
  // Sorts the n points (x[i], y[i]) into cells for neighbours closer than `reach`; the
  // coordinates must stay in place, unchanged, while near() is used.
  void build(const float* x, const float* y, std::size_t n, float reach);
  // Calls mark(j, near) for the points j in the cells around point i, in cell order, with
  // near true where (x[j] - x[i])² + (y[j] - y[i])² (computed in float) is below `reach2`,
  // at most reach²; every point that is near comes, some may come twice, and at the end
  // comes mark(i, false).
  template <class Mark>
  void near(std::size_t i, float reach2, Mark mark) const {
    const float xi = x_[i], yi = y_[i];
    const std::size_t column = column_[i], row = row_[i];
    const std::size_t firstRow = row >= span_ ? row - span_ : 0;
    const std::size_t lastRow = row + span_ < rows_ ? row + span_ : rows_ - 1;
    const float* const sx = sortedX_.data();
    const float* const sy = sortedY_.data();
    const std::uint32_t* const order = order_.data();
#if defined(__SSE2__)
    const __m128 x4 = _mm_set1_ps(xi), y4 = _mm_set1_ps(yi), reach4 = _mm_set1_ps(reach2);
#endif
    for (std::size_t r = firstRow; r <= lastRow; ++r) {
      const std::size_t away = rowSpan_[r > row ? r - row : row - r];
      const std::size_t firstColumn = column >= away ? column - away : 0;
      const std::size_t lastColumn = column + away < columns_ ? column + away : columns_ - 1;
      // The cells of one row from firstColumn to lastColumn are one run of sorted points.
      const std::size_t end = start_[r * columns_ + lastColumn + 1];
      std::size_t p = start_[r * columns_ + firstColumn];
#if defined(__SSE2__)
      // Four points at a time, reading up to three points past the run (the sorted points
      // have three more at the end): each point's mark depends on the point alone, so a
      // point marked twice is marked alike.
      for (; p < end; p += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(sx + p), x4);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(sy + p), y4);
        const int inside = _mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), reach4));
        mark(order[p], (inside & 1) != 0);
        mark(order[p + 1], (inside & 2) != 0);
        mark(order[p + 2], (inside & 4) != 0);
        mark(order[p + 3], (inside & 8) != 0);
      }
#endif
      for (; p < end; ++p) {
        const float dx = sx[p] - xi;
        const float dy = sy[p] - yi;
        mark(order[p], dx * dx + dy * dy < reach2);
      }
    }
    mark(static_cast<std::uint32_t>(i), false);
  }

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
