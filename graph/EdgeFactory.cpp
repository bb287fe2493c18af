#include "graph/EdgeFactory.h"

#include <tinyxml.h>

#include <memory>
#include <ostream>

#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/ElementRecords.h"
#include "graph/RegistryCompaction.h"

namespace qk {

EdgeFactory::EdgeFactory(VertexFactory* vertexFactory, FormalProperties* edgeFormal)
    : vertexFactory_(vertexFactory), formal_(edgeFormal) {}

EdgeFactory::~EdgeFactory() {
  for (Edge* edge : registry_) delete edge;
}

Edge* EdgeFactory::createEdge(Vertex* first, Vertex* second) {
  std::lock_guard<std::mutex> lock(mutex_);
  return createEdgeUnlocked(first, second);
}

Edge* EdgeFactory::createEdgeUnlocked(Vertex* first, Vertex* second) {
  std::unique_ptr<ActualProperties> properties(new ActualProperties(*formal_));
  std::unique_ptr<Edge> edge(new Edge(first, second, registry_.size(), properties.get()));
  properties.release();
  registry_.push_back(edge.get());
  return edge.release();
}

void EdgeFactory::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Edge* edge : registry_) delete edge;
  registry_.clear();
}

void EdgeFactory::writeText(std::ostream& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  out << registry_.size();
  for (const Edge* edge : registry_) {
    out << '\n';
    edge->writeText(out);
  }
}

void EdgeFactory::writeXml(TiXmlElement& element) {
  std::lock_guard<std::mutex> lock(mutex_);
  element.SetAttribute("Count", xmlInt(registry_.size()));
  for (const Edge* edge : registry_) edge->writeXml(element);
}

std::uint64_t EdgeFactory::compact(const std::vector<std::uint64_t>& marks, std::uint64_t keptCount) {
  return compactRegistry(registry_, marks, keptCount, [](Edge* edge, std::uint64_t id) { edge->id_ = id; });
}

Edge* EdgeFactory::find(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return id < registry_.size() ? registry_[static_cast<std::size_t>(id)] : nullptr;
}

}  // namespace qk
