#pragma once
// qk::SpaceLoadGuard: makes a load all or nothing. It moves what the space holds aside
// (the formal sets' lists, the view's two sets when a view is given, the vertex and edge
// registries and the graph list), so the load fills an empty space; commit() then deletes
// the old contents, while a guard destroyed without commit() deletes what the load built
// and puts the old contents back. Elements hold no pointers into the formal lists (their
// values are clones), so the lists can be swapped under them.
#include <unordered_set>
#include <vector>

#include "graph/FormalProperties.h"

namespace qk {

class Edge;
class Graph;
class Space;
class SpaceView;
class Vertex;

class SpaceLoadGuard {
 public:
  SpaceLoadGuard(Space& space, SpaceView* view);
  SpaceLoadGuard(const SpaceLoadGuard&) = delete;
  SpaceLoadGuard& operator=(const SpaceLoadGuard&) = delete;
  ~SpaceLoadGuard();

  void commit();

 private:
  // Exchanges the registries and the graph list with the kept ones, under the factories'
  // mutexes (graph, vertex, edge).
  void swapFactories();
  void swapFormalSets();
  // Deletes the kept elements and prototypes.
  void deleteKept();

  Space& space_;
  std::vector<FormalProperties*> sets_;
  std::vector<PropertyList> keptLists_;
  std::vector<Vertex*> keptVertices_;
  std::vector<Edge*> keptEdges_;
  std::unordered_set<Graph*> keptGraphs_;
  bool committed_ = false;
};

// With space.forestsRequired(): throws std::runtime_error "Graph <id> is not a forest"
// unless the graph just read is empty or qk::Graph::isForest holds (which needs a
// traversal flag among the graph-level properties).
void requireForest(const Space& space, Graph& graph);

}  // namespace qk
