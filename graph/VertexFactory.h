#pragma once
// qk::VertexFactory: creates, numbers and owns every vertex and stored graph of a space.
// A vertex's identifier is its position in the registry (creation order); graphs take
// their identifiers from the same sequence.
//
// The plain mutex guards the registry only: creation, clearing and the section writers
// take it; readers that work alone use the unlocked creation; compaction expects the
// caller to hold it. Vertices' values are not guarded by it.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <vector>

#include "graph/ActualProperties.h"

class TiXmlElement;

namespace qk {

class FormalProperties;
class Vertex;

class VertexFactory {
 public:
  // The formal set is not owned and must outlive the factory.
  explicit VertexFactory(FormalProperties* vertexFormal);
  VertexFactory(const VertexFactory&) = delete;
  VertexFactory& operator=(const VertexFactory&) = delete;
  // Deletes every vertex and graph.
  virtual ~VertexFactory();

  // Under the mutex: a vertex with the next identifier and own values built from the
  // vertex formal set, appended to the registry. The factory owns it.
  Vertex* createVertex();
  // The same without the mutex, for a caller that creates alone.
  Vertex* createVertexUnlocked();
  // The same with values read beforehand (from the vertex formal set).
  Vertex* createVertexUnlocked(ActualProperties::Owned values);
  // A vertex not yet numbered nor registered, owning `values`; touches no factory state, so
  // a reader's worker threads make them ahead of adoptVertexUnlocked.
  static std::unique_ptr<Vertex> makeVertex(ActualProperties::Owned values);
  // Numbers a vertex from makeVertex and appends it to the registry, as createVertexUnlocked
  // does; the factory owns it from here.
  Vertex* adoptVertexUnlocked(std::unique_ptr<Vertex> vertex);
  // Under the mutex: deletes every entry and empties the registry.
  void clear();
  // Under the mutex: the registry size, then per entry "\n" and its record.
  virtual void writeText(std::ostream& out);
  // Under the mutex: attribute "Count" (low 32 bits, signed), then each entry's element.
  virtual void writeXml(TiXmlElement& element);
  // Deletes the entries marked for deletion and renumbers the rest densely (see
  // compactRegistry); the caller holds the mutex. Answers the number deleted.
  virtual std::uint64_t compact(const std::vector<std::uint64_t>& marks, std::uint64_t keptCount);

  // Under the mutex: the entry with this identifier, or null when there is none.
  Vertex* find(std::uint64_t id);
  // The registry; the caller holds the mutex when other threads may create.
  std::vector<Vertex*>& registry() { return registry_; }
  std::mutex& mutex() { return mutex_; }
  FormalProperties* formalProperties() const { return formal_; }

 private:
  std::vector<Vertex*> registry_;
  FormalProperties* formal_;
  std::mutex mutex_;
};

}  // namespace qk
