#pragma once
// A bounded map from a folder's file handle (as fanotify reports it) to the folder's last known
// absolute path. The least recently used entry goes first when it is full, so a folder deleted
// meanwhile can still be named while it is remembered.
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

class FolderPathCache {
 public:
  explicit FolderPathCache(size_t capacity) : capacity_(capacity) {}

  // The path remembered for handle, or null; the entry becomes the most recently used.
  const std::string* find(const std::string& handle);
  void put(const std::string& handle, std::string path);
  // A folder moved from one path to another: every remembered path at or below from now lies
  // below to.
  void moved(std::string_view from, std::string_view to);
  size_t size() const { return index_.size(); }

 private:
  using Entry = std::pair<std::string, std::string>;  // handle, path
  size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};
