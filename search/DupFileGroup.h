#pragma once
// The records of the duplicate search's grouping. A kept listing holds, per folder that
// holds candidate files, its path and a compact copy of each candidate's find record; the
// size table points into the listings, the groups' entries copy what they need, so they
// outlive the listings (released at the end of a run) and can be shown in a result tab.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graph/StringHashCompare.h"
#include "platform/base/Types.h"

// What the grouping, the output and the tab need of one file's find record.
struct KeptFile {
  std::wstring name;
  std::uint64_t size = 0;
  FILETIME lastWrite{0, 0};
  DWORD attributes = 0;
};

// One file of a kept listing: its facts, its name a range of the listing's name text.
struct KeptFileRecord {
  std::uint64_t size = 0;
  std::size_t nameStart = 0;
  FILETIME lastWrite{0, 0};
  std::uint32_t nameLength = 0;
  DWORD attributes = 0;
};

// One folder's kept listing: its path (shared with the entries made from it) and its
// candidate files in listing order, their names one after another in one text (two
// allocations per folder, none per file).
struct KeptFolder {
  std::shared_ptr<const std::wstring> path;
  std::vector<KeptFileRecord> files;
  std::wstring names;

  std::wstring_view name(const KeptFileRecord& file) const {
    return std::wstring_view(names).substr(file.nameStart, file.nameLength);
  }
  // A copy of the file's facts that outlives the listing.
  KeptFile keptFile(const KeptFileRecord& file) const {
    return KeptFile{std::wstring(name(file)), file.size, file.lastWrite, file.attributes};
  }
  void add(std::wstring_view name, std::uint64_t size, FILETIME lastWrite, DWORD attributes) {
    files.push_back(KeptFileRecord{size, names.size(), lastWrite, static_cast<std::uint32_t>(name.size()), attributes});
    names.append(name);
  }
};

// One file of a duplicate candidate: its checksum (empty, or 32 lower-case hexadecimal
// digits), its folder's path and its file facts.
struct DupFileEntry {
  std::string checksum;
  std::shared_ptr<const std::wstring> folderPath;
  KeptFile file;
};

// A file of the size table: its kept listing and its record there (valid while the listings
// are kept; the search empties the size table when it releases them).
struct DupFileCandidate {
  const KeptFolder* folder = nullptr;
  const KeptFileRecord* file = nullptr;

  const std::wstring& folderPath() const { return *folder->path; }
};

// The files of one size and one exact name, in the order they were added.
using DupFileInfo = std::vector<DupFileCandidate>;

// Exact file name (case-sensitive) to the files of that name, for one size.
using DupFileNameTable =
    std::unordered_map<qk::string_, std::shared_ptr<DupFileInfo>, qk::StringHashCompare, qk::StringHashCompare>;

// File size to the names of that size.
using DupFileSizeTable = std::unordered_map<std::uint64_t, std::shared_ptr<DupFileNameTable>>;

// A confirmed group: two or more files of one name and size (and one checksum when
// checksums are computed), ordered by folder path.
struct DupFileGroup {
  std::wstring name;
  std::uint64_t size = 0;
  std::vector<DupFileEntry> entries;
};
