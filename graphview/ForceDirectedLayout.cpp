#include "graphview/ForceDirectedLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

#include "graphview/WorkerTeam.h"

namespace qk {

namespace {

const char* const requirementText = "ForceDirectedLayout requires the following vertex properties:\n\tX, Y";

// The calling thread's generator state; every thread starts at 1.
thread_local std::uint32_t randomState = 1;

// Below this many vertices an iteration is too short to share out.
constexpr std::size_t verticesPerThread = 1000;
constexpr std::size_t mostThreads = 8;

// Cell rows and columns are clamped to ±2^30 so that a key and its neighbours' keys fit.
constexpr double cellLimit = 1073741824.0;

std::uint64_t cellKey(double row, double column) {
  const auto part = [](double value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::clamp(value, -cellLimit, cellLimit)) + (1LL << 31));
  };
  return part(row) << 32 | part(column);
}

}  // namespace

std::int32_t ForceDirectedLayout::nextRandom() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<std::int32_t>((randomState >> 16) & 0x7FFF);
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
  x_.assign(n_, 0.0f);
  y_.assign(n_, 0.0f);
  indexOf_.clear();
  indexOf_.reserve(n_);
  for (std::size_t i = 0; i < n_; ++i) {
    x_[i] = static_cast<float>(getX(vertices_[i]));
    y_[i] = static_cast<float>(getY(vertices_[i]));
    indexOf_[vertices_[i]->id()] = i;
  }
  collectSprings();
  std::size_t members = threads;
  if (members == 0) {
    const std::size_t processors = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    members = std::min({processors, mostThreads, std::max<std::size_t>(n_ / verticesPerThread, 1)});
  }
  WorkerTeam team(std::min(members, n_));
  iterate(team);
  translateToMargins();
  writeBack();
}

void ForceDirectedLayout::collectSprings() {
  springs_.clear();
  springStart_.assign(n_ + 1, 0);
  brokenVertex_ = n_;
  for (std::size_t k = 0; k < n_ && brokenVertex_ == n_; ++k) {
    Vertex* vertex = vertices_[k];
    for (const Edge* edge : graph_->incidentEdges(vertex)) {
      if (edge->first()->id() != vertex->id() || edge->second()->id() == vertex->id()) continue;
      const auto found = indexOf_.find(edge->second()->id());
      if (found == indexOf_.end()) {
        brokenVertex_ = k;
        break;
      }
      springs_.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(found->second), 0, 0, 0, 0, 0});
    }
    springStart_[k + 1] = springs_.size();
  }
  for (std::size_t k = brokenVertex_ + 1; k < n_; ++k) springStart_[k + 1] = springs_.size();
  // The springs ending at each vertex, by a counting sort that keeps their order.
  incomingStart_.assign(n_ + 1, 0);
  for (const Spring& spring : springs_) ++incomingStart_[spring.to + 1];
  for (std::size_t i = 0; i < n_; ++i) incomingStart_[i + 1] += incomingStart_[i];
  incoming_.resize(springs_.size());
  std::vector<std::size_t> filled(incomingStart_.begin(), incomingStart_.end() - 1);
  for (std::size_t s = 0; s < springs_.size(); ++s) incoming_[filled[springs_[s].to]++] = s;
}

std::size_t ForceDirectedLayout::shareBegin(std::size_t share) const { return n_ * share / shares_.size(); }

void ForceDirectedLayout::iterate(WorkerTeam& team) {
  randomScale = static_cast<float>(separation) / 32767.0f;
  moved_.assign(n_, 0.0f);
  shares_.assign(team.size(), Share());
  pairs_.assign(n_, nullptr);
  pairOffset_.assign(n_, 0);
  pairCount_.assign(n_, 0);
  // Wide enough that every pair the range test accepts in float lies in neighbouring cells.
  cellSize_ = static_cast<double>(repulsionRange) * 1.01 + 1.0;
  sorted_ = false;
  const std::function<void(std::size_t)> find = [this](std::size_t share) { findPairs(share); };
  const std::function<void(std::size_t)> moveShare = [this](std::size_t share) { move(share); };
  std::int32_t iterations = 0;
  float averageMoved = 0.0f;
  do {
    sortByCell();
    team.run(find);
    drawRandomOffsets();
    computeSprings();
    team.run(moveShare);
    // The totals add up over all iterations: the test is on the average distance moved
    // since the start.
    float sum = 0.0f;
    for (std::size_t i = 0; i < n_; ++i) sum += moved_[i];
    averageMoved = sum / static_cast<float>(n_);
    ++iterations;
  } while (averageMoved > 0.5f && iterations < maxIterations);
}

