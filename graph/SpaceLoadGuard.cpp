/*
 * Sets a space's contents aside for the length of a load and settles their fate at the end. The
 * same two swaps serve both ways: in the constructor they empty the space, in the destructor they
 * bring the old contents back and leave the load's results in the kept members. deleteKept
 * therefore removes whichever side lost.
 */
#include "graph/SpaceLoadGuard.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "graph/Edge.h"
#include "graph/Graph.h"
#include "graph/Registry.h"
#include "graph/Space.h"

namespace qk {

SpaceLoadGuard::SpaceLoadGuard(Space& space, SpaceView* view) : space_(space) {
  sets_ = {space.vertexFormalProperties(), space.edgeFormalProperties(), space.graphFormalProperties(),
           space.graphVertexFormalProperties(), space.graphEdgeFormalProperties()};
  if (view != nullptr) {
    sets_.push_back(&view->vertexViewFormalProperties());
    sets_.push_back(&view->edgeViewFormalProperties());
  }
  // One empty list for each set must exist before the swap, which pairs them by index.
  keptLists_.resize(sets_.size());
  swapFormalSets();
  swapFactories();
}

SpaceLoadGuard::~SpaceLoadGuard() {
  if (committed_) return;
  // What the load built goes; the old contents come back.
  swapFactories();
  swapFormalSets();
  deleteKept();
}

void SpaceLoadGuard::commit() {
  // Set before deleting, so the destructor does not swap the emptied lists back in.
  committed_ = true;
  deleteKept();
}

void SpaceLoadGuard::swapFactories() {
  std::lock_guard<std::mutex> graphLock(space_.graphFactory().mutex());
  std::lock_guard<std::mutex> vertexLock(space_.vertexFactory().mutex());
  std::lock_guard<std::mutex> edgeLock(space_.edgeFactory().mutex());
  space_.graphFactory().graphs().swap(keptGraphs_);
  space_.vertexFactory().registry().swap(keptVertices_);
  space_.edgeFactory().registry().swap(keptEdges_);
}

void SpaceLoadGuard::swapFormalSets() {
  for (std::size_t i = 0; i < sets_.size(); ++i) sets_[i]->properties.swap(keptLists_[i]);
}

void SpaceLoadGuard::deleteKept() {
  // This only forgets the pointers; the graphs are vertices too and are deleted with
  // keptVertices_.
  keptGraphs_.clear();
  // Edges first: a graph's destructor and an edge's touch no other element, but edges
  // name vertices, so they go while those still exist.
  deleteAll(keptEdges_);
  deleteAll(keptVertices_);
  for (PropertyList& list : keptLists_) list.clear();
}

void requireForest(const Space& space, Graph& graph) {
  // An empty graph passes without a call to isForest, and so does any graph when forests are not
  // required.
  if (space.forestsRequired() && graph.order() != 0 && !graph.isForest())
    throw std::runtime_error("Graph " + std::to_string(graph.id()) + " is not a forest");
}

}  // namespace qk
