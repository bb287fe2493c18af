/*
 * Arranges a graph by repeated force steps on arrays indexed in identifier order, then writes the
 * positions back once at the end, so an exception during the steps leaves the graph's positions as
 * they were. arrange() loads the positions, gathers the springs, runs iterate() and shifts the
 * result. Within an iteration the team reads x_ and y_ while writing nextX_ and nextY_, and the
 * two are swapped only when every vertex has moved. Vertices that need random offsets go through
 * finishWaiting(), which draws on the calling thread before the team resumes.
 */
#include "graphview/ForceDirectedLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "graphview/WorkerTeam.h"
#include "platform/base/Processors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qk {

namespace {

const char* const requirementText = "ForceDirectedLayout requires the following vertex properties:\n\tX, Y";

// The calling thread's generator state; every thread starts at 1.
thread_local std::uint32_t randomState = 1;

// Below this many vertices per thread an iteration is too short to share out.
constexpr std::size_t verticesPerThread = 250;
// Caps the automatic choice only; a nonzero `threads` is limited by the number of vertices alone.
constexpr std::size_t mostThreads = 8;

// Vertices handed out to a thread at a time.
constexpr std::size_t verticesPerRun = 32;

// Sorting these keys orders pairs by the lower index and then the higher, which finishWaiting()
// and drawnOffset() rely on. Both indices must fit in 32 bits.
std::uint64_t pairKey(std::size_t low, std::size_t high) { return std::uint64_t{low} << 32 | high; }

}  // namespace

// The state wraps modulo 2^32 and its bits 16 to 30 are the result. The starting state 1 becomes
// 2745024, so a thread's first number is 41.
std::int32_t ForceDirectedLayout::nextRandom() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<std::int32_t>((randomState >> 16) & 0x7FFF);
}

ForceDirectedLayout::ForceDirectedLayout(GraphView* view, std::int32_t separation, std::int32_t maxIterations)
    : Layout(view), separation(separation), maxIterations(maxIterations) {
  // A separation of 100 gives a rest length of 75, a step factor of 0.1, a largest move of 50 and
  // a range and spring cap of 300. These are computed once here; assigning `separation` later does
  // not update them, while iterate() derives randomScale anew.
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
  // With `threads` at 0, 1000 vertices ask for 4 threads and fewer than 500 for one, within the
  // processor and fixed limits.
  std::size_t members = threads;
  if (members == 0) {
    members = std::min({processorThreads(), mostThreads, std::max<std::size_t>(n_ / verticesPerThread, 1)});
  }
  WorkerTeam team(std::min(members, n_));
  iterate(team);
  translateToMargins();
  writeBack();
}

std::size_t ForceDirectedLayout::processorThreads() {
  return usableProcessors();
}

void ForceDirectedLayout::collectSprings() {
  springFrom_.clear();
  springTo_.clear();
  springStart_.assign(n_ + 1, 0);
  brokenVertex_ = n_;
  for (std::size_t k = 0; k < n_ && brokenVertex_ == n_; ++k) {
    Vertex* vertex = vertices_[k];
    for (const Edge* edge : graph_->incidentEdges(vertex)) {
      // An edge is taken only at its first end, so it yields one spring although both ends list
      // it. Self-loops have no direction to pull in and are skipped.
      if (edge->first()->id() != vertex->id() || edge->second()->id() == vertex->id()) continue;
      const auto found = indexOf_.find(edge->second()->id());
      if (found == indexOf_.end()) {
        // The search ends here but nothing is thrown yet: the springs found so far are kept,
        // because their offsets are still drawn before finishWaiting() throws.
        brokenVertex_ = k;
        break;
      }
      springFrom_.push_back(static_cast<std::uint32_t>(k));
      springTo_.push_back(static_cast<std::uint32_t>(found->second));
    }
    springStart_[k + 1] = springFrom_.size();
  }
  // Gives the vertices after the broken one empty spring ranges, so that springStart_ can be read
  // for every vertex.
  for (std::size_t k = brokenVertex_ + 1; k < n_; ++k) springStart_[k + 1] = springFrom_.size();
  // The springs ending at each vertex, by a counting sort that keeps their order.
  incomingStart_.assign(n_ + 1, 0);
  // For three vertices and springs ending at 2, 0, 2, the starts become 0, 1, 1, 3 and incoming_
  // becomes 1, 0, 2. Springs are numbered by ascending source, so each vertex's incoming springs
  // also ascend by source, as force() requires.
  for (const std::uint32_t to : springTo_) ++incomingStart_[to + 1];
  for (std::size_t i = 0; i < n_; ++i) incomingStart_[i + 1] += incomingStart_[i];
  incoming_.resize(springTo_.size());
  std::vector<std::size_t> filled(incomingStart_.begin(), incomingStart_.end() - 1);
  for (std::size_t s = 0; s < springTo_.size(); ++s) incoming_[filled[springTo_[s]]++] = static_cast<std::uint32_t>(s);
}

