/*
 * Arranges a forest as layered trees, with a parent centred over its first and last child and the
 * trees standing side by side from the left margin. TreeLayout finds and orders the roots and
 * caches a slot per vertex, while TreeLayoutVisitor walks the trees in four passes. These compute
 * relative x values, turn them into positions, push colliding subtrees apart by reading those
 * positions, and write the final ones. The passes share graph-level values of the vertices: a
 * preliminary x, a modifier that moves everything below a vertex but not the vertex itself, and a
 * mark that keeps a walk from turning back to the parent.
 */
#include "graphview/TreeLayout.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "graph/NamedProperties.h"
#include "graph/Subgraph.h"
#include "graphview/GraphView.h"
#include "graphview/VertexView.h"

namespace qk {

namespace {

const char* const treeRequirementText =
    "TreeLayout requires that vertices have the following properties:\n"
    "\tX and Y at view or graph level,\n"
    "\t_I1, _I2 and _V1 system properties at graph level";

// Half of a value, truncating towards zero.
std::int32_t half(std::int32_t value) { return value / 2; }

}  // namespace

// The three property indices are looked up once, here, and later address the vertices' values
// directly, so hasRequiredProperties has to succeed before slot() uses them.
TreeLayout::TreeLayout(GraphView* view, std::int32_t layerSeparation, std::int32_t siblingSeparation,
                       std::int32_t subTreeSeparation)
    : Layout(view),
      layerSeparation(layerSeparation),
      siblingSeparation(siblingSeparation),
      subTreeSeparation(subTreeSeparation),
      visitedIndex_(graphIndexOf(prototypeOf<_V1>())),
      preliminaryIndex_(graphIndexOf(prototypeOf<_I1>())),
      modifierIndex_(graphIndexOf(prototypeOf<_I2>())) {}

bool TreeLayout::hasRequiredProperties() {
  return Layout::hasRequiredProperties() && visitedIndex_ != noPropertyIndex && preliminaryIndex_ != noPropertyIndex &&
         modifierIndex_ != noPropertyIndex;
}

// An absent or empty graph is left alone without an error, and a graph that is no forest is
// reported before missing properties are. The vertices' _V1, _I1 and _I2 values serve as working
// storage and are overwritten.
void TreeLayout::arrange() {
  if (graph_ == nullptr || graph_->order() == 0) return;
  if (!graph_->isForest()) throw std::runtime_error("TreeLayout error: Graph is not a tree");
  if (!hasRequiredProperties()) throw std::runtime_error(treeRequirementText);
  // Slots point into the vertices' property values, so those of an earlier run are dropped;
  // lastSlot_ points into slots_ and has to go with them.
  slots_.clear();
  lastSlot_ = nullptr;
  collectRoots();
  TreeLayoutVisitor visitor(graph_, this);
  const std::int32_t savedMargin = marginX;
  try {
    // A: preliminary x and modifiers. B: provisional positions, which C reads back while it
    // separates the subtrees. D: the final positions.
    visitor.startPhase(1);
    for (Vertex* root : roots) visitor.visitVertex(root);
    visitor.startPhase(3);
    walkTrees(visitor, false);
    visitor.startPhase(2);
    walkTrees(visitor, false);
    visitor.startPhase(3);
    walkTrees(visitor, true);
  } catch (...) {
    // walkTrees moves marginX from tree to tree and puts it back only on a normal return, so an
    // exception thrown inside a walk needs this restore. Positions already written stay.
    marginX = savedMargin;
    throw;
  }
  marginX = savedMargin;
}

void TreeLayout::walkTrees(TreeLayoutVisitor& visitor, bool moveRight) {
  const std::int32_t savedMargin = marginX;
  for (Vertex* root : roots) {
    visitor.resetWrittenRange();
    visitor.visitVertex(root);
    // A tree reaching left of its margin moves right until its leftmost vertex stands there.
    if (moveRight && visitor.smallestX < marginX) {
      // With a margin of 10 and a leftmost x of -20 the margin becomes 40, so the second visit
      // adds 30 to the tree's x values and the leftmost lands on 10. Repeating the visit works
      // because secondWalk clears its marks on the way out.
      marginX = 2 * marginX - visitor.smallestX;
      visitor.resetWrittenRange();
      visitor.visitVertex(root);
    }
    // The largest x is a vertex position, without the width of its shape: a separation of 40 after
    // a largest x of 120 starts the next tree at 160.
    marginX = subTreeSeparation + visitor.largestX;
  }
  marginX = savedMargin;
}

// A list that already holds roots is kept without searching the graph; only its order by current x
// is renewed, which decides the order of the trees from left to right.
void TreeLayout::collectRoots() {
  if (roots.empty()) {
    // components() rebuilds the incidence lists. A forest's part has exactly one vertex
    // without in-edge; the part check keeps one root per part for any other graph too.
    std::unordered_map<const Vertex*, std::size_t> partOf;
    const std::vector<Component*>& parts = graph_->components();
    for (std::size_t part = 0; part < parts.size(); ++part)
      for (const auto& member : parts[part]->vertexMap()) partOf[member.first] = part;
    std::vector<bool> partHasRoot(parts.size(), false);
    std::vector<Vertex*> isolated;
    for (Vertex* vertex : membersInIdOrder(*graph_)) {
      const EdgeList& incident = graph_->incidentEdges(vertex);
      if (incident.empty()) {
        isolated.push_back(vertex);
        continue;
      }
      const bool hasInEdge = std::any_of(incident.begin(), incident.end(),
                                         [vertex](const Edge* edge) { return edge->second()->id() == vertex->id(); });
      if (hasInEdge) continue;
      const auto part = partOf.find(vertex);
      if (part != partOf.end() && partHasRoot[part->second]) continue;
      if (part != partOf.end()) partHasRoot[part->second] = true;
      roots.push_back(vertex);
    }
    roots.insert(roots.end(), isolated.begin(), isolated.end());
  }
  sortByX(roots);
}

void TreeLayout::sortByX(std::vector<Vertex*>& vertices) {
  std::vector<std::pair<std::int32_t, Vertex*>> keyed;
  keyed.reserve(vertices.size());
  for (Vertex* vertex : vertices) keyed.emplace_back(currentX(vertex), vertex);
  vertices.clear();
  appendByX(keyed, vertices);
}

// Ids break ties between equal x values, which makes the order independent of the input order.
// Entries already in `out` stay in front.
void TreeLayout::appendByX(std::vector<std::pair<std::int32_t, Vertex*>>& keyed, std::vector<Vertex*>& out) {
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second->id() < b.second->id();
  });
  for (const auto& entry : keyed) out.push_back(entry.second);
}

