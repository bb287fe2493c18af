/*
 * Converts between folders of the disk graph and path text, in both directions. Going up, the
 * ancestor path from the root is joined into text, and cachedFullPath keeps that text in the
 * folder's own FullPath value; going down, the text is split into names and one out-edge is
 * followed per name. The cached texts have one mutex of their own, shared by the folders of every
 * graph, while the graph walks take no lock here.
 */
#include "disk/DiskPaths.h"

#include <mutex>

#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"

namespace {

std::mutex& fullPathMutex() {
  static std::mutex instance;
  return instance;
}

qk::Placed<filesy::FullPath>& fullPathOf(qk::Vertex* folder, std::uint64_t index) {
  return folder->ownProperties()->at<filesy::FullPath>(index);
}

// Splits a path at "\" and "/", dropping the drive ("C:") and the root separator; a
// trailing separator gives an empty last element.
std::vector<std::wstring> pathElements(const std::wstring& path) {
  std::vector<std::wstring> elements;
  std::wstring current;
  for (const wchar_t unit : path) {
    if (unit == L'\\' || unit == L'/') {
      elements.push_back(current);
      current.clear();
    } else {
      current += unit;
    }
  }
  elements.push_back(current);
  size_t first = 0;
  if (!elements.empty() && !elements[0].empty() && elements[0].back() == L':') first = 1;
  // A drive followed by a root separator: the separator is no name.
  if (first == 1 && elements.size() == 2 && elements[1].empty()) return {};
  return std::vector<std::wstring>(elements.begin() + static_cast<std::ptrdiff_t>(first), elements.end());
}

}  // namespace

std::wstring folderName(const qk::Vertex* vertex) {
  if (vertex == nullptr || vertex->ownProperties() == nullptr) return {};
  const qk::ActualProperties& values = *vertex->ownProperties();
  const std::uint64_t index = values.indexOf(qk::Name());
  if (index >= values.count()) return {};
  return values.at<qk::Name>(index).get();
}

bool getFullPath(qk::Vertex* vertex, qk::Vertex* root, qk::Graph* graph, std::wstring& name, std::wstring& path,
                 std::vector<qk::Vertex*>& vertices, std::vector<qk::Edge*>& edges) {
  name = folderName(vertex);
  vertices.clear();
  edges.clear();
  path.clear();
  if (vertex == root) {
    path = name;
    return true;
  }
  if (graph == nullptr || !graph->ancestorPath(root, vertex, vertices, edges)) return false;
  for (const qk::Vertex* step : vertices) {
    const std::wstring& part = folderName(step);
    // A root named "C:\" already ends in the separator, so "Windows" follows directly as
    // "C:\Windows"; a "System32" below it then gets one.
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    path += part;
  }
  return true;
}

qk::Vertex* findVertexByPath(const std::wstring& path, qk::Graph* graph, qk::Vertex* root) {
  qk::Vertex* current = root;
  for (const std::wstring& element : pathElements(path)) {
    if (element == L".") break;
    if (!graph->containsVertex(current)) return nullptr;
    qk::Vertex* next = nullptr;
    for (qk::Edge* edge : graph->incidentEdges(current)) {
      // The incident edges also hold the one arriving from the parent, so only edges that leave
      // current count, and a self-loop is skipped; the first match wins.
      if (edge->first() == current && edge->second() != current && folderName(edge->second()) == element) {
        next = edge->second();
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return current;
}

std::wstring readFullPath(qk::Vertex* folder, std::uint64_t fullPathIndex) {
  std::lock_guard<std::mutex> lock(fullPathMutex());
  return fullPathOf(folder, fullPathIndex).get();
}

std::wstring cachedFullPath(qk::Vertex* folder, qk::Vertex* root, qk::Graph* graph, std::uint64_t fullPathIndex) {
  std::wstring path = readFullPath(folder, fullPathIndex);
  if (!path.empty()) return path;
  std::wstring name;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  if (!getFullPath(folder, root, graph, name, path, vertices, edges)) return std::wstring();
  // The mutex is not recursive and readFullPath has released it, so the path is built unlocked;
  // two threads may both build it, and the later store wins.
  std::lock_guard<std::mutex> lock(fullPathMutex());
  fullPathOf(folder, fullPathIndex).set(path);
  return path;
}

void storeFullPath(qk::Vertex* folder, std::uint64_t fullPathIndex, const std::wstring& path) {
  std::lock_guard<std::mutex> lock(fullPathMutex());
  fullPathOf(folder, fullPathIndex).set(path);
}