// The body runs at least once, even when maxIterations is 0 or less.
void ForceDirectedLayout::iterate(WorkerTeam& team) {
  randomScale = static_cast<float>(separation) / 32767.0f;
  moved_.assign(n_, 0.0f);
  nextX_.assign(n_, 0.0f);
  nextY_.assign(n_, 0.0f);
  workspaces_.assign(team.size(), Workspace());
  for (Workspace& space : workspaces_) {
    // Any vertex may have all the others in range, so each thread's lists are sized for n_ entries
    // up front and need no bounds check later.
    space.set.reset(n_);
    space.near.resize(n_);
    for (std::vector<float>* list : {&space.pushX, &space.pushY}) list->resize(n_);
  }
  const std::function<void(std::size_t)> stepPart = [this](std::size_t part) { step(workspaces_[part]); };
  finishParts_ = [this](std::size_t part) { finishPart(workspaces_[part]); };
  std::int32_t iterations = 0;
  float averageMoved = 0.0f;
  do {
    // The grid must be rebuilt from the current positions before the team starts, since
    // neighbours() reads it from every thread.
    grid_.build(x_.data(), y_.data(), n_, repulsionRange);
    nextRun_.store(0, std::memory_order_relaxed);
    team.run(stepPart);
    const bool anyWaiting =
        std::any_of(workspaces_.begin(), workspaces_.end(), [](const Workspace& space) { return !space.waiting.empty(); });
    // A broken vertex leads here even when nothing waits, because finishWaiting() is where its
    // error is thrown.
    if (anyWaiting || brokenVertex_ < n_) finishWaiting(team);
    // Swapping any earlier would let the waiting vertices see positions that others have already
    // moved to.
    x_.swap(nextX_);
    y_.swap(nextY_);
    // The totals add up over all iterations: the test is on the average distance moved
    // since the start.
    float sum = 0.0f;
    // Summed in index order on one thread, so the rounding does not depend on the size of the
    // team.
    for (std::size_t i = 0; i < n_; ++i) sum += moved_[i];
    averageMoved = sum / static_cast<float>(n_);
    ++iterations;
  } while (averageMoved > 0.5f && iterations < maxIterations);
}

void ForceDirectedLayout::step(Workspace& space) {
  for (;;) {
    // The counter may run past n_, which ends the loop. With 70 vertices the runs are 0 to 31, 32
    // to 63 and 64 to 69, and a thread that gets 96 stops.
    const std::size_t begin = nextRun_.fetch_add(verticesPerRun, std::memory_order_relaxed);
    if (begin >= n_) return;
    const std::size_t end = std::min(begin + verticesPerRun, n_);
    for (std::size_t i = begin; i < end; ++i) {
      const Neighbours around{space.near.data(), space.pushX.data(), space.pushY.data(), neighbours(i, space)};
      float fx, fy;
      // force() is skipped when a push is unusable, and a partial sum it leaves on failure is
      // never applied.
      if (pushes(i, around) && force(i, around, false, fx, fy)) {
        move(i, fx, fy);
        continue;
      }
      // Left for later with its coincident pairs, whose offsets it will draw.
      space.waiting.push_back(static_cast<std::uint32_t>(i));
      // Both ends of a coincident pair reach this loop, as their squared distance is the same from
      // either side; the test j > i records the pair once.
      for (std::size_t t = 0; t < around.count; ++t) {
        const std::uint32_t j = around.near[t];
        const float dx = x_[j] - x_[i];
        const float dy = y_[j] - y_[i];
        if (j > i && dx * dx + dy * dy < 1.0f) space.coincident.push_back(pairKey(i, j));
      }
    }
  }
}