// lastSlot_ spares the map lookup when one vertex is asked for several times in a row. It and the
// neighbour lists keep pointers to slots, so slots_ needs a container whose elements do not move
// on insertion.
TreeLayout::Slot& TreeLayout::slot(Vertex* vertex) {
  if (lastSlot_ != nullptr && lastSlot_->vertex == vertex) return *lastSlot_;
  const auto found = slots_.find(vertex);
  if (found != slots_.end()) return *(lastSlot_ = &found->second);
  ActualProperties& values = *graph_->vertexProperties(vertex);
  const Slot made{vertex,
                  &valueAt<BoolClass>(values, visitedIndex_).value,
                  &valueAt<IntClass>(values, preliminaryIndex_).value,
                  &valueAt<IntClass>(values, modifierIndex_).value,
                  xValue(vertex),
                  {},
                  false};
  return *(lastSlot_ = &slots_.emplace(vertex, made).first->second);
}

// The list ignores edge direction and so holds the parent as well as the children; walks tell them
// apart by the mark. It is built on first use and does not follow later edge changes.
const std::vector<TreeLayout::Slot*>& TreeLayout::neighbours(Slot& of) {
  if (!of.neighboursKnown) {
    Slot* const self = &of;
    for (Edge* edge : graph_->incidentEdges(of.vertex)) {
      Vertex* other = edge->first()->id() == of.vertex->id() ? edge->second() : edge->first();
      of.neighbours.push_back(&slot(other));
    }
    of.neighboursKnown = true;
    // The calls of slot(other) moved lastSlot_ to a neighbour; this points it back to the vertex
    // being worked on.
    lastSlot_ = self;
  }
  return of.neighbours;
}

std::int32_t TreeLayout::width(Vertex* vertex) {
  const Rectangle shape =
      view_->vertexView(vertex)->getShapeRectangle(*vertex, *view_, view_->vertexProperties(vertex));
  return std::abs(shape.right - shape.left);
}

// The visitor.

TreeLayoutVisitor::TreeLayoutVisitor(Graph* graph, TreeLayout* layout) : graph_(graph), layout_(layout) {}

void TreeLayoutVisitor::visitGraph(Graph*) {}

void TreeLayoutVisitor::visitEdge(Edge* edge) { graph_->visitEnds(*this, edge); }

void TreeLayoutVisitor::visitVertex(Vertex* vertex) {
  switch (phase_) {
    case 1:
      firstWalk(vertex);
      break;
    case 2:
      separateSubtrees(vertex);
      break;
    default:
      secondWalk(vertex);
      break;
  }
}

