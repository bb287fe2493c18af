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

AutomaticFadingVisitor::~AutomaticFadingVisitor() { queue_.clear(); }

void AutomaticFadingVisitor::visitGraph(Graph*) {}

bool AutomaticFadingVisitor::lower(const FadingTable& table, std::uint64_t id) {
  Fading* fading = id < table.size() ? table[static_cast<std::size_t>(id)] : nullptr;
  if (fading == nullptr) return true;
  if (current_ < fading->get()) {
    fading->set(current_);
    return true;
  }
  return level_ == 0;
}

void AutomaticFadingVisitor::visitVertex(Vertex* vertex) {
  if (!lower(vertexFading_, vertex->id())) return;
  for (Edge* edge : graph_.incidentEdges(vertex)) queue_.push_back(edge);
}

void AutomaticFadingVisitor::visitEdge(Edge* edge) {
  if (!lower(edgeFading_, edge->id())) return;
  queue_.push_back(edge->first());
  queue_.push_back(edge->second());
}

void AutomaticFadingVisitor::accept(Element* element) {
  if (auto* edge = dynamic_cast<Edge*>(element))
    edge->accept(*this);
  else
    static_cast<Vertex*>(element)->accept(*this);
}

void AutomaticFadingVisitor::run() {
  for (Element* start : *start_) {
    level_ = 0;
    current_ = 0;
    queue_.push_back(separator());
    accept(start);
    while (!queue_.empty()) {
      Element* front = queue_.front();
      queue_.pop_front();
      if (front != separator()) {
        accept(front);
        continue;
      }
      if (queue_.empty()) break;
      front = queue_.front();
      queue_.pop_front();
      ++level_;
      const float reached = static_cast<float>(level_) * step_;
      current_ = reached >= 1.0f ? maximum_ : static_cast<std::int32_t>(static_cast<float>(maximum_) * reached);
      queue_.push_back(separator());
      accept(front);
    }
  }
  queue_.clear();
}

}  // namespace qk
