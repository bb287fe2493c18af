#pragma once
// qk::TreeLayout: the hierarchical layout. Each tree of a forest hangs down from its root,
// one level per depth; trees stand side by side from left to right. A first walk gives
// every vertex a preliminary x among its siblings (spaced by the real widths of their
// shapes) and a modifier for its subtree; a separating walk pushes neighbouring subtrees
// apart where they come closer than the subtree separation, working on positions an
// earlier walk wrote; a second walk turns preliminary x and modifiers into positions.
//
// Siblings and trees keep the left-to-right order of their current X (identifier order
// among equal X), so a rerun repeats the picture.
//
// Scratch values at graph level (overwritten by every arrangement): _V1 the walk mark,
// _I1 the preliminary x, _I2 the modifier added to every descendant.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "graph/PointerHash.h"
#include "graph/Visitor.h"
#include "graphview/Layout.h"

namespace qk {

class TreeLayoutVisitor;

class TreeLayout : public Layout {
 public:
  TreeLayout(GraphView* view, std::int32_t layerSeparation, std::int32_t siblingSeparation,
             std::int32_t subTreeSeparation);

  // Nothing for a graph without vertices. Otherwise std::runtime_error, before any
  // position changes: "TreeLayout error: Graph is not a tree" unless the graph is a
  // forest; the requirement text unless hasRequiredProperties; "Tree layout visitor
  // error" for a member without graph-level values. The margins are as before on return.
  void arrange() override;
  // Positions bound, and _V1, _I1 and _I2 at graph level.
  bool hasRequiredProperties() override;
  // Fills the roots when empty (one per connected part: a vertex without in-edge, then
  // the vertices without any edge), then sorts them by current X.
  void collectRoots();

  std::vector<Vertex*> roots;
  // Vertical distance between depth levels, gap between the shapes of neighbouring
  // siblings, least distance between vertices of neighbouring subtrees and trees.
  std::int32_t layerSeparation;
  std::int32_t siblingSeparation;
  std::int32_t subTreeSeparation;

 private:
  friend class TreeLayoutVisitor;

  // One pass over all trees in root order with the visitor in its current phase; after
  // each tree the margin moves to the subtree separation right of its rightmost vertex.
  void walkTrees(TreeLayoutVisitor& visitor, bool moveRight);
  // A vertex's values, looked up once per arrangement: the walks read them many times.
  struct Slot {
    Vertex* vertex;
    bool* mark;
    int* preliminaryX;
    int* modifier;
    IntValue* x;  // null when no level is bound
    // The other ends of the incident edges, resolved on first use.
    std::vector<Slot*> neighbours;
    bool neighboursKnown = false;
  };
  Slot& slot(Vertex* vertex);
  const std::vector<Slot*>& neighbours(Slot& of);
  bool& mark(Vertex* vertex) { return *slot(vertex).mark; }
  int& preliminaryX(Vertex* vertex) { return *slot(vertex).preliminaryX; }
  int& modifier(Vertex* vertex) { return *slot(vertex).modifier; }
  std::int32_t currentX(Vertex* vertex) {
    const IntValue* x = slot(vertex).x;
    return x != nullptr ? x->get() : 0;
  }
  // The width of the vertex's shape in its view.
  std::int32_t width(Vertex* vertex);
  // Ascending current X, identifier order among equal X.
  void sortByX(std::vector<Vertex*>& vertices);
  // Sorts (X, vertex) pairs the same way and appends the vertices to `out`.
  static void appendByX(std::vector<std::pair<std::int32_t, Vertex*>>& keyed, std::vector<Vertex*>& out);