void ForceDirectedLayout::sortByCell() {
  keyOf_.resize(n_);
  for (std::size_t i = 0; i < n_; ++i)
    keyOf_[i] = cellKey(std::floor(static_cast<double>(y_[i]) / cellSize_),
                        std::floor(static_cast<double>(x_[i]) / cellSize_));
  const auto before = [this](std::uint32_t a, std::uint32_t b) {
    return keyOf_[a] != keyOf_[b] ? keyOf_[a] < keyOf_[b] : a < b;
  };
  // The vertices move little per iteration, so the last order needs few exchanges; a
  // fresh or much changed order is sorted in full.
  std::size_t exchanges = 0;
  if (sorted_) {
    for (std::size_t p = 1; p < n_ && exchanges <= 8 * n_; ++p)
      for (std::size_t q = p; q > 0 && before(byCell_[q], byCell_[q - 1]); --q, ++exchanges)
        std::swap(byCell_[q], byCell_[q - 1]);
  }
  if (!sorted_ || exchanges > 8 * n_) {
    byCell_.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) byCell_[i] = static_cast<std::uint32_t>(i);
    std::sort(byCell_.begin(), byCell_.end(), before);
    sorted_ = true;
  }
  cellKeys_.resize(n_);
  for (std::size_t p = 0; p < n_; ++p) cellKeys_[p] = keyOf_[byCell_[p]];
}

void ForceDirectedLayout::findPairs(std::size_t share) {
  Share& found = shares_[share];
  found.pairs.clear();
  found.coincidentPairs.clear();
  found.coincidentSprings.clear();
  const float range2 = repulsionRangeSquared;
  const float* x = x_.data();
  const float* y = y_.data();
  const std::uint64_t row = std::uint64_t{1} << 32;
  for (std::size_t i = shareBegin(share); i < shareBegin(share + 1); ++i) {
    const std::size_t first = found.pairs.size();
    const std::uint64_t key = keyOf_[i];
    for (const std::uint64_t rowKey : {key - row, key, key + row}) {
      auto p = std::lower_bound(cellKeys_.begin(), cellKeys_.end(), rowKey - 1);
      for (; p != cellKeys_.end() && *p <= rowKey + 1; ++p) {
        const std::uint32_t j = byCell_[static_cast<std::size_t>(p - cellKeys_.begin())];
        if (j == i) continue;
        // The difference of the later vertex to the earlier one, as the pair's pass takes it.
        const std::size_t low = std::min<std::size_t>(i, j), high = std::max<std::size_t>(i, j);
        const float dx = x[high] - x[low];
        const float dy = y[high] - y[low];
        const float d2 = dx * dx + dy * dy;
        if (d2 < range2) found.pairs.push_back({j, dx, dy, d2});
      }
    }
    std::sort(found.pairs.begin() + static_cast<std::ptrdiff_t>(first), found.pairs.end(),
              [](const Pair& a, const Pair& b) { return a.other < b.other; });
    for (std::size_t p = first; p < found.pairs.size(); ++p)
      if (found.pairs[p].other > i && found.pairs[p].d2 < 1.0f)
        found.coincidentPairs.emplace_back(static_cast<std::uint32_t>(i), p);
    pairOffset_[i] = first;
    pairCount_[i] = static_cast<std::uint32_t>(found.pairs.size() - first);
    for (std::size_t s = springStart_[i]; s < springStart_[i + 1]; ++s) {
      Spring& spring = springs_[s];
      spring.dx = x[spring.to] - x[spring.from];
      spring.dy = y[spring.to] - y[spring.from];
      spring.d2 = spring.dx * spring.dx + spring.dy * spring.dy;
      if (spring.d2 < 1.0f) found.coincidentSprings.push_back(s);
    }
  }
  for (std::size_t i = shareBegin(share); i < shareBegin(share + 1); ++i) pairs_[i] = found.pairs.data() + pairOffset_[i];
}

