/*
 * A list keeps the entries in order of use and a hash index points into it. Splicing moves a node
 * without invalidating its iterator, so the index needs no update when an entry is used.
 */
#include "platform/changes/FolderPathCache.h"

const std::string* FolderPathCache::find(const std::string& handle) {
  const auto it = index_.find(handle);
  if (it == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  return &it->second->second;
}

void FolderPathCache::put(const std::string& handle, std::string path) {
  const auto it = index_.find(handle);
  if (it != index_.end()) {
    it->second->second = std::move(path);
    entries_.splice(entries_.begin(), entries_, it->second);
    return;
  }
  if (capacity_ == 0) return;
  if (index_.size() >= capacity_) {
    // The index goes first, as its key is read from the entry being dropped.
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  entries_.emplace_front(handle, std::move(path));
  index_.emplace(handle, entries_.begin());
}

void FolderPathCache::moved(std::string_view from, std::string_view to) {
  for (Entry& entry : entries_) {
    std::string& path = entry.second;
    if (path.compare(0, from.size(), from) != 0) continue;
    // Only whole path components match: moving /a/b to /c turns /a/b/x into /c/x but leaves /a/bc
    // alone.
    if (path.size() != from.size() && path[from.size()] != '/') continue;
    path.replace(0, from.size(), to);
  }
}
