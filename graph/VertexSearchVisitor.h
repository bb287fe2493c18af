#pragma once
// qk::VertexSearchVisitor: the base of the vertex searches. A search starts at one vertex,
// marks every vertex it reaches with the graph-level traversal flag, tests each newly
// reached vertex with a predicate and collects the matches in the order found, up to an
// optional limit. It runs lazily: first() runs it when it has not run since the last
// reset(), and the matches are then read with first() and next().
//
//   _Predicate all;
//   qk::DepthFirstVertexSearchVisitor search(graph, start, graph->visitedIndex(), &all, 0);
//   for (qk::Vertex* v = search.first(); v != nullptr; v = search.next()) ...
//
// The search walks the graph without locks: the caller holds whatever guards the graph.
// Two searches over one graph must not run at the same time (they share the flags). The
// match count is atomic, so another thread may read it while the run goes on.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "graph/Visitor.h"

namespace qk {
struct VertexRecord;
}

namespace qk {

class VertexSearchVisitor : public Visitor {
 public:
  // A vertex test; owned by whoever builds the search, which keeps only a pointer.
  class VertexPredicate {
   public:
    virtual ~VertexPredicate() = default;
    // True when the vertex matches; the base accepts nothing.
    virtual bool test(Vertex* vertex, Graph* graph);
  };

  // `visitedIndex` must be below the size of the graph's graph-vertex formal set and name
  // a qk::Visited (a qk::_V1 qualifies); otherwise std::runtime_error "qk::VertexSearchVisitor
  // error: cannot find qk::Visited vertex property at graph-level". A limit of 0 means no
  // limit. A null start finds nothing; a null predicate accepts nothing.
  VertexSearchVisitor(Graph* graph, Vertex* start, std::uint64_t visitedIndex, VertexPredicate* predicate,
                      std::uint64_t limit);
  VertexSearchVisitor(const VertexSearchVisitor&) = delete;
  VertexSearchVisitor& operator=(const VertexSearchVisitor&) = delete;
  ~VertexSearchVisitor() override;

  // Forgets the results and clears the traversal flag of every member vertex; the next
  // first() runs the search again. The count is left as it is.
  virtual void reset();
  // Performs the search (normally through first()).
  virtual void run() = 0;
  // The first match, or null. With results: rewinds to the first without running. After a
  // run without matches: null without running again. Otherwise zeroes the count, resets
  // and runs. Errors of the walk ("Vertex properties not found", "Vertex not found") pass.
  virtual Vertex* first();
  // The match after the cursor, or null at the end; on a search that has not run, first().
  virtual Vertex* next();
  // Moves the cursor one place on; null when it reaches (or was at) the end.
  virtual Vertex* advance();

  // Matches of the current run; may be read from any thread at any time.
  std::uint64_t count() const { return count_.load(); }
  // The matches in the order found; read them after first() returned. Appending never
  // moves earlier entries.
  const std::deque<Vertex*>& results() const { return results_; }
  Graph* graph() const { return graph_; }
  Vertex* startVertex() const { return start_; }
  std::uint64_t limit() const { return limit_; }

 protected:
  // The member's record; std::runtime_error "Vertex properties not found" otherwise.
  const VertexRecord& memberRecord(Vertex* vertex) const;
  // Sets the member's traversal flag; false when it was set already.
  bool markVisited(const VertexRecord& member) const;
  // The predicate's answer for the vertex.
  bool matches(Vertex* vertex);
  // Appends a match and counts it; true when the count has reached the limit (the
  // stopped flag is then set).
  bool appendMatch(Vertex* vertex);

  Graph* graph_;
  std::deque<Vertex*> results_;
  // Position of the current match in results_; results_.size() when none.
  std::size_t cursor_ = 0;
  Vertex* start_;
  VertexPredicate* predicate_;
  bool stopped_ = false;
  std::uint64_t visitedIndex_;
  std::uint64_t limit_;
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace qk

// The predicate that accepts every vertex (collects everything reachable).
class _Predicate : public qk::VertexSearchVisitor::VertexPredicate {
 public:
  bool test(qk::Vertex* vertex, qk::Graph* graph) override;
};
