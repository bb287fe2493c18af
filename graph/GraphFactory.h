#pragma once
// qk::GraphFactory: creates the stored graphs of a space and lists them. Each graph is
// also an entry of the vertex registry, which owns it and gives its identifier.
//
// createGraph takes no mutex: the space's readers call it while they alone use the space,
// and a caller creating a graph beside running scans holds the graph and vertex factories'
// mutexes around it. The mutex guards the set; the writers hold it.
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <unordered_set>

#include "graph/ActualProperties.h"

class TiXmlElement;

namespace qk {

class FormalProperties;
class Graph;
class VertexFactory;

class GraphFactory {
 public:
  // None of the arguments is owned.
  GraphFactory(VertexFactory* vertexFactory, FormalProperties* graphFormal,
               FormalProperties* graphVertexFormal, FormalProperties* graphEdgeFormal);
  GraphFactory(const GraphFactory&) = delete;
  GraphFactory& operator=(const GraphFactory&) = delete;
  // Frees the set only (the vertex factory owns the graphs).
  virtual ~GraphFactory();

  // An empty graph whose identifier is the vertex registry's size, with own values from
  // the vertex formal set and graph values from the graph formal set; appended to the
  // vertex registry and listed in the set.
  Graph* createGraph();
  // The same with own values read beforehand (from the vertex formal set).
  Graph* createGraph(ActualProperties::Owned own);
  // Under the mutex: the number of graphs, then per graph "\n" and its text block.
  virtual void writeText(std::ostream& out);
  // Under the mutex: attribute "Count", then each graph's "Graph" element.
  virtual void writeXml(TiXmlElement& element);

  // The stored graphs (not owned); the caller holds the mutex when others may change it.
  std::unordered_set<Graph*>& graphs() { return graphs_; }
  std::mutex& mutex() { return mutex_; }
  FormalProperties* graphFormalProperties() const { return graphFormal_; }
  FormalProperties* graphVertexFormalProperties() const { return graphVertexFormal_; }
  FormalProperties* graphEdgeFormalProperties() const { return graphEdgeFormal_; }

 private:
  VertexFactory* vertexFactory_;
  std::unordered_set<Graph*> graphs_;
  FormalProperties* graphFormal_;
  FormalProperties* graphVertexFormal_;
  FormalProperties* graphEdgeFormal_;
  std::mutex mutex_;
};

}  // namespace qk
