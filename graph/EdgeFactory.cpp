/*
 * Creates the edges of a space, numbers them and deletes them. The locked and unlocked ways of
 * creating one all pass through makeEdge, which builds the object without touching the registry,
 * and then adoptEdgeUnlocked, which numbers and stores it. The registry owns its edges through raw
 * pointers, so unique_ptr holds each one until it is stored. The unlocked functions and compact
 * leave locking to the caller.
 */
#include "graph/EdgeFactory.h"

#include <memory>
#include <ostream>

#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/Registry.h"

namespace qk {

EdgeFactory::EdgeFactory(VertexFactory* vertexFactory, FormalProperties* edgeFormal)
    : vertexFactory_(vertexFactory), formal_(edgeFormal) {}

EdgeFactory::~EdgeFactory() { deleteAll(registry_); }

Edge* EdgeFactory::createEdge(Vertex* first, Vertex* second) {
  std::lock_guard<std::mutex> lock(mutex_);
  return createEdgeUnlocked(first, second);
}

Edge* EdgeFactory::createEdgeUnlocked(Vertex* first, Vertex* second) {
  // Through createEdge the values are built with the mutex already held.
  return createEdgeUnlocked(first, second, ActualProperties::create(*formal_));
}

Edge* EdgeFactory::createEdgeUnlocked(Vertex* first, Vertex* second, ActualProperties::Owned properties) {
  return adoptEdgeUnlocked(makeEdge(first, second, std::move(properties)));
}

namespace {

// An edge with values of its own; the plain edge keeps no pointer for the shared empty set.
class ValuedEdge final : public Edge {
 public:
  ValuedEdge(Vertex* first, Vertex* second, ActualProperties* ownProperties)
      : Edge(first, second, 0), ownProperties_(ownProperties) {}
  ~ValuedEdge() override { ActualProperties::release(ownProperties_); }
  ActualProperties* ownProperties() const override { return ownProperties_; }

 private:
  ActualProperties* ownProperties_;
};

}  // namespace

std::unique_ptr<Edge> EdgeFactory::makeEdge(Vertex* first, Vertex* second, ActualProperties::Owned properties) {
  // The test compares addresses: only the shared empty set itself selects the plain edge, which
  // then stores no pointer.
  if (properties.get() == ActualProperties::sharedEmpty()) return std::unique_ptr<Edge>(new Edge(first, second, 0));
  std::unique_ptr<Edge> edge(new ValuedEdge(first, second, properties.get()));
  // Ownership is given up only once the edge exists; if the allocation throws, `properties` still
  // frees the values.
  properties.release();
  return edge;
}

Edge* EdgeFactory::adoptEdgeUnlocked(std::unique_ptr<Edge> edge) {
  // The size before the append is the new edge's position: the first edge gets 0, the fourth 3.
  edge->id_ = registry_.size();
  registry_.push_back(edge.get());
  // Released after push_back, so that an edge is still deleted if growing the registry throws.
  return edge.release();
}

void EdgeFactory::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  deleteAll(registry_);
}

void EdgeFactory::writeText(std::ostream& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeTextSection(registry_, out, [](const Edge& edge, std::ostream& stream) { edge.writeText(stream); });
}

void EdgeFactory::writeXml(TiXmlElement& element) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeXmlSection(registry_, element, [](const Edge& edge, TiXmlElement& parent) { edge.writeXml(parent); });
}

std::uint64_t EdgeFactory::compact(const std::vector<std::uint64_t>& marks, std::uint64_t keptCount) {
  return compactRegistry(registry_, marks, keptCount, [](Edge* edge, std::uint64_t id) { edge->id_ = id; });
}

Edge* EdgeFactory::find(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return entryAt(registry_, id);
}

}  // namespace qk
