/*
 * Arranges each connected part of a graph as concentric rings around one vertex. arrange() first
 * makes sure every part has a centre, has the graph build a spanning tree per centre, then walks
 * each tree in three phases and turns depth and angle into pixel positions. The phases pass
 * results on only through scratch properties of the vertices, so their order is fixed: leaf counts
 * feed sector widths, and widths feed angles. The _I1 slot and the visit mark are reused from step
 * to step, so each step relies on the one before having finished.
 */
#include "graphview/RadialLayout.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <unordered_map>

#include "graph/BreadthFirstVertexSearchVisitor.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/NamedProperties.h"
#include "graph/Subgraph.h"

namespace qk {

namespace {

const char* const radialRequirementText =
    "RadialLayout requires that vertices have the following properties:\n"
    "\tX and Y at view or graph level,\n"
    "\t_I1, _I2, _R1, _R2 and _V1 system properties at graph level";

const double fullCircle = 6.283185307179586;

// The end of the edge that is not `vertex`; `vertex` itself for a self-loop.
Vertex* otherEnd(const Edge* edge, const Vertex* vertex) {
  return edge->first()->id() == vertex->id() ? edge->second() : edge->first();
}

bool isSelfLoop(const Edge* edge) { return edge->first()->id() == edge->second()->id(); }

}  // namespace

bool SetI1::test(Vertex* vertex, Graph* graph) {
  _I1 value;
  value.set(number_);
  graph->setVertexProperty(vertex, value);
  return false;
}

bool IsLeaf::test(Vertex* vertex, Graph* graph) {
  const Vertex* neighbour = nullptr;
  for (const Edge* edge : graph->incidentEdges(vertex)) {
    const Vertex* other = otherEnd(edge, vertex);
    if (other->id() == vertex->id()) continue;
    // One remembered neighbour is enough, because the first one with another identifier settles
    // the answer.
    if (neighbour == nullptr)
      neighbour = other;
    else if (neighbour->id() != other->id())
      return false;
  }
  // Also reached without a neighbour, so an isolated vertex counts as a leaf.
  return true;
}

RadialLayout::RadialLayout(GraphView* view, std::int32_t separation, double damping)
    : Layout(view),
      separation(separation),
      damping(damping),
      countIndex_(graphIndexOf(prototypeOf<_I1>())),
      depthIndex_(graphIndexOf(prototypeOf<_I2>())),
      widthIndex_(graphIndexOf(prototypeOf<_R1>())),
      angleIndex_(graphIndexOf(prototypeOf<_R2>())),
      visitedIndex_(graphIndexOf(prototypeOf<_V1>())) {}

// Tests the indices looked up by the constructor; it does not search the graph's property sets
// again.
bool RadialLayout::hasRequiredProperties() {
  return Layout::hasRequiredProperties() && countIndex_ != noPropertyIndex && depthIndex_ != noPropertyIndex &&
         widthIndex_ != noPropertyIndex && angleIndex_ != noPropertyIndex && visitedIndex_ != noPropertyIndex;
}

std::int32_t RadialLayout::radius(std::int32_t depth) const {
  std::int32_t sum = 0;
  std::int32_t width = separation;
  for (std::int32_t ring = 0; ring < depth; ++ring) {
    sum += width;
    // Truncation adds up over the rings: separation 25 and damping 0.5 give widths 25, 12 and 6,
    // so depth 3 lies at 43.
    width = static_cast<std::int32_t>(width * damping);
  }
  return sum;
}

void RadialLayout::arrange() {
  if (graph_ == nullptr || graph_->order() == 0) return;
  if (!hasRequiredProperties()) throw std::runtime_error(radialRequirementText);
  completeCentres();
  graph_->buildSpanningTrees(centres);
  const std::vector<SpanningTree*>& trees = graph_->spanningTrees();
  std::int32_t runningX = marginX;
  // Tree i is paired with centre i by position, so nothing may reorder the centres between
  // building the trees and this loop.
  for (std::size_t i = 0; i < trees.size() && i < centres.size(); ++i) {
    trees[i]->updateIncidenceLists(true);
    placeTree(*trees[i], centres[i], runningX);
  }
}

void RadialLayout::placeTree(Graph& tree, Vertex* centre, std::int32_t& runningX) {
  RadialLayoutVisitor visitor(&tree, this);
  for (std::int32_t phase = 1; phase <= 3; ++phase) {
    // Needed before each walk: marks left by the previous phase would stop the next one at the
    // centre.
    visitor.startPhase(phase);
    visitor.visitVertex(centre);
  }
  const std::vector<Vertex*> members = membersInIdOrder(tree);
  // The ring radii so far, each the last plus the next ring width, as radius() sums them.
  std::vector<std::int32_t> radii{0};
  std::int32_t width = separation;
  // The extremes start inverted so that the first member replaces them. The minimum is written as
  // a difference because 2147483648 does not fit an int.
  std::int32_t left = 2147483647, top = 2147483647, right = -2147483647 - 1;
  for (Vertex* member : members) {
    // Keeps a negative depth from becoming a huge index in the cast below.
    const std::int32_t ring = std::max(depth(member), 0);
    // Members come in identifier order, not by depth, so several rings may be missing at once.
    // With separation 100 and damping 0.5, a first member at depth 2 extends the table to 0, 100,
    // 150.
    while (radii.size() <= static_cast<std::size_t>(ring)) {
      radii.push_back(radii.back() + width);
      width = static_cast<std::int32_t>(width * damping);
    }
    const double r = radii[static_cast<std::size_t>(ring)];
    // The walks set this for children only; the centre has radius 0, which makes its position (0,
    // 0) whatever the angle.
    const double angle = sectorMiddle(member);
    const std::int32_t x = static_cast<std::int32_t>(std::cos(angle) * r);
    const std::int32_t y = static_cast<std::int32_t>(std::sin(angle) * r);
    setPosition(member, x, y);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
  }
  // The shift can be worked out only once all members are placed. With left -150, right 120 and
  // runningX 20, dx is 170, the tree spans 20 to 290, and the next one starts two margins after
  // 290.
  const std::int32_t dx = runningX - left;
  const std::int32_t dy = marginY - top;
  for (Vertex* member : members) {
    addX(member, dx);
    addY(member, dy);
  }
  runningX = right + dx + 2 * marginX;
}

void RadialLayout::completeCentres() {
  // Zero stands for "in no part yet", which is why part numbers start at 1.
  for (const auto& member : graph_->vertexMap()) partOrLeaves(member.first) = 0;
  const std::size_t given = centres.size();
  for (std::size_t i = 0; i < given; ++i) {
    SetI1 label(static_cast<std::int32_t>(i + 1));
    DepthFirstVertexSearchVisitor(graph_, centres[i], visitedIndex_, &label, 0).first();
  }
  // componentCentre labels the whole part, so the part's other members are skipped when the loop
  // reaches them.
  for (Vertex* vertex : membersInIdOrder(*graph_))
    if (partOrLeaves(vertex) == 0) centres.push_back(componentCentre(vertex, centres.size()));
}

Vertex* RadialLayout::componentCentre(Vertex* vertex, std::size_t n) {
  IsLeaf isLeaf;
  const bool hasLeaf = BreadthFirstVertexSearchVisitor(graph_, vertex, visitedIndex_, &isLeaf, 1).first() != nullptr;
  const std::int32_t number = static_cast<std::int32_t>(n + 1);
  SetI1 label(number);
  // Labelling comes before the early return; otherwise a part without leaves would get a centre
  // for every one of its vertices.
  DepthFirstVertexSearchVisitor(graph_, vertex, visitedIndex_, &label, 0).first();
  if (!hasLeaf) return vertex;
  // Every vertex's distance to its nearest leaf, by one breadth-first walk from all the
  // part's leaves at once (the level at which a search from the vertex meets its first leaf).
  std::vector<Vertex*> part;
  for (Vertex* member : membersInIdOrder(*graph_))
    if (partOrLeaves(member) == number) part.push_back(member);
  std::unordered_map<const Vertex*, std::int32_t> level;
  std::deque<Vertex*> queue;
  for (Vertex* member : part) {
    if (!isLeaf.test(member, graph_)) continue;
    level[member] = 0;
    queue.push_back(member);
  }
  for (; !queue.empty(); queue.pop_front()) {
    Vertex* current = queue.front();
    for (const Edge* edge : graph_->incidentEdges(current)) {
      Vertex* other = otherEnd(edge, current);
      // The queue yields vertices by rising level, so the first level entered for a vertex is its
      // smallest. emplace leaves known vertices alone, which also disposes of self-loops.
      if (level.emplace(other, level[current] + 1).second) queue.push_back(other);
    }
  }
  Vertex* centre = part.front();
  // A path of five has levels 0, 1, 2, 1, 0 and gets its middle vertex. A path of four has 0, 1,
  // 1, 0, and the strict comparison keeps the earlier of the two inner ones.
  for (Vertex* member : part)
    if (level[member] > level[centre]) centre = member;
  return centre;
}

// The visitor.

RadialLayoutVisitor::RadialLayoutVisitor(Graph* tree, RadialLayout* layout) : tree_(tree), layout_(layout) {}

void RadialLayoutVisitor::visitGraph(Graph*) {}

void RadialLayoutVisitor::visitEdge(Edge* edge) { tree_->visitEnds(*this, edge); }

void RadialLayoutVisitor::visitVertex(Vertex* vertex) {
  switch (phase_) {
    case 1:
      countLeaves(vertex);
      break;
    case 2:
      // A parent leaf count of 0 marks the centre, which then receives the full circle.
      assignWidths(vertex, 0.0, 0);
      break;
    default:
      assignAngles(vertex, true);
      break;
  }
}

void RadialLayoutVisitor::startPhase(std::int32_t phase) {
  phase_ = phase;
  depth_ = 0;
  for (const auto& member : tree_->vertexMap()) {
    // Checked before the mark is touched, since the mark is itself one of these graph-level
    // values.
    if (member.second.properties == nullptr || member.second.properties->properties.empty())
      throw std::runtime_error("Radial layout visitor error");
    layout_->mark(member.first) = false;
  }
}

std::vector<Vertex*> RadialLayoutVisitor::unmarkedNeighbours(Vertex* vertex) {
  std::vector<Vertex*> neighbours;
  for (const Edge* edge : tree_->incidentEdges(vertex)) {
    if (isSelfLoop(edge)) continue;
    Vertex* other = otherEnd(edge, vertex);
    if (!layout_->mark(other)) neighbours.push_back(other);
  }
  return neighbours;
}

std::int32_t RadialLayoutVisitor::countLeaves(Vertex* vertex) {
  bool& marked = layout_->mark(vertex);
  if (marked) return 0;
  marked = true;
  layout_->depth(vertex) = depth_;
  // Shared by the whole recursion: raised for the children and lowered again after them, so
  // siblings get the same depth.
  ++depth_;
  std::int32_t leaves = 0;
  for (Vertex* child : unmarkedNeighbours(vertex)) leaves += countLeaves(child);
  --depth_;
  // A vertex without children counts as one leaf itself. A centre with one leaf child and one
  // child holding two leaves gets 3.
  return layout_->partOrLeaves(vertex) = leaves != 0 ? leaves : 1;
}

void RadialLayoutVisitor::assignWidths(Vertex* vertex, double parentWidth, std::int32_t parentLeaves) {
  bool& marked = layout_->mark(vertex);
  if (marked) return;
  marked = true;
  const std::int32_t leaves = layout_->partOrLeaves(vertex);
  // With 3 leaves below the centre, a child holding 2 gets 2 * 6.283 / 3 = 4.189 and a single leaf
  // 2.094, so the children together fill the parent's sector exactly.
  const double width = parentLeaves != 0 ? leaves * parentWidth / parentLeaves : fullCircle;
  layout_->sectorWidth(vertex) = width;
  for (Vertex* child : unmarkedNeighbours(vertex)) assignWidths(child, width, leaves);
}

void RadialLayoutVisitor::assignAngles(Vertex* vertex, bool isCentre) {
  bool& marked = layout_->mark(vertex);
  if (marked) return;
  marked = true;
  // Children are laid out from the start of the vertex's own sector. Under a centre, children of
  // widths 2.094 and 4.189 get the middles 1.047 and 4.189.
  double angle = isCentre ? 0.0 : layout_->sectorMiddle(vertex) - layout_->sectorWidth(vertex) * 0.5;
  const std::vector<Vertex*> children = unmarkedNeighbours(vertex);
  for (Vertex* child : children) {
    layout_->sectorMiddle(child) = layout_->sectorWidth(child) * 0.5 + angle;
    angle += layout_->sectorWidth(child);
  }
  for (Vertex* child : children) assignAngles(child, false);
}

}  // namespace qk
