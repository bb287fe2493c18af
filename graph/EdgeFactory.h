#pragma once
// qk::EdgeFactory: creates, numbers and owns every edge of a space; an edge's identifier
// is its position in the registry. The plain mutex guards the registry as in
// qk::VertexFactory.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <vector>

#include "graph/ActualProperties.h"

class TiXmlElement;

namespace qk {

class Edge;
class FormalProperties;
class Vertex;
class VertexFactory;

class EdgeFactory {
 public:
  // Neither argument is owned.
  EdgeFactory(VertexFactory* vertexFactory, FormalProperties* edgeFormal);
  EdgeFactory(const EdgeFactory&) = delete;
  EdgeFactory& operator=(const EdgeFactory&) = delete;
  // Deletes every edge.
  virtual ~EdgeFactory();

  // Under the mutex: an edge from `first` to `second` (any two vertices, the same one
  // twice included) with the next identifier and own values built from the edge formal
  // set. The factory owns it.
  virtual Edge* createEdge(Vertex* first, Vertex* second);
  // The same without the mutex, for a caller that creates alone.
  virtual Edge* createEdgeUnlocked(Vertex* first, Vertex* second);
  // The same with values read beforehand (from the edge formal set).
  Edge* createEdgeUnlocked(Vertex* first, Vertex* second, ActualProperties::Owned values);
  // An edge not yet numbered nor registered, owning `values`; touches no factory state, so
  // a reader's worker threads make them ahead of adoptEdgeUnlocked.
  static std::unique_ptr<Edge> makeEdge(Vertex* first, Vertex* second, ActualProperties::Owned values);
  // Numbers an edge from makeEdge and appends it to the registry, as createEdgeUnlocked
  // does; the factory owns it from here.
  Edge* adoptEdgeUnlocked(std::unique_ptr<Edge> edge);
  // Under the mutex: deletes every edge and empties the registry.
  void clear();
  // Under the mutex: the registry size, then per edge "\n" and its record.
  virtual void writeText(std::ostream& out);
  // Under the mutex: attribute "Count" (low 32 bits, signed), then each edge's element.
  virtual void writeXml(TiXmlElement& element);
  // As qk::VertexFactory::compact; the caller holds the mutex.
  virtual std::uint64_t compact(const std::vector<std::uint64_t>& marks, std::uint64_t keptCount);

  // Under the mutex: the edge with this identifier, or null when there is none.
  Edge* find(std::uint64_t id);
  std::vector<Edge*>& registry() { return registry_; }
  std::mutex& mutex() { return mutex_; }
  VertexFactory* vertexFactory() const { return vertexFactory_; }
  FormalProperties* formalProperties() const { return formal_; }

 private:
  VertexFactory* vertexFactory_;
  std::vector<Edge*> registry_;
  std::mutex mutex_;
  FormalProperties* formal_;
};

}  // namespace qk
