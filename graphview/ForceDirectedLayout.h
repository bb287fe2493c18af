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
// Each iteration sorts the vertices into a grid of cells a quarter of the range wide and
// finds each vertex's neighbours within range in the cells around it, so it costs about the
// number of close pairs rather than n². Each vertex lists its neighbours in ascending order
// through an index set (no comparison sort, nothing kept between iterations), computes
// their pushes four at a time and adds its forces in the order of a pass over every pair
// (k, j > k) by ascending k and j with each vertex's springs after its pairs. The vertices
// are handed out to the threads in small runs; a vertex with a coincident pair or spring
// waits, and once every other vertex is done the calling thread draws the random offsets in
// the single pass's order and finishes the waiting vertices. So the result is the same to
// the bit whether the vertices are split over threads or not.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "graphview/IndexSet.h"
#include "graphview/Layout.h"
#include "graphview/NeighbourGrid.h"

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
  // The most threads `threads` 0 chooses: the processors the process may use.
  static std::size_t processorThreads();

 private:
  // A random offset drawn for a coincident pair (key: lower index << 32 | higher index) or
  // spring (key: its number), and its squared length.
  struct Offset {
    std::uint64_t key;
    float dx, dy, d2;
  };
  // A vertex's neighbours in ascending order and their pushes on it.
  struct Neighbours {
    const std::uint32_t* near;
    float* pushX;
    float* pushY;
    std::size_t count;
  };
  // One thread's room: the set of a vertex's neighbours, them in ascending order, their
  // pushes, and the vertices left waiting with the coincident pairs (keys as in Offset)
  // whose earlier vertex they are.
  struct Workspace {
    IndexSet set;
    std::vector<std::uint32_t> near;
    std::vector<float> pushX, pushY;
    std::vector<std::uint32_t> waiting;
    std::vector<std::uint64_t> coincident;
  };
  // Collects the springs of every vertex, up to the first edge to a non-member.
  void collectSprings();
  void iterate(WorkerTeam& team);
  // Takes runs of vertices until none is left: updates their neighbours and moves them, or
  // leaves them waiting for random offsets.
  void step(Workspace& space);
  // Lists vertex i's neighbours within range in ascending order in space.near; answers how
  // many.
  std::size_t neighbours(std::size_t i, Workspace& space) const;
  // Each neighbour's push on vertex i; false when a neighbour is coincident (its push is
  // then no number, for pushApart() to replace).
  bool pushes(std::size_t i, const Neighbours& around) const;
  // Replaces the pushes of vertex i's coincident neighbours by those of the drawn offsets.
  void pushApart(std::size_t i, const Neighbours& around) const;
  // The force on vertex i: its neighbours' pushes and its springs added up in the single
  // pass's order; false where a coincident spring needs a random offset and `drawn` says
  // they are not drawn yet.
  bool force(std::size_t i, const Neighbours& around, bool drawn, float& fx, float& fy) const;
  // A spring's pull on its source vertex (its target gets the opposite).
  bool springForce(std::size_t spring, bool drawn, float& fx, float& fy) const;
  // The offset drawn for a key (see Offset).
  static const Offset& drawnOffset(const std::vector<Offset>& offsets, std::uint64_t key);
  // Draws the random offsets of the coincident pairs and springs of the waiting vertices,
  // in the order of a single pass, and moves those vertices on the team; throws for an
  // edge to a non-member where that pass would.
  void finishWaiting(WorkerTeam& team);
  // Takes runs of the waiting vertices until none is left and moves them.
  void finishPart(Workspace& space);
  // Moves vertex i by the force, limited, into the next positions.
  void move(std::size_t i, float fx, float fy);
  // Limits a move to the largest move per axis, keeping its direction.
  void limitMove(float& mx, float& my) const;
  // A random offset for two nearly coincident points, and its squared length (never 0).
  float randomOffsetInto(float& dx, float& dy);
  // Moves the drawing so that its smallest x and y stand at the margins.
  void translateToMargins();
  void writeBack();

  std::size_t n_ = 0;
  std::vector<Vertex*> vertices_;
  std::unordered_map<std::uint64_t, std::size_t> indexOf_;
  // Positions, the next iteration's positions and the total distance each vertex has moved.
  std::vector<float> x_, y_, nextX_, nextY_, moved_;
  // Springs by source vertex (springStart_[k] to springStart_[k + 1]) with their ends, and
  // for each vertex the springs that end at it, ascending.
  std::vector<std::uint32_t> springFrom_, springTo_;
  std::vector<std::size_t> springStart_;
  std::vector<std::size_t> incomingStart_;
  std::vector<std::uint32_t> incoming_;
  // The vertex whose incidence list holds an edge to a non-member, n_ when none.
  std::size_t brokenVertex_ = 0;
  NeighbourGrid grid_;
  std::vector<Workspace> workspaces_;
  // The first vertex of the next run to hand out.
  std::atomic<std::size_t> nextRun_{0};
  std::vector<Offset> pairOffsets_, springOffsets_;
  // The vertices left waiting in this iteration, ascending, and the task that finishes them.
  std::vector<std::uint32_t> waiting_;
  std::function<void(std::size_t)> finishParts_;
};

}  // namespace qk
