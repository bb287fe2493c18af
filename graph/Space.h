#pragma once
// qk::Space: the complete graph data set: the three element factories, and through them
// every vertex, edge and stored graph, over the five formal property sets that describe
// them (vertex, edge, graph, graph-vertex, graph-edge). The sets are not owned: their
// owner creates them before the space and deletes them after it.
//
// The factories are built in the order vertex, edge, graph and destroyed in the reverse
// order. Their mutexes guard their registries; whoever holds more than one takes them in
// the order graph, vertex, edge.
#include "graph/EdgeFactory.h"
#include "graph/GraphFactory.h"
#include "graph/VertexFactory.h"

namespace qk {

class FormalProperties;

class Space {
 public:
  Space(FormalProperties* vertexFormal, FormalProperties* edgeFormal, FormalProperties* graphFormal,
        FormalProperties* graphVertexFormal, FormalProperties* graphEdgeFormal);
  Space(const Space&) = delete;
  Space& operator=(const Space&) = delete;
  virtual ~Space();

  VertexFactory& vertexFactory() { return vertexFactory_; }
  EdgeFactory& edgeFactory() { return edgeFactory_; }
  GraphFactory& graphFactory() { return graphFactory_; }

  FormalProperties* vertexFormalProperties() const { return vertexFormal_; }
  FormalProperties* edgeFormalProperties() const { return edgeFormal_; }
  FormalProperties* graphFormalProperties() const { return graphFormal_; }
  FormalProperties* graphVertexFormalProperties() const { return graphVertexFormal_; }
  FormalProperties* graphEdgeFormalProperties() const { return graphEdgeFormal_; }

 private:
  VertexFactory vertexFactory_;
  EdgeFactory edgeFactory_;
  GraphFactory graphFactory_;
  FormalProperties* vertexFormal_;
  FormalProperties* edgeFormal_;
  FormalProperties* graphFormal_;
  FormalProperties* graphVertexFormal_;
  FormalProperties* graphEdgeFormal_;
};

}  // namespace qk