void ForceDirectedLayout::drawRandomOffsets() {
  for (Share& found : shares_) {
    auto pair = found.coincidentPairs.begin();
    auto spring = found.coincidentSprings.begin();
    for (;;) {
      // Vertex k's pairs come before its springs.
      const std::size_t pairVertex = pair != found.coincidentPairs.end() ? pair->first : n_;
      const std::size_t springVertex = spring != found.coincidentSprings.end() ? springs_[*spring].from : n_;
      const std::size_t k = std::min(pairVertex, springVertex);
      if (k >= n_ || k > brokenVertex_) break;
      if (pairVertex == k) {
        Pair& near = found.pairs[pair->second];
        near.d2 = randomOffsetInto(near.dx, near.dy);
        // The same pair as the later vertex lists it.
        Pair* const others = pairs_[near.other];
        Pair* const mirror = std::lower_bound(others, others + pairCount_[near.other], k,
                                              [](const Pair& a, std::size_t index) { return a.other < index; });
        *mirror = {static_cast<std::uint32_t>(k), near.dx, near.dy, near.d2};
        ++pair;
      } else {
        Spring& coincident = springs_[*spring];
        coincident.d2 = randomOffsetInto(coincident.dx, coincident.dy);
        ++spring;
      }
    }
  }
  if (brokenVertex_ < n_) throw std::logic_error("Error in ForceDirectedLayout::arrange()");
}

void ForceDirectedLayout::computeSprings() {
  for (Spring& spring : springs_) {
    float d2 = spring.d2;
    float d;
    if (d2 > springCapSquared) {
      d = springCap;
      d2 = springCapSquared;
    } else {
      d = std::sqrt(d2);
    }
    const float f = ((d2 - restLengthSquared) / restLength) / d;
    spring.forceX = f * spring.dx;
    spring.forceY = f * spring.dy;
  }
}

void ForceDirectedLayout::move(std::size_t share) {
  const float k2 = restLengthSquared;
  for (std::size_t i = shareBegin(share); i < shareBegin(share + 1); ++i) {
    // The forces in the order a single pass adds them: for each earlier vertex its pair
    // with i and then its springs to i; i's own pairs with later vertices; i's springs;
    // the later vertices' springs to i.
    float fx = 0.0f, fy = 0.0f;
    const Pair* pair = pairs_[i];
    const Pair* const pairsEnd = pair + pairCount_[i];
    std::size_t in = incomingStart_[i];
    const std::size_t inEnd = incomingStart_[i + 1];
    const auto pull = [&](std::size_t before) {
      for (; in < inEnd && springs_[incoming_[in]].from < before; ++in) {
        fx -= springs_[incoming_[in]].forceX;
        fy -= springs_[incoming_[in]].forceY;
      }
    };
    for (; pair != pairsEnd && pair->other < i; ++pair) {
      pull(pair->other);
      const float f = k2 / pair->d2;
      fx += pair->dx * f;
      fy += pair->dy * f;
    }
    pull(i);
    for (; pair != pairsEnd; ++pair) {
      const float f = k2 / pair->d2;
      fx -= pair->dx * f;
      fy -= pair->dy * f;
    }
    for (std::size_t s = springStart_[i]; s < springStart_[i + 1]; ++s) {
      fx += springs_[s].forceX;
      fy += springs_[s].forceY;
    }
    pull(n_);
    float mx = fx * stepFactor;
    float my = fy * stepFactor;
    limitMove(mx, my);
    x_[i] += mx;
    y_[i] += my;
    moved_[i] += std::sqrt(mx * mx + my * my);
  }
}

float ForceDirectedLayout::randomOffsetInto(float& dx, float& dy) {
  dx = static_cast<float>(nextRandom()) * randomScale - randomOffset;
  dy = static_cast<float>(nextRandom()) * randomScale - randomOffset;
  const float d2 = dx * dx + dy * dy;
  return d2 == 0.0f ? 1.0f : d2;
}

void ForceDirectedLayout::limitMove(float& mx, float& my) const {
  const float m = largestMove;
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

void ForceDirectedLayout::translateToMargins() {
  const float left = *std::min_element(x_.begin(), x_.end());
  const float top = *std::min_element(y_.begin(), y_.end());
  const float dx = static_cast<float>(marginX) - left;
  const float dy = static_cast<float>(marginY) - top;
  if (std::fabs(dx) >= 1.0f)
    for (float& x : x_) x += dx;
  if (std::fabs(dy) >= 1.0f)
    for (float& y : y_) y += dy;
}

void ForceDirectedLayout::writeBack() {
  for (std::size_t i = 0; i < n_; ++i)
    setPosition(vertices_[i], static_cast<std::int32_t>(x_[i]), static_cast<std::int32_t>(y_[i]));
}

}  // namespace qk
