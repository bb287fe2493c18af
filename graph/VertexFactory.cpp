#include "graph/VertexFactory.h"

#include <tinyxml.h>

#include <memory>
#include <ostream>

#include "graph/ActualProperties.h"
#include "graph/ElementRecords.h"
#include "graph/RegistryCompaction.h"
#include "graph/Vertex.h"

namespace qk {

VertexFactory::VertexFactory(FormalProperties* vertexFormal) : formal_(vertexFormal) {}

VertexFactory::~VertexFactory() {
  for (Vertex* vertex : registry_) delete vertex;
}

Vertex* VertexFactory::createVertex() {
  std::lock_guard<std::mutex> lock(mutex_);
  return createVertexUnlocked();
}

Vertex* VertexFactory::createVertexUnlocked() {
  std::unique_ptr<ActualProperties> properties(new ActualProperties(*formal_));
  std::unique_ptr<Vertex> vertex(new Vertex(registry_.size(), properties.get()));
  properties.release();
  registry_.push_back(vertex.get());
  return vertex.release();
}

void VertexFactory::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Vertex* vertex : registry_) delete vertex;
  registry_.clear();
}

void VertexFactory::writeText(std::ostream& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  out << registry_.size();
  for (const Vertex* vertex : registry_) {
    out << '\n';
    vertex->writeText(out);
  }
}

void VertexFactory::writeXml(TiXmlElement& element) {
  std::lock_guard<std::mutex> lock(mutex_);
  element.SetAttribute("Count", xmlInt(registry_.size()));
  for (const Vertex* vertex : registry_) vertex->writeXml(element);
}

std::uint64_t VertexFactory::compact(const std::vector<std::uint64_t>& marks, std::uint64_t keptCount) {
  return compactRegistry(registry_, marks, keptCount, [](Vertex* vertex, std::uint64_t id) { vertex->id_ = id; });
}

Vertex* VertexFactory::find(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return id < registry_.size() ? registry_[static_cast<std::size_t>(id)] : nullptr;
}

}  // namespace qk
