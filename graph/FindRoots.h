#pragma once
// qk::findRoots: the roots of a graph's weakly connected components.
#include <vector>

namespace qk {

class Graph;
class Vertex;

// When `roots` is empty, fills it with one vertex without in-edges per weakly connected
// component that has edges (the first such vertex in vertex-map order), then every
// isolated vertex; a non-empty `roots` is left as it is. Rebuilds the graph's lists and
// uses the graph-level qk::_V1 flag to ask whether a candidate's component already has a
// root: without qk::_V1 the search's constructor error passes once a second candidate is
// met. Answers true.
bool findRoots(Graph* graph, std::vector<Vertex*>& roots);

}  // namespace qk