void ForceDirectedLayout::finishPart(Workspace& space) {
  for (;;) {
    const std::size_t begin = nextRun_.fetch_add(verticesPerRun, std::memory_order_relaxed);
    if (begin >= waiting_.size()) return;
    const std::size_t end = std::min(begin + verticesPerRun, waiting_.size());
    for (std::size_t w = begin; w < end; ++w) {
      const std::size_t i = waiting_[w];
      const Neighbours around{space.near.data(), space.pushX.data(), space.pushY.data(), neighbours(i, space)};
      // The neighbours and pushes are computed again because the workspace has since served other
      // vertices. The answer is ignored: pushApart() must follow to overwrite the unusable pushes,
      // and force() cannot fail once the offsets are drawn.
      pushes(i, around);
      pushApart(i, around);
      float fx = 0.0f, fy = 0.0f;
      force(i, around, true, fx, fy);
      move(i, fx, fy);
    }
  }
}

// The list must not hold i itself, since its distance of 0 would count as coincident in pushes().
std::size_t ForceDirectedLayout::neighbours(std::size_t i, Workspace& space) const {
  grid_.near(i, repulsionRangeSquared, space.set.writer());
  return space.set.drain(space.near.data());
}

// With k = 75 and a difference of (30, 40), d² is 2500 and the factor 5625 / 2500 = 2.25, so the
// push is (67.5, 90).
bool ForceDirectedLayout::pushes(std::size_t i, const Neighbours& around) const {
  const std::uint32_t* const near = around.near;
  float* const pushX = around.pushX;
  float* const pushY = around.pushY;
  const std::size_t count = around.count;
  const float* const x = x_.data();
  const float* const y = y_.data();
  // A pair's push: (x[i] - x[j]) k² / d², which is the pass's difference of the later
  // vertex to the earlier one added to the later and taken from the earlier.
  const float xi = x[i], yi = y[i], k2 = restLengthSquared;
  bool coincident = false;
  std::size_t t = 0;
#if defined(__SSE2__)
  // Four neighbours at a time; the same operations per lane as one at a time.
  const __m128 xi4 = _mm_set1_ps(xi), yi4 = _mm_set1_ps(yi), k24 = _mm_set1_ps(k2), one = _mm_set1_ps(1.0f);
  // Closeness is gathered without leaving the loop early, so the pushes of the other neighbours
  // are complete and pushApart() need only replace the close ones.
  int close = 0;
  for (; t + 4 <= count; t += 4) {
    const __m128 dx = _mm_sub_ps(xi4, _mm_setr_ps(x[near[t]], x[near[t + 1]], x[near[t + 2]], x[near[t + 3]]));
    const __m128 dy = _mm_sub_ps(yi4, _mm_setr_ps(y[near[t]], y[near[t + 1]], y[near[t + 2]], y[near[t + 3]]));
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    close |= _mm_movemask_ps(_mm_cmplt_ps(d2, one));
    const __m128 f = _mm_div_ps(k24, d2);
    _mm_storeu_ps(pushX + t, _mm_mul_ps(dx, f));
    _mm_storeu_ps(pushY + t, _mm_mul_ps(dy, f));
  }
  coincident = close != 0;
#endif
  // Takes the last 0 to 3 neighbours after the groups of four, or all of them where SSE2 is
  // absent.
  for (; t < count; ++t) {
    const float dx = xi - x[near[t]];
    const float dy = yi - y[near[t]];
    const float d2 = dx * dx + dy * dy;
    coincident |= d2 < 1.0f;
    const float f = k2 / d2;
    pushX[t] = dx * f;
    pushY[t] = dy * f;
  }
  return !coincident;
}