// Has to precede a pass, because firstWalk leaves its marks set and a marked vertex is skipped.
// Only phase 1 zeroes the preliminary x and the modifier, since the later passes build on them.
void TreeLayoutVisitor::startPhase(std::int32_t phase) {
  phase_ = phase;
  depth_ = 0;
  resetWrittenRange();
  for (const auto& member : graph_->vertexMap()) {
    if (member.second.properties == nullptr || member.second.properties->properties.empty())
      throw std::runtime_error("Tree layout visitor error");
    Vertex* vertex = member.first;
    layout_->mark(vertex) = false;
    if (phase == 1) layout_->preliminaryX(vertex) = layout_->modifier(vertex) = 0;
  }
}

void TreeLayoutVisitor::resetWrittenRange() {
  smallestX = 2147483647;
  largestX = -2147483647 - 1;
}

void TreeLayoutVisitor::place(Vertex* vertex, std::int32_t x, std::int32_t y) {
  layout_->setPosition(vertex, x, y);
  smallestX = std::min(smallestX, x);
  largestX = std::max(largestX, x);
}

// The unmarked neighbours are the children only while the parent is marked, so a walk must come
// down from the root. In the first pass the x values are those from before the layout, which
// preserves the siblings' existing order.
bool TreeLayoutVisitor::collectChildren(Vertex* vertex, std::vector<Vertex*>& children) {
  std::vector<std::pair<std::int32_t, Vertex*>> keyed;
  for (const TreeLayout::Slot* neighbour : layout_->neighbours(layout_->slot(vertex)))
    if (!*neighbour->mark) keyed.emplace_back(neighbour->x != nullptr ? neighbour->x->get() : 0, neighbour->vertex);
  TreeLayout::appendByX(keyed, children);
  return !children.empty();
}

void TreeLayoutVisitor::firstWalk(Vertex* vertex) {
  bool& marked = layout_->mark(vertex);
  if (marked) return;
  marked = true;
  // For a vertex at depth d, levels_[d] holds its children and positions_[d] the index of the
  // child being visited. It therefore finds its own siblings in levels_[d - 1], which the calls
  // below it do not overwrite.
  const std::size_t d = static_cast<std::size_t>(depth_);
  if (levels_.size() <= d) levels_.resize(d + 1);
  if (positions_.size() <= d) positions_.resize(d + 1);
  std::vector<Vertex*> children;
  if (!collectChildren(vertex, children)) {
    placeLeaf(vertex);
    return;
  }
  levels_[d] = children;
  ++depth_;
  for (std::size_t i = 0; i < children.size(); ++i) {
    positions_[d] = i;
    firstWalk(children[i]);
  }
  --depth_;
  int& x = layout_->preliminaryX(vertex);
  const std::int32_t mid = half(layout_->preliminaryX(children.back()) + layout_->preliminaryX(children.front()));
  if (d == 0) {
    x = mid;
    layout_->modifier(vertex) = 0;
    return;
  }
  const std::size_t position = positions_[d - 1];
  if (position > 0) {
    Vertex* previous = levels_[d - 1][position - 1];
    x = layout_->preliminaryX(previous) + half(layout_->width(previous) + layout_->width(vertex)) +
        layout_->siblingSeparation;
  } else {
    x = mid;
  }
  // The modifier brings the children under a vertex that its left sibling pushed aside: children
  // at 0 and 30 have their middle at 15, so a vertex at 30 gets 15 and they end up at 15 and 45.
  layout_->modifier(vertex) = x - mid;
}

void TreeLayoutVisitor::placeLeaf(Vertex* vertex) {
  const std::size_t d = static_cast<std::size_t>(depth_);
  if (d == 0 || positions_[d - 1] == 0) {
    layout_->preliminaryX(vertex) = 0;
    layout_->modifier(vertex) = 0;
    return;
  }
  Vertex* previous = levels_[d - 1][positions_[d - 1] - 1];
  // The distance is half of both widths plus the separation: widths 20 and 40 with a separation of
  // 10 put a leaf at 40 when its left sibling is at 0.
  layout_->preliminaryX(vertex) = half(layout_->width(previous) + layout_->width(vertex)) +
                                  layout_->preliminaryX(previous) + layout_->siblingSeparation;
  layout_->modifier(vertex) = 0;
}

