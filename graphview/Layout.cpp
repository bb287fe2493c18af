/*
 * Reads and writes vertex coordinates through property indices that the constructor looks up once,
 * so a property added to the sets later is not noticed. The getters, setter and adders all go
 * through position(), which picks the level and answers a pointer to the stored value, or null
 * when nothing is bound. Both position() and the destructor mark the view's draw index stale, so
 * the view must outlive the layout.
 */
#include "graphview/Layout.h"

#include <algorithm>

#include "graph/FormalProperties.h"
#include "graph/NamedProperties.h"
#include "graphview/GraphView.h"

namespace qk {

namespace {

// The sample's index in a set, or noPropertyIndex when the set is missing or lacks it.
std::uint64_t indexIn(const FormalProperties* set, const Property& sample) {
  if (set == nullptr) return noPropertyIndex;
  const std::uint64_t index = set->indexOf(sample);
  // An index at or past the count means the set lacks the sample, so unbound has one single value
  // to test for.
  return index < set->count() ? index : noPropertyIndex;
}

}  // namespace

// The graph indices are found through graph_, which must therefore stay declared before them in
// the class.
Layout::Layout(GraphView* view)
    : graph_(view != nullptr ? view->graph() : nullptr),
      view_(view),
      viewX_(indexIn(view != nullptr ? &view->vertexViewFormalProperties() : nullptr, prototypeOf<X>())),
      viewY_(indexIn(view != nullptr ? &view->vertexViewFormalProperties() : nullptr, prototypeOf<Y>())),
      graphX_(graphIndexOf(prototypeOf<X>())),
      graphY_(graphIndexOf(prototypeOf<Y>())) {}

Layout::~Layout() {
  // Covers values written through a pointer that was obtained before the draw index was last
  // rebuilt.
  if (view_ != nullptr) view_->drawing().invalidateDrawIndex();
}

bool Layout::hasRequiredProperties() { return viewLevelBound() || graphLevelBound(); }

std::uint64_t Layout::graphIndexOf(const Property& sample) const {
  return indexIn(graph_ != nullptr ? graph_->graphVertexFormalProperties() : nullptr, sample);
}

bool Layout::viewLevelBound() const { return viewX_ != noPropertyIndex && viewY_ != noPropertyIndex; }

bool Layout::graphLevelBound() const { return graphX_ != noPropertyIndex && graphY_ != noPropertyIndex; }

Layout::IntValue* Layout::position(Vertex* vertex, std::uint64_t viewIndex, std::uint64_t graphIndex) {
  // The value may be written through the answer: the view measures its elements again.
  if (view_ != nullptr) view_->drawing().invalidateDrawIndex();
  // Both coordinates must be bound at a level for it to count, so X and Y never come from
  // different levels.
  if (viewLevelBound()) return &valueAt<IntClass>(*view_->vertexProperties(vertex), viewIndex);
  if (graphLevelBound()) return &graphValue<IntClass>(vertex, graphIndex);
  return nullptr;
}

std::int32_t Layout::getX(Vertex* vertex) {
  const IntValue* x = position(vertex, viewX_, graphX_);
  return x != nullptr ? x->get() : 0;
}

std::int32_t Layout::getY(Vertex* vertex) {
  const IntValue* y = position(vertex, viewY_, graphY_);
  return y != nullptr ? y->get() : 0;
}

void Layout::setPosition(Vertex* vertex, std::int32_t x, std::int32_t y) {
  IntValue* value = position(vertex, viewX_, graphX_);
  if (value == nullptr) return;
  value->set(x);
  // Needs no null test: the level does not depend on the coordinate, so a bound X implies a bound
  // Y.
  position(vertex, viewY_, graphY_)->set(y);
}

std::int32_t Layout::addX(Vertex* vertex, std::int32_t delta) {
  IntValue* x = position(vertex, viewX_, graphX_);
  if (x == nullptr) return 0;
  x->set(x->get() + delta);
  return x->get();
}

std::int32_t Layout::addY(Vertex* vertex, std::int32_t delta) {
  IntValue* y = position(vertex, viewY_, graphY_);
  if (y == nullptr) return 0;
  y->set(y->get() + delta);
  return y->get();
}

std::vector<Vertex*> Layout::membersInIdOrder(const Graph& graph) {
  std::vector<Vertex*> members;
  members.reserve(graph.vertexMap().size());
  for (const auto& member : graph.vertexMap()) members.push_back(member.first);
  // The map is keyed by pointer, whose order can differ between runs; identifiers give a
  // repeatable one.
  std::sort(members.begin(), members.end(), [](const Vertex* a, const Vertex* b) { return a->id() < b->id(); });
  return members;
}

}  // namespace qk