void ForceDirectedLayout::pushApart(std::size_t i, const Neighbours& around) const {
  const float xi = x_[i], yi = y_[i], k2 = restLengthSquared;
  for (std::size_t t = 0; t < around.count; ++t) {
    const std::uint32_t j = around.near[t];
    const float dx = xi - x_[j];
    const float dy = yi - y_[j];
    if (dx * dx + dy * dy >= 1.0f) continue;
    // The offset belongs to the pair, so both ends look up the same key and take opposite signs:
    // the later vertex is pushed along it and the earlier one against it. That keeps the two
    // pushes equal and opposite.
    const Offset& offset = drawnOffset(pairOffsets_, j < i ? pairKey(j, i) : pairKey(i, j));
    const float f = k2 / offset.d2;
    around.pushX[t] = (j < i ? offset.dx : -offset.dx) * f;
    around.pushY[t] = (j < i ? offset.dy : -offset.dy) * f;
  }
}

// Float addition depends on its order, so regrouping these loops would change the result's last
// bits. For vertex 5 with neighbours 1, 3, 7 and a spring from 3, the order is the pushes of 1 and
// 3, that spring, the push of 7, then 5's own springs.
bool ForceDirectedLayout::force(std::size_t i, const Neighbours& around, bool drawn, float& fxOut, float& fyOut) const {
  const std::uint32_t* const near = around.near;
  const float* const pushX = around.pushX;
  const float* const pushY = around.pushY;
  const std::size_t count = around.count;
  float fx = 0.0f, fy = 0.0f;
  // For each earlier vertex its pair with i and then its springs to i; i's own pairs with
  // later vertices; i's springs; the later vertices' springs to i.
  std::size_t in = incomingStart_[i];
  const std::size_t inEnd = incomingStart_[i + 1];
  // Subtracts because vertex i is the target here and springForce() answers the pull on the
  // source.
  const auto pull = [&]() {
    float sx, sy;
    if (!springForce(incoming_[in++], drawn, sx, sy)) return false;
    fx -= sx;
    fy -= sy;
    return true;
  };
  std::size_t t = 0;
  for (; in < inEnd && springFrom_[incoming_[in]] < i;) {
    for (const std::uint32_t source = springFrom_[incoming_[in]]; t < count && near[t] <= source; ++t) {
      fx += pushX[t];
      fy += pushY[t];
    }
    if (!pull()) return false;
  }
  // Covers the earlier neighbours beyond the last incoming source as well as all later ones.
  for (; t < count; ++t) {
    fx += pushX[t];
    fy += pushY[t];
  }
  for (std::size_t s = springStart_[i]; s < springStart_[i + 1]; ++s) {
    float sx, sy;
    if (!springForce(s, drawn, sx, sy)) return false;
    fx += sx;
    fy += sy;
  }
  while (in < inEnd)
    if (!pull()) return false;
  fxOut = fx;
  fyOut = fy;
  return true;
}

bool ForceDirectedLayout::springForce(std::size_t spring, bool drawn, float& fx, float& fy) const {
  const std::size_t from = springFrom_[spring], to = springTo_[spring];
  float dx = x_[to] - x_[from];
  float dy = y_[to] - y_[from];
  float d2 = dx * dx + dy * dy;
  if (d2 < 1.0f) {
    if (!drawn) return false;
    const Offset& offset = drawnOffset(springOffsets_, spring);
    dx = offset.dx;
    dy = offset.dy;
    d2 = offset.d2;
  }
  float d;
  // Only the length in the factor is capped, not dx and dy. With k = 75 and a cap of 300, a spring
  // of 300 pulls with 1125 and one of 600 with 2250, so beyond the cap the pull grows in
  // proportion to the length instead of its square.
  if (d2 > springCapSquared) {
    d = springCap;
    d2 = springCapSquared;
  } else {
    d = std::sqrt(d2);
  }
  // Negative below the rest length, so a short spring pushes its ends apart.
  const float f = ((d2 - restLengthSquared) / restLength) / d;
  fx = f * dx;
  fy = f * dy;
  return true;
}

