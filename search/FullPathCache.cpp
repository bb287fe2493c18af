/*
 * Serves a folder's full path from the folder's own property, and computes and stores it there
 * when it is still empty. One mutex guards these reads and writes.
 */
#include "search/FullPathCache.h"

#include <mutex>
#include <vector>

#include "disk/DiskPaths.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Vertex.h"

namespace {

std::mutex& fullPathMutex() {
  static std::mutex instance;
  return instance;
}

filesy::FullPath& fullPathOf(qk::Vertex* folder, std::uint64_t index) {
  return folder->ownProperties()->at<filesy::FullPath>(index);
}

}  // namespace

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
  // The mutex is not held across getFullPath, so two threads may compute the same path and the
  // later one overwrites. A failed lookup stores nothing and is tried again next time.
  std::lock_guard<std::mutex> lock(fullPathMutex());
  fullPathOf(folder, fullPathIndex).set(path);
  return path;
}
