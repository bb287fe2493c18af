/*
 * Holds the state that a vertex search shares between its walk and its reader: the matches, a
 * cursor, an atomic count and a stopped flag. first() resets and calls run() when needed, and
 * markVisited(), matches() and appendMatch() are the steps offered to that run. stopped_ tells a
 * finished search from a new one, so run() must leave it true even when nothing matched.
 */
#include "graph/VertexSearchVisitor.h"

#include <stdexcept>

#include "graph/Graph.h"
#include "graph/VisitedFlags.h"

namespace qk {

bool VertexSearchVisitor::VertexPredicate::test(Vertex*, Graph*) { return false; }

VertexSearchVisitor::VertexSearchVisitor(Graph* graph, Vertex* start, std::uint64_t visitedIndex,
                                         VertexPredicate* predicate, std::uint64_t limit)
    : graph_(graph),
      start_(start),
      predicate_(predicate),
      visitedIndex_(visitedIndex),
      limit_(limit) {
  // Checked once here because markVisited() and reset() later use the index without testing it
  // again.
  if (graph == nullptr || !namesVisitedFlag(*graph, visitedIndex))
    throw std::runtime_error("qk::VertexSearchVisitor error: cannot find qk::Visited vertex property at graph-level");
}

VertexSearchVisitor::~VertexSearchVisitor() = default;

void VertexSearchVisitor::reset() {
  results_.clear();
  cursor_ = 0;
  stopped_ = false;
  clearVisitedFlags(*graph_, visitedIndex_);
}

Vertex* VertexSearchVisitor::first() {
  if (results_.empty()) {
    if (stopped_) return nullptr;
    count_.store(0);
    reset();
    run();
  }
  cursor_ = 0;
  return results_.empty() ? nullptr : results_.front();
}

Vertex* VertexSearchVisitor::next() {
  // If a run left stopped_ false, this would rewind to the first match on every call and a reading
  // loop would not end.
  if (!stopped_) return first();
  if (results_.empty() || cursor_ >= results_.size()) return nullptr;
  return advance();
}

Vertex* VertexSearchVisitor::advance() {
  if (cursor_ >= results_.size()) return nullptr;
  ++cursor_;
  return cursor_ == results_.size() ? nullptr : results_[cursor_];
}

const VertexRecord& VertexSearchVisitor::memberRecord(Vertex* vertex) const {
  auto member = graph_->vertexMap().find(vertex);
  if (member == graph_->vertexMap().end()) throw std::runtime_error("Vertex properties not found");
  return member->second;
}

bool VertexSearchVisitor::markVisited(const VertexRecord& member) const {
  auto& flag = visitedFlag(member.properties, visitedIndex_);
  if (flag.value) return false;
  flag.value = true;
  return true;
}

bool VertexSearchVisitor::matches(Vertex* vertex) { return predicate_ != nullptr && predicate_->test(vertex, graph_); }

bool VertexSearchVisitor::appendMatch(Vertex* vertex) {
  results_.push_back(vertex);
  // fetch_add returns the old count, hence the + 1: with a limit of 3 the third match gives 2 + 1
  // and stops. A limit of 0 is not met, as the first match already gives 1.
  if (count_.fetch_add(1) + 1 != limit_) return false;
  stopped_ = true;
  return true;
}

}  // namespace qk

bool _Predicate::test(qk::Vertex*, qk::Graph*) { return true; }
