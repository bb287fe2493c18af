/*
 * Spreads fading values outwards from each start element, one level at a time. run() calls
 * walkFrom() per start; the visit methods lower a value through lower() and queue neighbours for
 * the next level. Values from earlier starts stay in the tables, so a later walk stops where it
 * cannot improve on them.
 */
#include "graphview/AutomaticFadingVisitor.h"

#include "graph/Graph.h"
#include "graph/NamedProperties.h"

namespace qk {

AutomaticFadingVisitor::AutomaticFadingVisitor(Graph& graph, const std::vector<Element*>& start,
                                               const FadingTable& vertexFading, const FadingTable& edgeFading,
                                               std::int32_t maximum, float step)
    : graph_(graph),
      start_(&start),
      vertexFading_(vertexFading),
      edgeFading_(edgeFading),
      maximum_(maximum),
      step_(step) {}

AutomaticFadingVisitor::~AutomaticFadingVisitor() = default;

void AutomaticFadingVisitor::visitGraph(Graph*) {}

bool AutomaticFadingVisitor::lower(const FadingTable& table, std::uint64_t id) {
  Placed<Fading>* fading = id < table.size() ? table[static_cast<std::size_t>(id)] : nullptr;
  if (fading == nullptr) return true;
  // The comparison is strict: an element reached again with an equal value ends that path, which
  // keeps cycles from being walked again.
  if (current_ < fading->get()) {
    fading->set(current_);
    return true;
  }
  // A start element usually holds 0 already, so 0 < 0 fails; level 0 must still go on or the walk
  // would end at once.
  return level_ == 0;
}

void AutomaticFadingVisitor::visitVertex(Vertex* vertex) {
  if (!lower(vertexFading_, vertex->id())) return;
  const EdgeList& incident = graph_.incidentEdges(vertex);
  nextEdges_.insert(nextEdges_.end(), incident.begin(), incident.end());
}

void AutomaticFadingVisitor::visitEdge(Edge* edge) {
  if (!lower(edgeFading_, edge->id())) return;
  nextVertices_.push_back(edge->first());
  nextVertices_.push_back(edge->second());
}

void AutomaticFadingVisitor::walkFrom(Element* start) {
  level_ = 0;
  current_ = 0;
  vertices_.clear();
  edges_.clear();
  // Anything that is not an Edge is cast to Vertex unchecked, so the start list may hold only
  // these two kinds.
  if (auto* edge = dynamic_cast<Edge*>(start))
    edges_.push_back(edge);
  else
    vertices_.push_back(static_cast<Vertex*>(start));
  while (true) {
    nextVertices_.clear();
    nextEdges_.clear();
    for (Vertex* vertex : vertices_) visitVertex(vertex);
    for (Edge* edge : edges_) visitEdge(edge);
    if (nextVertices_.empty() && nextEdges_.empty()) break;
    vertices_.swap(nextVertices_);
    edges_.swap(nextEdges_);
    ++level_;
    current_ = valueAt(level_, maximum_, step_);
  }
}

// With maximum 200 and step 0.25, level 3 gives 150 and level 4 reaches 1.0 and gives 200.
std::int32_t AutomaticFadingVisitor::valueAt(std::int32_t level, std::int32_t maximum, float step) {
  const float reached = static_cast<float>(level) * step;
  return reached >= 1.0f ? maximum : static_cast<std::int32_t>(static_cast<float>(maximum) * reached);
}

void AutomaticFadingVisitor::run() {
  for (Element* start : *start_) walkFrom(start);
}

}  // namespace qk
