#pragma once
// qk::Visitor: the double-dispatch interface over the elements of a graph. A vertex's
// accept() calls visitVertex, an edge's visitEdge and a graph's visitGraph; the graph's
// enumerations (visitNeighbors, visitOutEdges ...) call them for the elements they walk.
namespace qk {

class Edge;
class Graph;
class Vertex;

class Visitor {
 public:
  virtual ~Visitor() = default;
  virtual void visitGraph(Graph* graph) = 0;
  virtual void visitEdge(Edge* edge) = 0;
  virtual void visitVertex(Vertex* vertex) = 0;
};

}  // namespace qk
