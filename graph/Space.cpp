#include "graph/Space.h"

namespace qk {

Space::Space(FormalProperties* vertexFormal, FormalProperties* edgeFormal, FormalProperties* graphFormal,
             FormalProperties* graphVertexFormal, FormalProperties* graphEdgeFormal)
    : vertexFactory_(vertexFormal),
      edgeFactory_(&vertexFactory_, edgeFormal),
      graphFactory_(&vertexFactory_, graphFormal, graphVertexFormal, graphEdgeFormal),
      vertexFormal_(vertexFormal),
      edgeFormal_(edgeFormal),
      graphFormal_(graphFormal),
      graphVertexFormal_(graphVertexFormal),
      graphEdgeFormal_(graphEdgeFormal) {}

Space::~Space() = default;

}  // namespace qk
