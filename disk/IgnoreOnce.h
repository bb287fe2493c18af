#pragma once
// IgnoreOnce: the own-change register of the disk store, the folders the program changed
// itself (deleted, recycled, moved or renamed items), so that the service's report of the same
// change does not make the folder stale again. Keys are built by ownChangeKey
// (PathElements.h); values are the times the entries were made, in seconds since 1970.
// Entries are added on the main thread and consumed and purged on the change listener's.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "graph/StringHashCompare.h"

class IgnoreOnce {
 public:
  virtual ~IgnoreOnce() = default;

  // Records the key with its time; a key already present keeps its earlier time.
  void add(const std::wstring& key, std::int64_t now);
  // False when the key was registered (the entry is removed): the change is the program's
  // own. True otherwise.
  bool consume(const std::wstring& key);
  // Keeps only the entries made later than timeout seconds before now.
  void purge(std::int64_t timeout, std::int64_t now);
  // Against the clock.
  void purge(std::int64_t timeout);
  std::size_t size();

  // The current time in seconds since 1970.
  static std::int64_t now();

 private:
  std::mutex lock_;
  std::unordered_map<std::wstring, std::int64_t, qk::StringHashCompare, qk::StringHashCompare> entries_;
};