const ForceDirectedLayout::Offset& ForceDirectedLayout::drawnOffset(const std::vector<Offset>& offsets,
                                                                    std::uint64_t key) {
  // The binary search needs ascending keys, which finishWaiting() provides by appending in vertex
  // and spring order.
  const auto found = std::lower_bound(offsets.begin(), offsets.end(), key,
                                      [](const Offset& offset, std::uint64_t wanted) { return offset.key < wanted; });
  if (found == offsets.end() || found->key != key) throw std::logic_error("Error in ForceDirectedLayout::arrange()");
  return *found;
}

void ForceDirectedLayout::finishWaiting(WorkerTeam& team) {
  waiting_.clear();
  std::vector<std::uint64_t> coincident;
  for (Workspace& space : workspaces_) {
    waiting_.insert(waiting_.end(), space.waiting.begin(), space.waiting.end());
    coincident.insert(coincident.end(), space.coincident.begin(), space.coincident.end());
    space.waiting.clear();
    space.coincident.clear();
  }
  // Which thread met which vertex varies from run to run; sorting removes that before any random
  // number is drawn.
  std::sort(waiting_.begin(), waiting_.end());
  std::sort(coincident.begin(), coincident.end());
  pairOffsets_.clear();
  springOffsets_.clear();
  // Both ends of a coincident pair or spring wait; the earlier end draws, in the order of
  // a single pass: by vertex, its pairs with later vertices and then its springs.
  auto pair = coincident.begin();
  for (const std::uint32_t k : waiting_) {
    if (k > brokenVertex_) break;
    // The iterator carries on from vertex to vertex, which works because both lists ascend and the
    // lower end of every recorded pair is itself waiting.
    for (; pair != coincident.end() && (*pair >> 32) == k; ++pair) {
      Offset offset{*pair, 0.0f, 0.0f, 0.0f};
      offset.d2 = randomOffsetInto(offset.dx, offset.dy);
      pairOffsets_.push_back(offset);
    }
    for (std::size_t s = springStart_[k]; s < springStart_[k + 1]; ++s) {
      const float dx = x_[springTo_[s]] - x_[k];
      const float dy = y_[springTo_[s]] - y_[k];
      if (dx * dx + dy * dy >= 1.0f) continue;
      Offset offset{s, 0.0f, 0.0f, 0.0f};
      offset.d2 = randomOffsetInto(offset.dx, offset.dy);
      springOffsets_.push_back(offset);
    }
  }
  // Comes after the draws, so the generator has advanced as far as in a single pass when the error
  // is thrown.
  if (brokenVertex_ < n_) throw std::logic_error("Error in ForceDirectedLayout::arrange()");
  nextRun_.store(0, std::memory_order_relaxed);
  team.run(finishParts_);
}

// Writes only the entries of vertex i, so threads moving different vertices need no lock. The
// distance added is that of the limited move.
void ForceDirectedLayout::move(std::size_t i, float fx, float fy) {
  float mx = fx * stepFactor;
  float my = fy * stepFactor;
  limitMove(mx, my);
  nextX_[i] = x_[i] + mx;
  nextY_[i] = y_[i] + my;
  moved_[i] += std::sqrt(mx * mx + my * my);
}

// dx takes the first number and dy the second; swapping them would change every later layout. For
// a separation of 100 each lies between about -50.1 and 49.9. A squared length of 0 is answered as
// 1 because callers divide by it.
float ForceDirectedLayout::randomOffsetInto(float& dx, float& dy) {
  dx = static_cast<float>(nextRandom()) * randomScale - randomOffset;
  dy = static_cast<float>(nextRandom()) * randomScale - randomOffset;
  const float d2 = dx * dx + dy * dy;
  return d2 == 0.0f ? 1.0f : d2;
}

// The y test uses the values the x test has already reduced. With a limit of 50, (100, 400)
// becomes (50, 200) and then (12.5, 50).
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

// The axes are handled separately, and a shift of less than 1 is left out. At least one vertex is
// required, which arrange() checks at its start.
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

// The cast drops the fraction towards zero, so 12.9 becomes 12 and -0.7 becomes 0.
void ForceDirectedLayout::writeBack() {
  for (std::size_t i = 0; i < n_; ++i)
    setPosition(vertices_[i], static_cast<std::int32_t>(x_[i]), static_cast<std::int32_t>(y_[i]));
}

}  // namespace qk
