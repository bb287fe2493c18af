#pragma once
// The compaction shared by the vertex and edge factories: deletes the entries marked for
// deletion and renumbers the survivors densely, keeping their order.
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qk {

// `marks` has one entry per registry entry; an entry equal to marks.size() means delete.
// `keptCount` must be the number of other entries. Answers the number deleted; when it is
// 0 the registry and every identifier stay as they were. Inconsistent marks throw
// std::invalid_argument before anything changes.
template <class Entry, class SetId>
std::uint64_t compactRegistry(std::vector<Entry*>& registry, const std::vector<std::uint64_t>& marks,
                              std::uint64_t keptCount, SetId setId) {
  const std::uint64_t deleteMark = marks.size();
  std::uint64_t kept = 0;
  for (std::uint64_t mark : marks)
    if (mark != deleteMark) ++kept;
  if (marks.size() != registry.size() || kept != keptCount)
    throw std::invalid_argument("Compaction marks do not match the registry");
  std::vector<Entry*> compacted(static_cast<std::size_t>(keptCount), nullptr);
  std::uint64_t deleted = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < registry.size(); ++i) {
    if (marks[i] == deleteMark) {
      ++deleted;
      delete registry[i];
      registry[i] = nullptr;
    } else {
      if (registry[i] != nullptr) setId(registry[i], next);
      compacted[next++] = registry[i];
    }
  }
  if (deleted != 0) registry.swap(compacted);
  return deleted;
}

}  // namespace qk