void TreeLayoutVisitor::secondWalk(Vertex* vertex) {
  bool& marked = layout_->mark(vertex);
  if (marked) return;
  marked = true;
  std::int32_t x = layout_->preliminaryX(vertex) + layout_->marginX;
  if (depth_ > 0) x += accumulatedModifier_;
  place(vertex, x, layout_->layerSeparation * depth_ + layout_->marginY);
  const std::int32_t modifier = layout_->modifier(vertex);
  // A root starts the sum afresh, so nothing carries over from the tree before it. The subtraction
  // after the descent gives the next sibling the same sum this vertex had.
  accumulatedModifier_ = depth_ == 0 ? modifier : accumulatedModifier_ + modifier;
  ++depth_;
  graph_->visitNeighbors(*this, vertex);
  --depth_;
  accumulatedModifier_ -= modifier;
  layout_->mark(vertex) = false;
}

// Works from the bottom up and returns the subtree's height in levels, 1 for a leaf. Children are
// separated before their parent is centred again, and the x values are kept in step with the
// modifiers because the contours above read them.
std::int32_t TreeLayoutVisitor::separateSubtrees(Vertex* vertex) {
  if (layout_->mark(vertex)) return -1;
  layout_->mark(vertex) = true;
  std::vector<Vertex*> children;
  if (!collectChildren(vertex, children)) {
    layout_->mark(vertex) = false;
    return 1;
  }
  std::vector<std::int32_t> heights(children.size());
  std::int32_t maxHeight = 1;
  ++depth_;
  for (std::size_t i = 0; i < children.size(); ++i) {
    heights[i] = separateSubtrees(children[i]);
    maxHeight = std::max(maxHeight, heights[i]);
  }
  --depth_;
  // Children that are all leaves were already spaced by firstWalk, so only deeper subtrees need
  // comparing.
  if (children.size() > 1 && maxHeight > 1) apportion(children, heights, maxHeight);
  const std::int32_t mid = half(layout_->preliminaryX(children.back()) + layout_->preliminaryX(children.front()));
  if (depth_ > 0) {
    // If children at 0 and 30 under a vertex at 15 were spread to 0 and 50, the middle is now 25
    // and the modifier goes from 0 to -10; both subtrees move left by 10 and are centred again.
    const std::int32_t newModifier = layout_->preliminaryX(vertex) - mid;
    const std::int32_t delta = newModifier - layout_->modifier(vertex);
    layout_->modifier(vertex) = newModifier;
    for (Vertex* child : children) shiftSubtree(child, delta);
  } else {
    layout_->preliminaryX(vertex) = mid;
    layout_->modifier(vertex) = 0;
    place(vertex, layout_->marginX + mid, layout_->getY(vertex));
  }
  layout_->mark(vertex) = false;
  return maxHeight + 1;
}

// Compares each subtree from left to right with the contour, the largest x per depth of all
// siblings before it. The contour needs maxHeight entries, because rightContour writes one per
// level without a bounds check.
void TreeLayoutVisitor::apportion(const std::vector<Vertex*>& children, const std::vector<std::int32_t>& heights,
                                  std::int32_t maxHeight) {
  const std::int32_t separation = layout_->subTreeSeparation;
  std::vector<std::int32_t> contour(static_cast<std::size_t>(maxHeight), 0);
  Row row{children, heights, std::vector<std::int32_t>(children.size(), 0), 0, {}, 0};
  std::int32_t gap = separation;
  std::int32_t gapDepth = -1;
  rightContour(children[0], contour, 0);
  leftGap(children[1], contour, 0, gap, gapDepth);
  if (gap < separation) {
    row.carried += separation - gap;
    settle(row, 1);
  }
  for (std::size_t i = 2; i < children.size(); ++i) {
    rightContour(children[i - 1], contour, 0);
    // Earlier shortfalls are applied before measuring; otherwise the gap would be counted from a
    // position this sibling no longer has.
    settle(row, i);
    gap = separation;
    gapDepth = 0;
    leftGap(children[i], contour, 0, gap, gapDepth);
    if (gap >= separation) continue;
    // This sibling and every later one move right by the shortfall.
    row.carried += separation - gap;
    settle(row, i);
    const std::size_t j = nearestReaching(row, i, gapDepth);
    if (j + 1 < i) spreadBetween(children, j, i);
  }
}

// Applies only the part of the carried shift that sibling k has not had yet: carried 25 with 15
// applied moves it by 10. Preliminary x, modifier and the positions below change together, so the
// final pass arrives at the same places.
void TreeLayoutVisitor::settle(Row& row, std::size_t k) {
  const std::int32_t delta = row.carried - row.applied[k];
  if (delta == 0) return;
  row.applied[k] = row.carried;
  Vertex* sibling = row.children[k];
  layout_->preliminaryX(sibling) += delta;
  layout_->modifier(sibling) += delta;
  shiftSubtree(sibling, delta);
}

