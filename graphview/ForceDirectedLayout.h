#pragma once
// qk::ForceDirectedLayout: a graph as charged particles joined by springs. Every pair of
// vertices closer than three separations repels with k² / d, every edge pulls its ends
// towards the rest length k = 0.75 s; the vertices move step by step from their current
// positions (at most s / 2 per axis and step) until the average distance moved since the
// start stays at or below 0.5 or the iteration limit is reached. The drawing is then
// moved so that its smallest x and y stand at the margins, and truncated to integers.
//
// Nearly coincident vertices are pushed apart in a pseudo-random direction drawn from a
// generator held per thread, which starts at the same state in every thread, so a run
// repeats on every machine. The computation runs on flat float arrays, one entry per
// vertex in identifier order.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graphview/Layout.h"

namespace qk {

class ForceDirectedLayout : public Layout {
 public:
  // The constants are derived from float(separation).
  ForceDirectedLayout(GraphView* view, std::int32_t separation, std::int32_t maxIterations);
  ~ForceDirectedLayout() override;

  // std::runtime_error before anything changes, even for a graph without vertices:
  // "Separation is too big" above 15000, "Separation is too small" below 1 (every constant
  // would be 0). Then nothing for a graph without vertices, and the requirement text
  // unless positions are bound. std::logic_error "Error in ForceDirectedLayout::arrange()"
  // for an incident edge whose end is no member.
  void arrange() override;

  // The next number from 0 to 32767 of the calling thread's generator.
  static std::int32_t nextRandom();

  std::int32_t separation;
  std::int32_t maxIterations;
  // Derived constants: rest length k and k², step factor, largest move per axis, repulsion
  // range and its square, spring length cap and its square, random scale and offset.
  float restLength;
  float restLengthSquared;
  float stepFactor;
  float largestMove;
  float repulsionRange;
  float repulsionRangeSquared;
  float springCap;
  float springCapSquared;
  float randomScale = 0.0f;
  float randomOffset;

 private:
  struct FreeAligned {
    void operator()(float* block) const;
  };
  using FloatBlock = std::unique_ptr<float[], FreeAligned>;

  void iterate();
  // Pushes vertex k and every later vertex within range apart.
  void repel(std::size_t k);
  // Pulls the ends of each edge that starts at vertex k (self-loops aside).
  void attract(std::size_t k);
  // Limits every move to the largest move per axis, keeping its direction.
  void limitMoves();
  // A random offset for two nearly coincident points, and its squared length (never 0).
  float randomOffsetInto(float& dx, float& dy);
  // Moves the drawing so that its smallest x and y stand at the margins.
  void translateToMargins();
  void writeBack();
  // A 32-byte aligned block of `count` floats.
  static FloatBlock allocate(std::size_t count);

  std::size_t n_ = 0;
  std::vector<Vertex*> vertices_;
  std::unordered_map<std::uint64_t, std::size_t> indexOf_;
  FloatBlock positions_;
  FloatBlock work_;
  // Views into positions_ and work_: x, y; force, move, total distance moved, and the
  // scratch differences of one vertex to all later ones.
  float *x_ = nullptr, *y_ = nullptr;
  float *forceX_ = nullptr, *forceY_ = nullptr, *moveX_ = nullptr, *moveY_ = nullptr, *moved_ = nullptr;
  float *dx_ = nullptr, *dy_ = nullptr, *d2_ = nullptr;
};

}  // namespace qk
