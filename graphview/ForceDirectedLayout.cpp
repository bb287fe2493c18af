#include "graphview/ForceDirectedLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace qk {

namespace {

const char* const requirementText = "ForceDirectedLayout requires the following vertex properties:\n\tX, Y";

// Floats per 32 bytes: every array of the work block starts 32-byte aligned.
constexpr std::size_t floatsPerLine = 8;

std::size_t roundedUp(std::size_t count) { return (count + floatsPerLine - 1) / floatsPerLine * floatsPerLine; }

// The calling thread's generator state; every thread starts at 1.
thread_local std::uint32_t randomState = 1;

}  // namespace

std::int32_t ForceDirectedLayout::nextRandom() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<std::int32_t>((randomState >> 16) & 0x7FFF);
}

void ForceDirectedLayout::FreeAligned::operator()(float* block) const { std::free(block); }

ForceDirectedLayout::FloatBlock ForceDirectedLayout::allocate(std::size_t count) {
  const std::size_t bytes = std::max<std::size_t>(roundedUp(count), floatsPerLine) * sizeof(float);
  void* block = std::aligned_alloc(32, bytes);
  if (block == nullptr) throw std::bad_alloc();
  return FloatBlock(static_cast<float*>(block));
}

ForceDirectedLayout::ForceDirectedLayout(GraphView* view, std::int32_t separation, std::int32_t maxIterations)
    : Layout(view), separation(separation), maxIterations(maxIterations) {
  const float s = static_cast<float>(separation);
  const float threeSeparations = s * 3.0f;
  restLength = threeSeparations * 0.25f;
  restLengthSquared = restLength * restLength;
  stepFactor = s / 1000.0f;
  largestMove = s * 0.5f;
  repulsionRange = s * 3.0f;
  repulsionRangeSquared = repulsionRange * repulsionRange;
  springCap = s * 3.0f;
  springCapSquared = springCap * springCap;
  randomOffset = s * 0.5f + 0.1f;
}

ForceDirectedLayout::~ForceDirectedLayout() = default;

void ForceDirectedLayout::arrange() {
  if (separation > 15000) throw std::runtime_error("Separation is too big");
  if (separation < 1) throw std::runtime_error("Separation is too small");
  if (graph_ == nullptr || graph_->order() == 0) return;
  if (!hasRequiredProperties()) throw std::runtime_error(requirementText);
  vertices_ = membersInIdOrder(*graph_);
  n_ = vertices_.size();
  const std::size_t stride = roundedUp(n_);
  positions_ = allocate(2 * stride);
  work_ = allocate(8 * stride);
  x_ = positions_.get();
  y_ = x_ + stride;
  float** const arrays[] = {&forceX_, &forceY_, &moveX_, &moveY_, &moved_, &dx_, &dy_, &d2_};
  for (std::size_t a = 0; a < 8; ++a) *arrays[a] = work_.get() + a * stride;
  indexOf_.clear();
  indexOf_.reserve(n_);
  for (std::size_t i = 0; i < n_; ++i) {
    x_[i] = static_cast<float>(getX(vertices_[i]));
    y_[i] = static_cast<float>(getY(vertices_[i]));
    indexOf_[vertices_[i]->id()] = i;
  }
  iterate();
  translateToMargins();
  writeBack();
}

void ForceDirectedLayout::iterate() {
  randomScale = static_cast<float>(separation) / 32767.0f;
  std::fill(work_.get(), work_.get() + 8 * roundedUp(n_), 0.0f);
  std::int32_t iterations = 0;
  float averageMoved = 0.0f;
  do {
    std::fill(forceX_, forceX_ + n_, 0.0f);
    std::fill(forceY_, forceY_ + n_, 0.0f);
    for (std::size_t k = 0; k < n_; ++k) {
      repel(k);
      attract(k);
    }
    for (std::size_t i = 0; i < n_; ++i) {
      moveX_[i] = forceX_[i] * stepFactor;
      moveY_[i] = forceY_[i] * stepFactor;
    }
    limitMoves();
    // The totals add up over all iterations: the test is on the average distance moved
    // since the start.
    float sum = 0.0f;
    for (std::size_t i = 0; i < n_; ++i) {
      x_[i] += moveX_[i];
      y_[i] += moveY_[i];
      moved_[i] += std::sqrt(moveX_[i] * moveX_[i] + moveY_[i] * moveY_[i]);
      sum += moved_[i];
    }
    averageMoved = sum / static_cast<float>(n_);
    ++iterations;
  } while (averageMoved > 0.5f && iterations < maxIterations);
}

