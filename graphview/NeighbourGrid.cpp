#include "graphview/NeighbourGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qk {

namespace {

// Cells per reach: finer cells scan fewer points outside the reach, more rows per point.
constexpr double cellsPerReach = 4.0;

// Points past the end that near() may read.
constexpr std::size_t padding = 3;

// The box of the finite coordinates; [0, 0] when there is none.
void finiteRange(const float* values, std::size_t n, double& low, double& high) {
  float least = std::numeric_limits<float>::infinity(), most = -least;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) continue;
    least = std::min(least, values[i]);
    most = std::max(most, values[i]);
  }
  if (!(least <= most)) least = most = 0.0f;
  low = least;
  high = most;
}

}  // namespace

void NeighbourGrid::build(const float* x, const float* y, std::size_t n, float reach) {
  x_ = x;
  y_ = y;
  double right = 0.0, bottom = 0.0;
  finiteRange(x, n, left_, right);
  finiteRange(y, n, top_, bottom);
  // Every pair closer than the reach in float lies within `span_` cells; the slack covers
  // the rounding of the differences and of the cell arithmetic.
  const double wide = static_cast<double>(reach) * 1.01 + 1.0;
  const double width = right - left_, height = bottom - top_;
  const double most = 8.0 * static_cast<double>(n) + 1024.0;
  cell_ = wide / cellsPerReach;
  if ((width / cell_ + 1.0) * (height / cell_ + 1.0) > most)
    cell_ = std::max({cell_, 2.0 * width / most, 2.0 * height / most, 2.0 * std::sqrt(width * height / most)});
  // Rows a cells away need the columns b cells away where the nearest points of the two
  // cells, (|a| - 1) and (|b| - 1) cells apart, are closer than the reach.
  const double reachCells = wide / cell_;
  span_ = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(reachCells)), 1);
  rowSpan_.resize(span_ + 1);
  for (std::size_t a = 0; a <= span_; ++a) {
    const double rowGap = a > 0 ? static_cast<double>(a - 1) : 0.0;
    const double left = reachCells * reachCells - rowGap * rowGap;
    rowSpan_[a] = left > 0.0 ? std::min(static_cast<std::size_t>(std::sqrt(left)) + 1, span_) : 0;
  }
  columns_ = static_cast<std::size_t>(width / cell_) + 1;
  rows_ = static_cast<std::size_t>(height / cell_) + 1;

  // A counting sort by cell, which keeps ascending index order within each cell.
  const std::size_t cells = columns_ * rows_;
  column_.resize(n);
  row_.resize(n);
  start_.assign(cells + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    column_[i] = static_cast<std::uint32_t>(cellIndex(x[i], left_, columns_));
    row_[i] = static_cast<std::uint32_t>(cellIndex(y[i], top_, rows_));
    ++start_[row_[i] * columns_ + column_[i] + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
  next_.assign(start_.begin(), start_.end() - 1);
  order_.resize(n + padding);
  sortedX_.resize(n + padding);
  sortedY_.resize(n + padding);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = next_[row_[i] * columns_ + column_[i]]++;
    order_[p] = static_cast<std::uint32_t>(i);
    sortedX_[p] = x[i];
    sortedY_[p] = y[i];
  }
  // Copies of the last sorted point, for reading past the end.
  for (std::size_t p = n; p < n + padding && n > 0; ++p) {
    order_[p] = order_[n - 1];
    sortedX_[p] = sortedX_[n - 1];
    sortedY_[p] = sortedY_[n - 1];
  }
}

std::size_t NeighbourGrid::cellIndex(float value, double origin, std::size_t cells) const {
  const double at = (static_cast<double>(value) - origin) / cell_;
  if (!(at >= 0.0)) return 0;
  if (at >= static_cast<double>(cells)) return cells - 1;
  return static_cast<std::size_t>(at);
}

}  // namespace qk
