#pragma once
// The item data of every row of a list of files and folders: a folder of a disk graph, or a
// file found on disk by a folder scan. Each row owns its own; whoever removes the row or clears
// the list deletes it. A file row holds its own copy of the file's find record (name, size,
// times, attributes), so it stays valid when the scan that listed the file is rerun or gone.
#include <memory>

#include "platform/files/FindData.h"

namespace qk {
class Graph;
class Vertex;
}  // namespace qk

class FileOrFolderPtr {
 public:
  // A folder row: the folder's vertex in the list's disk graph.
  FileOrFolderPtr(qk::Vertex* folder, qk::Graph* diskGraph, qk::Vertex* root)
      : isFolder(true), item(folder), diskGraph(diskGraph), root(root) {}
  // A file row: a copy of the find record the scan made; the row owns and frees it.
  explicit FileOrFolderPtr(const WIN32_FIND_DATAW* file)
      : isFolder(false), file_(file != nullptr ? new WIN32_FIND_DATAW(*file) : nullptr) {
    item = file_.get();
  }
  virtual ~FileOrFolderPtr() = default;
  FileOrFolderPtr(const FileOrFolderPtr&) = delete;
  FileOrFolderPtr& operator=(const FileOrFolderPtr&) = delete;

  qk::Vertex* vertex() const { return isFolder ? static_cast<qk::Vertex*>(const_cast<void*>(item)) : nullptr; }
  const WIN32_FIND_DATAW* findData() const {
    return isFolder ? nullptr : static_cast<const WIN32_FIND_DATAW*>(item);
  }

  bool isFolder;
  const void* item = nullptr;
  qk::Graph* diskGraph = nullptr;
  qk::Vertex* root = nullptr;

 private:
  std::unique_ptr<WIN32_FIND_DATAW> file_;
};