  std::uint64_t visitedIndex_;
  std::uint64_t preliminaryIndex_;
  std::uint64_t modifierIndex_;
  std::unordered_map<const Vertex*, Slot, PointerHash> slots_;
  // The slot asked for last: the walks ask for one vertex's values several times in a row.
  Slot* lastSlot_ = nullptr;
};

// The walks of one arrangement. Phase 1 (firstWalk) marks each vertex once for the whole
// pass; the others mark the vertices on the current path and clear the mark on the way
// back, so that each unmarked neighbour is a child.
class TreeLayoutVisitor : public Visitor {
 public:
  TreeLayoutVisitor(Graph* graph, TreeLayout* layout);

  void visitGraph(Graph* graph) override;
  void visitEdge(Edge* edge) override;
  // The walk of the current phase: 1 firstWalk, 2 separateSubtrees, 3 secondWalk.
  void visitVertex(Vertex* vertex) override;
  // Sets the phase and resets depth and the written range; clears every member's mark and
  // in phase 1 its _I1 and _I2. std::runtime_error "Tree layout visitor error" for a
  // member without graph-level values.
  void startPhase(std::int32_t phase);
  void resetWrittenRange();

  // The neighbours of the vertex that are not marked, by current X; true when there are any.
  bool collectChildren(Vertex* vertex, std::vector<Vertex*>& children);
  void firstWalk(Vertex* vertex);
  void placeLeaf(Vertex* vertex);
  void secondWalk(Vertex* vertex);
  // Answers the height of the vertex's subtree (1 without children), -1 when marked.
  std::int32_t separateSubtrees(Vertex* vertex);
  void apportion(const std::vector<Vertex*>& children, const std::vector<std::int32_t>& heights,
                 std::int32_t maxHeight);
  // contour[k]: the largest X at relative depth k of the subtrees already placed.
  void rightContour(Vertex* vertex, std::vector<std::int32_t>& contour, std::size_t k);
  // The least distance of the subtree's vertices to the contour, and its depth.
  void leftGap(Vertex* vertex, const std::vector<std::int32_t>& contour, std::size_t k, std::int32_t& gap,
               std::int32_t& gapDepth);
  void shiftSubtree(Vertex* vertex, std::int32_t delta);

  std::int32_t smallestX = 2147483647;
  std::int32_t largestX = -2147483647 - 1;

 private:
  // Writes a position and widens the written range.
  void place(Vertex* vertex, std::int32_t x, std::int32_t y);
  void contourFrom(TreeLayout::Slot& slot, std::vector<std::int32_t>& contour, std::size_t k);
  void shiftFrom(TreeLayout::Slot& slot, std::int32_t delta);
  // A row of siblings whose shifts are owed: every shift moves all siblings from one index
  // on, so it is added to `carried` and applied to a sibling's subtree only when that
  // sibling is read next; a row then costs its subtrees' sizes, not their sizes times the
  // shifts. `taller` holds those of the first `seen` siblings that no sibling right of
  // them and at least as tall hides, so their heights fall strictly.
  struct Row {
    const std::vector<Vertex*>& children;
    const std::vector<std::int32_t>& heights;
    std::vector<std::int32_t> applied;
    std::int32_t carried = 0;
    std::vector<std::size_t> taller;
    std::size_t seen = 0;
  };
  // Applies the shifts owed to sibling k.
  void settle(Row& row, std::size_t k);
  // The nearest sibling left of i whose subtree reaches the depth, i when there is none.
  static std::size_t nearestReaching(Row& row, std::size_t i, std::int32_t depth);
  // Spreads the siblings between children[j] and children[i] evenly after a shift.
  void spreadBetween(const std::vector<Vertex*>& children, std::size_t j, std::size_t i);

  Graph* graph_;
  TreeLayout* layout_;
  std::int32_t depth_ = 0;
  // levels_[d]: the children of the vertex being processed at depth d.
  std::vector<std::vector<Vertex*>> levels_;
  // Position of the vertex being walked in its level's list, per depth.
  std::vector<std::size_t> positions_;
  std::int32_t phase_ = 1;
  std::int32_t accumulatedModifier_ = 0;
};

}  // namespace qk
