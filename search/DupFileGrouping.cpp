// The duplicate search's grouping: by size and exact name, then by checksum.
#include <algorithm>
#include <map>
#include <string_view>

#include "framework/ThreadPool.h"
#include "search/ChecksumBatch.h"
#include "search/DupFileSearch.h"

namespace {

std::shared_ptr<DupFileNameTable> newNameTable() {
  auto table = std::make_shared<DupFileNameTable>(8);
  table->max_load_factor(1.0f);
  return table;
}

void addEntry(DupFileSizeTable& table, const KeptFolder& folder, const KeptFileRecord& file) {
  std::shared_ptr<DupFileNameTable>& names = table[file.size];
  if (!names) names = newNameTable();
  std::shared_ptr<DupFileInfo>& info = (*names)[qk::string_(folder.name(file))];
  if (!info) info = std::make_shared<DupFileInfo>();
  // A folder listed twice adds its files once.
  for (const DupFileCandidate& candidate : *info)
    if (candidate.folderPath() == *folder.path) return;
  info->push_back(DupFileCandidate{&folder, &file});
}

}  // namespace

DupFileInfo DupFileSearch::sortedByFolder(const DupFileInfo& files) {
  DupFileInfo sorted = files;
  std::sort(sorted.begin(), sorted.end(), [](const DupFileCandidate& a, const DupFileCandidate& b) {
    return a.folderPath() < b.folderPath();
  });
  return sorted;
}

bool DupFileSearch::groupBySizeAndName(DupFileSizeTable& table) {
  std::lock_guard<std::mutex> lock(keptScansMutex);
  // A file whose size and name no other file shares cannot have a duplicate: only files
  // whose size and name hash another file shares enter the tables, so the tables stay as
  // small as the candidates on real disks. A flat list sorted by size and name hash finds
  // them without an allocation per file; the tables still decide by the exact name.
  struct Key {
    std::uint64_t size;
    std::uint64_t nameHash;
    const KeptFolder* folder;
    const KeptFileRecord* file;
  };
  std::vector<Key> keys;
  std::size_t count = 0;
  for (const std::shared_ptr<KeptFolder>& folder : keptScans) count += folder->files.size();
  keys.reserve(count);
  for (const std::shared_ptr<KeptFolder>& folder : keptScans)
    for (const KeptFileRecord& file : folder->files) {
      if (cancel.load() != 0) return false;
      keys.push_back(Key{file.size, qk::StringHashCompare::hash(folder->name(file)), folder.get(), &file});
    }
  // Stable: the files of one name are added in the listings' order.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.size != b.size ? a.size < b.size : a.nameHash < b.nameHash;
  });
  for (std::size_t first = 0, end = 0; first < keys.size(); first = end) {
    for (end = first + 1; end < keys.size() && keys[end].size == keys[first].size &&
                          keys[end].nameHash == keys[first].nameHash;
         ++end) {
    }
    if (end - first < 2) continue;
    for (std::size_t i = first; i < end; ++i) {
      if (cancel.load() != 0) return false;
      addEntry(table, *keys[i].folder, *keys[i].file);
    }
  }
  return true;
}

std::vector<std::pair<std::uint64_t, const DupFileNameTable::value_type*>> DupFileSearch::candidateNames(
    const DupFileSizeTable& table) {
  std::vector<std::pair<std::uint64_t, const DupFileNameTable::value_type*>> names;
  for (const auto& [size, nameTable] : table)
    for (const auto& entry : *nameTable)
      if (entry.second->size() >= 2) names.emplace_back(size, &entry);
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second->first < b.second->first;
  });
  return names;
}

unsigned DupFileSearch::checksumThreads(const ThreadPool* pool) {
  return pool != nullptr ? pool->growthStep() : 1;
}

bool DupFileSearch::groupByChecksum(DupFileSizeTable& table, bool calculateChecksums, ThreadPool* pool) {
  groups.clear();
  unreadableCount = 0;
  firstUnreadable.clear();
  const auto names = candidateNames(table);
  std::vector<std::vector<DupFileEntry>> entriesByName(names.size());
  std::vector<DupFileEntry*> toRead;
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const DupFileCandidate& candidate : sortedByFolder(*names[i].second->second))
      entriesByName[i].push_back(
          DupFileEntry{std::string(), candidate.folder->path, candidate.folder->keptFile(*candidate.file)});
    for (DupFileEntry& entry : entriesByName[i]) toRead.push_back(&entry);
  }
  // Only files of a name with two or more files are read, the largest first (the names'
  // order), on several threads.
  if (calculateChecksums && !ChecksumBatch(toRead, cancel).run(pool, checksumThreads(pool) - 1))
    return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::map<std::string, std::vector<DupFileEntry>> byChecksum;
    for (DupFileEntry& entry : entriesByName[i]) {
      if (cancel.load() != 0) return false;
      // An unreadable file has no checksum and is nobody's duplicate.
      if (calculateChecksums && entry.checksum.empty()) {
        if (unreadableCount++ == 0) firstUnreadable = *entry.folderPath + L"\\" + entry.file.name;
        continue;
      }
      byChecksum[entry.checksum].push_back(std::move(entry));
    }
    for (auto& [checksum, same] : byChecksum)
      if (same.size() >= 2) groups.push_back(DupFileGroup{names[i].second->first, names[i].first, std::move(same)});
  }
  return true;
}
