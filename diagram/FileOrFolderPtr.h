#pragma once
// The item data of every row of a list of files and folders: a folder of a disk graph, or a
// file found on disk by a folder scan. Each row owns its own; whoever removes the row or clears
// the list deletes it. A file row's find record lives in the scan that listed it, so the row
// goes before that scan is rerun or destroyed.
#include "platform/FindData.h"

namespace qk {
class Graph;
class Vertex;
}  // namespace qk

class FileOrFolderPtr {
 public:
  // A folder row: the folder's vertex in the list's disk graph.
  FileOrFolderPtr(qk::Vertex* folder, qk::Graph* diskGraph, qk::Vertex* root)
      : isFolder(true), item(folder), diskGraph(diskGraph), root(root) {}
  // A file row: the find record held by the scan that listed the file.
  explicit FileOrFolderPtr(const WIN32_FIND_DATAW* file) : isFolder(false), item(file) {}
  virtual ~FileOrFolderPtr() = default;

  qk::Vertex* vertex() const { return isFolder ? static_cast<qk::Vertex*>(const_cast<void*>(item)) : nullptr; }
  const WIN32_FIND_DATAW* findData() const {
    return isFolder ? nullptr : static_cast<const WIN32_FIND_DATAW*>(item);
  }

  bool isFolder;
  const void* item;
  qk::Graph* diskGraph = nullptr;
  qk::Vertex* root = nullptr;
};