// The stack's heights fall from bottom to top, which the binary search relies on. For heights 3,
// 1, 2 it holds siblings 0 and 2, and depth 3 yields 0. Returning i means none was found, and the
// caller then spreads nothing.
std::size_t TreeLayoutVisitor::nearestReaching(Row& row, std::size_t i, std::int32_t depth) {
  // Brings the siblings up to i - 1 onto the stack; a sibling hides every one left of it
  // that is no taller.
  for (; row.seen < i; ++row.seen) {
    const std::size_t k = row.seen;
    while (!row.taller.empty() && row.heights[row.taller.back()] <= row.heights[k]) row.taller.pop_back();
    row.taller.push_back(k);
  }
  const auto reaching = std::partition_point(row.taller.begin(), row.taller.end(),
                                             [&](std::size_t k) { return row.heights[k] >= depth; });
  return reaching == row.taller.begin() ? i : *(reaching - 1);
}

void TreeLayoutVisitor::spreadBetween(const std::vector<Vertex*>& children, std::size_t j, std::size_t i) {
  const std::int32_t base = layout_->preliminaryX(children[j]);
  const std::int32_t step = (layout_->preliminaryX(children[i]) - base) / static_cast<std::int32_t>(i - j);
  for (std::size_t k = j + 1; k < i; ++k) {
    const std::int32_t target = base + static_cast<std::int32_t>(k - j) * step;
    const std::int32_t shift = target - layout_->preliminaryX(children[k]);
    // Siblings only move right. Between 0 and 90 with two siblings inside, the targets are 30 and
    // 60: one at 50 moves to 60, one already at 40 stays.
    if (shift <= 0) continue;
    layout_->preliminaryX(children[k]) = target;
    layout_->modifier(children[k]) += shift;
    shiftSubtree(children[k], shift);
  }
}

// The parent must be marked when this is called, or the walk would climb into the rest of the
// tree; leftGap and shiftSubtree depend on the same.
void TreeLayoutVisitor::rightContour(Vertex* vertex, std::vector<std::int32_t>& contour, std::size_t k) {
  contourFrom(layout_->slot(vertex), contour, k);
}

// The largest X per depth does not depend on the order of the children: no sort needed.
void TreeLayoutVisitor::contourFrom(TreeLayout::Slot& slot, std::vector<std::int32_t>& contour, std::size_t k) {
  if (*slot.mark) return;
  *slot.mark = true;
  contour[k] = std::max(contour[k], slot.x != nullptr ? slot.x->get() : 0);
  for (TreeLayout::Slot* neighbour : layout_->neighbours(slot)) contourFrom(*neighbour, contour, k + 1);
  *slot.mark = false;
}

// Lowers `gap` to the smallest distance found and notes its depth; `gap` comes in as the wanted
// separation, so wider distances change nothing. A negative distance means overlap. Levels below
// the contour have nothing to collide with.
void TreeLayoutVisitor::leftGap(Vertex* vertex, const std::vector<std::int32_t>& contour, std::size_t k,
                                std::int32_t& gap, std::int32_t& gapDepth) {
  if (layout_->mark(vertex) || k >= contour.size()) return;
  layout_->mark(vertex) = true;
  const std::int32_t distance = layout_->currentX(vertex) - contour[k];
  if (distance < gap) {
    gap = distance;
    gapDepth = static_cast<std::int32_t>(k);
  }
  std::vector<Vertex*> children;
  collectChildren(vertex, children);
  for (Vertex* child : children) leftGap(child, contour, k + 1, gap, gapDepth);
  layout_->mark(vertex) = false;
}

void TreeLayoutVisitor::shiftSubtree(Vertex* vertex, std::int32_t delta) { shiftFrom(layout_->slot(vertex), delta); }

// Every vertex below moves alike, so the children are taken in any order.
void TreeLayoutVisitor::shiftFrom(TreeLayout::Slot& slot, std::int32_t delta) {
  if (*slot.mark) return;
  *slot.mark = true;
  if (slot.x != nullptr) {
    slot.x->set(slot.x->get() + delta);
    // Only the right end of the range is updated, which is what walkTrees needs for the next
    // margin in this pass; it reads smallestX only in the final one.
    largestX = std::max(largestX, slot.x->get());
  }
  for (TreeLayout::Slot* neighbour : layout_->neighbours(slot)) shiftFrom(*neighbour, delta);
  *slot.mark = false;
}

}  // namespace qk
