#pragma once
// Disk-graph helpers shared by the disk model and the windows: a folder's full path and a
// folder by its path. They read each vertex's own qk::Name by class, so they need no disk
// store. The caller holds whatever guards the graph (the diagram's mutex).
#include <cstdint>
#include <string>
#include <vector>

namespace qk {
class Edge;
class Graph;
class Vertex;
}  // namespace qk

// The vertex's own name ("" for a vertex without one).
std::wstring folderName(const qk::Vertex* vertex);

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

// A folder's FullPath value, the path cache that the searches fill on their threads while the
// main thread reads it (lists of earlier results). Every read and write of the value goes
// through these two, which copy the text under one process-wide lock; fullPathIndex is the
// value's position in the folder's set.
// The cached path; empty when none was built yet.
std::wstring readFullPath(qk::Vertex* folder, std::uint64_t fullPathIndex);
// The cached path; when it is empty, the path from the root in the graph (getFullPath) is
// built and stored first. Empty when the folder is not below the root.
std::wstring cachedFullPath(qk::Vertex* folder, qk::Vertex* root, qk::Graph* graph, std::uint64_t fullPathIndex);
// Replaces the cached path (empty: none cached), as after a rename.
void storeFullPath(qk::Vertex* folder, std::uint64_t fullPathIndex, const std::wstring& path);
