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
//
// Each iteration finds the pairs within range through a grid of cells a little wider than
// the range, so it costs about the number of close pairs rather than n². The pairs' forces
// are added to each vertex in the order of a pass over every pair (k, j > k) by ascending
// k and j with each vertex's springs after its pairs, and the coincident pairs draw their
// random offsets on the calling thread in that order; so the result is the same to the bit
// whether the vertices are split over threads or not.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphview/Layout.h"

namespace qk {

class WorkerTeam;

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
  // Threads for the iterations, the calling one included; 0 chooses by the vertex count
  // and the processors.
  std::size_t threads = 0;

 private:
  // A vertex's neighbour within range: the difference of the later vertex's position to
  // the earlier one's and its squared length (a random offset for coincident vertices).
  struct Pair {
    std::uint32_t other;
    float dx, dy, d2;
  };
  // An edge from vertex `from` to vertex `to`, in the order of a pass over the vertices and
  // their incidence lists, with its difference and, once computed, its force.
  struct Spring {
    std::uint32_t from, to;
    float dx, dy, d2, forceX, forceY;
  };
  // What one thread found: the pairs of its vertices, and the coincident pairs and springs
  // (positions in pairs and in springs_) that need random offsets.
  struct Share {
    std::vector<Pair> pairs;
    std::vector<std::pair<std::uint32_t, std::size_t>> coincidentPairs;
    std::vector<std::size_t> coincidentSprings;
  };
  // Collects the springs of every vertex, up to the first edge to a non-member.
  void collectSprings();
  void iterate(WorkerTeam& team);
  // Sorts the vertices by grid cell.
  void sortByCell();
  // Lists each vertex's neighbours within range by ascending index, and its springs'
  // differences, for the vertices of one share.
  void findPairs(std::size_t share);
  // Draws the random offsets of the coincident pairs and springs, in the order of a single
  // pass; throws for an edge to a non-member where that pass would.
  void drawRandomOffsets();
  void computeSprings();
  // Adds up the forces on each vertex of one share and moves it.
  void move(std::size_t share);
  // Limits a move to the largest move per axis, keeping its direction.
  void limitMove(float& mx, float& my) const;
  std::size_t shareBegin(std::size_t share) const;
  // A random offset for two nearly coincident points, and its squared length (never 0).
  float randomOffsetInto(float& dx, float& dy);
  // Moves the drawing so that its smallest x and y stand at the margins.
  void translateToMargins();
  void writeBack();

  std::size_t n_ = 0;
  std::vector<Vertex*> vertices_;
  std::unordered_map<std::uint64_t, std::size_t> indexOf_;
  // Positions and the total distance each vertex has moved.
  std::vector<float> x_, y_, moved_;
  // Springs by source vertex (springStart_[k] to springStart_[k + 1]), and for each vertex
  // the springs that end at it, ascending.
  std::vector<Spring> springs_;
  std::vector<std::size_t> springStart_;
  std::vector<std::size_t> incomingStart_;
  std::vector<std::size_t> incoming_;
  // The vertex whose incidence list holds an edge to a non-member, n_ when none.
  std::size_t brokenVertex_ = 0;
  // Vertices sorted by cell key (row, column), their keys in that order, and each vertex's.
  std::vector<std::uint32_t> byCell_;
  std::vector<std::uint64_t> cellKeys_;
  std::vector<std::uint64_t> keyOf_;
  double cellSize_ = 1.0;
  bool sorted_ = false;
  // Each vertex's pairs: pairs_[i] to pairs_[i] + pairCount_[i] in its share's list.
  std::vector<Pair*> pairs_;
  std::vector<std::size_t> pairOffset_;
  std::vector<std::uint32_t> pairCount_;
  std::vector<Share> shares_;
};

}  // namespace qk
