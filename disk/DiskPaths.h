#pragma once
// Disk-graph helpers shared by the disk model and the windows: a folder's full path and a
// folder by its path. They read each vertex's own qk::Name by class, so they need no disk
// store. The caller holds whatever guards the graph (the diagram's mutex).
#include <string>
#include <vector>

namespace qk {
class Edge;
class Graph;
class Vertex;
}  // namespace qk

// The vertex's own name ("" for a vertex without one).
const std::wstring& folderName(const qk::Vertex* vertex);

// name: the vertex's Name. path: for the root its name, otherwise the names on the
// ancestor path from the root, joined with "\" (none added after a name ending in "\");
// vertices and edges: that path, root first (empty for the root). False, with path and the
// lists empty, when the vertex is not below the root in the graph.
bool getFullPath(qk::Vertex* vertex, qk::Vertex* root, qk::Graph* graph, std::wstring& name, std::wstring& path,
                 std::vector<qk::Vertex*>& vertices, std::vector<qk::Edge*>& edges);

// The folder reached from the root by the path's names ("C:\Windows\System32"), each
// matched exactly against the targets of the out-edges in the graph's incidence lists;
// the root for a path that is only the drive; null when a name is missing. An element "."
// ends the walk.
qk::Vertex* findVertexByPath(const std::wstring& path, qk::Graph* graph, qk::Vertex* root);
