#pragma once
// What the element factories share over their registries: the sections they write, the
// look-up by identifier, clearing, and the compaction that renumbers densely. The callers
// hold the factory's mutex.
#include <tinyxml.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "graph/ElementRecords.h"

namespace qk {

// The entry count, then per entry "\n" and what `record` writes for it.
template <class Entries, class Record>
void writeTextSection(const Entries& entries, std::ostream& out, Record record) {
  out << entries.size();
  for (const auto* entry : entries) {
    out << '\n';
    record(*entry, out);
  }
}

// Attribute "Count" of the element (low 32 bits, signed), then each entry's element.
template <class Entries, class Record>
void writeXmlSection(const Entries& entries, TiXmlElement& element, Record record) {
  element.SetAttribute("Count", xmlInt(entries.size()));
  for (const auto* entry : entries) record(*entry, element);
}

// The entry at `id`, or null when the registry has no such place.
template <class Entry>
Entry* entryAt(const std::vector<Entry*>& registry, std::uint64_t id) {
  return id < registry.size() ? registry[static_cast<std::size_t>(id)] : nullptr;
}

// Deletes every entry and empties the registry.
template <class Entry>
void deleteAll(std::vector<Entry*>& registry) {
  for (Entry* entry : registry) delete entry;
  registry.clear();
}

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
