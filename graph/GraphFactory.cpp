/*
 * Builds graphs that are also vertices, and writes them out as sections. Creation joins two value
 * sets, one for the graph as a vertex and one for it as a graph, then enters it in the registry
 * and the set. The writers walk only the set.
 */
#include "graph/GraphFactory.h"

#include <memory>
#include <ostream>

#include "graph/ActualProperties.h"
#include "graph/Registry.h"
#include "graph/Graph.h"
#include "graph/VertexFactory.h"

namespace qk {

GraphFactory::GraphFactory(VertexFactory* vertexFactory, FormalProperties* graphFormal,
                           FormalProperties* graphVertexFormal, FormalProperties* graphEdgeFormal)
    : vertexFactory_(vertexFactory),
      graphFormal_(graphFormal),
      graphVertexFormal_(graphVertexFormal),
      graphEdgeFormal_(graphEdgeFormal) {}

GraphFactory::~GraphFactory() = default;

Graph* GraphFactory::createGraph() { return createGraph(ActualProperties::create(*vertexFactory_->formalProperties())); }

Graph* GraphFactory::createGraph(ActualProperties::Owned own) {
  std::vector<Vertex*>& registry = vertexFactory_->registry();
  ActualProperties::Owned values = ActualProperties::create(*graphFormal_);
  // The size is taken before the append, so identifier and index agree: with 12 entries, the graph
  // gets 12 and lands at index 12.
  std::unique_ptr<Graph> graph(
      new Graph(registry.size(), own.get(), values.get(), graphVertexFormal_, graphEdgeFormal_));
  // Released only after construction, so a throwing constructor leaves both sets to their owners.
  own.release();
  values.release();
  registry.push_back(graph.get());
  try {
    graphs_.insert(graph.get());
  } catch (...) {
    // Unwinding deletes the graph, so its registry entry must go first or it would dangle.
    registry.pop_back();
    throw;
  }
  return graph.release();
}

void GraphFactory::writeText(std::ostream& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeTextSection(graphs_, out, [](const Graph& graph, std::ostream& stream) { graph.writeGraphText(stream); });
}

void GraphFactory::writeXml(TiXmlElement& element) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeXmlSection(graphs_, element, [](const Graph& graph, TiXmlElement& parent) { graph.writeGraphXml(parent); });
}

}  // namespace qk
