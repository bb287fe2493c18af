/*
 * Keeps a registry in which an identifier equals an index, which lets find look an entry up by
 * position. Creation is a chain: values built from the formal set, a vertex made around them with
 * the provisional identifier 0, then adoption, which numbers it. The mutex is not recursive, so a
 * caller holding it must use the unlocked creation and not call find, clear or the writers.
 */
#include "graph/VertexFactory.h"

#include <memory>
#include <ostream>

#include "graph/ActualProperties.h"
#include "graph/Registry.h"
#include "graph/Vertex.h"

namespace qk {

VertexFactory::VertexFactory(FormalProperties* vertexFormal) : formal_(vertexFormal) {}

VertexFactory::~VertexFactory() { deleteAll(registry_); }

Vertex* VertexFactory::createVertex() {
  std::lock_guard<std::mutex> lock(mutex_);
  return createVertexUnlocked();
}

Vertex* VertexFactory::createVertexUnlocked() { return createVertexUnlocked(ActualProperties::create(*formal_)); }

Vertex* VertexFactory::createVertexUnlocked(ActualProperties::Owned properties) {
  return adoptVertexUnlocked(makeVertex(std::move(properties)));
}

std::unique_ptr<Vertex> VertexFactory::makeVertex(ActualProperties::Owned properties) {
  std::unique_ptr<Vertex> vertex(new Vertex(0, properties.get()));
  // Given up only once the vertex exists, so a failed allocation still frees the values.
  properties.release();
  return vertex;
}

Vertex* VertexFactory::adoptVertexUnlocked(std::unique_ptr<Vertex> vertex) {
  // Read before the push: with 5 entries registered, the new vertex gets identifier 5.
  vertex->id_ = registry_.size();
  registry_.push_back(vertex.get());
  // Released after the push, so a push_back that throws leaves the vertex to be deleted by its
  // unique_ptr.
  return vertex.release();
}

void VertexFactory::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  deleteAll(registry_);
}

void VertexFactory::writeText(std::ostream& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeTextSection(registry_, out, [](const Vertex& vertex, std::ostream& stream) { vertex.writeText(stream); });
}

void VertexFactory::writeXml(TiXmlElement& element) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeXmlSection(registry_, element, [](const Vertex& vertex, TiXmlElement& parent) { vertex.writeXml(parent); });
}

std::uint64_t VertexFactory::compact(const std::vector<std::uint64_t>& marks, std::uint64_t keptCount) {
  return compactRegistry(registry_, marks, keptCount, [](Vertex* vertex, std::uint64_t id) { vertex->id_ = id; });
}

Vertex* VertexFactory::find(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return entryAt(registry_, id);
}

}  // namespace qk