float ForceDirectedLayout::randomOffsetInto(float& dx, float& dy) {
  dx = static_cast<float>(nextRandom()) * randomScale - randomOffset;
  dy = static_cast<float>(nextRandom()) * randomScale - randomOffset;
  const float d2 = dx * dx + dy * dy;
  return d2 == 0.0f ? 1.0f : d2;
}

void ForceDirectedLayout::repel(std::size_t k) {
  const float xk = x_[k], yk = y_[k];
  float* __restrict dx = dx_;
  float* __restrict dy = dy_;
  float* __restrict d2 = d2_;
  const float* __restrict x = x_;
  const float* __restrict y = y_;
  for (std::size_t j = k + 1; j < n_; ++j) {
    dx[j] = x[j] - xk;
    dy[j] = y[j] - yk;
    d2[j] = dx[j] * dx[j] + dy[j] * dy[j];
  }
  // Coincident pairs get their random offsets first, in index order, as a single pass would.
  for (std::size_t j = k + 1; j < n_; ++j)
    if (d2[j] < 1.0f) d2[j] = randomOffsetInto(dx[j], dy[j]);
  // Each pair's force: stored in dx, dy (0 out of range), then added to both vertices.
  float* __restrict forceX = forceX_;
  float* __restrict forceY = forceY_;
  const float range2 = repulsionRangeSquared, k2 = restLengthSquared;
  // The division runs for every pair (d² is never 0 here) and the range test is a select,
  // so the loop has no branch and vectorises (the file is built without trapping math).
  for (std::size_t j = k + 1; j < n_; ++j) {
    const float quotient = k2 / d2[j];
    const float f = d2[j] < range2 ? quotient : 0.0f;
    dx[j] *= f;
    dy[j] *= f;
    forceX[j] += dx[j];
    forceY[j] += dy[j];
  }
  float fx = forceX_[k], fy = forceY_[k];
  for (std::size_t j = k + 1; j < n_; ++j) {
    fx -= dx[j];
    fy -= dy[j];
  }
  forceX_[k] = fx;
  forceY_[k] = fy;
}

void ForceDirectedLayout::attract(std::size_t k) {
  Vertex* vertex = vertices_[k];
  for (const Edge* edge : graph_->incidentEdges(vertex)) {
    if (edge->first()->id() != vertex->id() || edge->second()->id() == vertex->id()) continue;
    const auto found = indexOf_.find(edge->second()->id());
    if (found == indexOf_.end()) throw std::logic_error("Error in ForceDirectedLayout::arrange()");
    const std::size_t j = found->second;
    float dx = x_[j] - x_[k];
    float dy = y_[j] - y_[k];
    float d2 = dx * dx + dy * dy;
    if (d2 < 1.0f) d2 = randomOffsetInto(dx, dy);
    float d;
    if (d2 > springCapSquared) {
      d = springCap;
      d2 = springCapSquared;
    } else {
      d = std::sqrt(d2);
    }
    const float f = ((d2 - restLengthSquared) / restLength) / d;
    forceX_[k] += f * dx;
    forceY_[k] += f * dy;
    forceX_[j] -= f * dx;
    forceY_[j] -= f * dy;
  }
}

void ForceDirectedLayout::limitMoves() {
  const float m = largestMove;
  for (std::size_t i = 0; i < n_; ++i) {
    float& mx = moveX_[i];
    float& my = moveY_[i];
    if (mx > m) {
      my = (m / mx) * my;
      mx = m;
    } else if (mx < -m) {
      my = -((m / mx) * my);
      mx = -m;
    }
    if (my > m) {
      mx = (m / my) * mx;
      my = m;
    } else if (my < -m) {
      mx = -((m / my) * mx);
      my = -m;
    }
  }
}

void ForceDirectedLayout::translateToMargins() {
  const float left = *std::min_element(x_, x_ + n_);
  const float top = *std::min_element(y_, y_ + n_);
  const float dx = static_cast<float>(marginX) - left;
  const float dy = static_cast<float>(marginY) - top;
  if (std::fabs(dx) >= 1.0f)
    for (std::size_t i = 0; i < n_; ++i) x_[i] += dx;
  if (std::fabs(dy) >= 1.0f)
    for (std::size_t i = 0; i < n_; ++i) y_[i] += dy;
}

void ForceDirectedLayout::writeBack() {
  for (std::size_t i = 0; i < n_; ++i)
    setPosition(vertices_[i], static_cast<std::int32_t>(x_[i]), static_cast<std::int32_t>(y_[i]));
}

}  // namespace qk
