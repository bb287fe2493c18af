#pragma once
// ChangeRecord: one changed folder of one volume, and the ordered record set a volume keeps
// until its records reach the GUI.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

struct ChangeRecord {
  std::wstring path;  // "C:\Users\Public", or "C:\Users\Public\" when reached through a file
  // Not part of the order, so a record in a set may change them.
  mutable bool subtree = false;     // changes below the folder are included
  mutable std::int64_t time = 0;    // seconds since 1970 UTC
  std::size_t pathLength = 0;       // the path's length when the record was made
};

// By path, character by character as unsigned numbers (code points are all below 0x110000,
// so the signed wchar_t comparison of the library agrees); a path sorts before every longer
// path that begins with it.
struct ChangeRecordOrder {
  using is_transparent = void;
  bool operator()(const ChangeRecord& a, const ChangeRecord& b) const { return a.path < b.path; }
  bool operator()(const ChangeRecord& a, std::wstring_view b) const { return std::wstring_view(a.path) < b; }
  bool operator()(std::wstring_view a, const ChangeRecord& b) const { return a < std::wstring_view(b.path); }
};

using ChangeRecordSet = std::set<ChangeRecord, ChangeRecordOrder>;

// The stored form of a changed folder: its first eight elements (drive, root separator, each
// name, a trailing empty element), "/" and repeated separators taken as one "\"; subtree is set
// when elements were dropped. An empty result is "\".
std::wstring cutChangePath(std::wstring_view folder, bool& subtree);

// Inserts the record unless the set holds its path; an equal pending path keeps its time and
// gains the subtree flag when this one has it.
void insertChange(ChangeRecordSet& set, const std::wstring& path, std::int64_t time, bool subtree);
// Merge-insert: an equal path takes the later time and either subtree flag.
void mergeChange(ChangeRecordSet& set, const std::wstring& path, std::int64_t time, bool subtree);
// Folds every run of records directly below a record (its path, "\" and more) into it, which
// gains the subtree flag; a sibling sorting inside the run ("C:\Data2" between "C:\Data" and
// "C:\Data\x") ends it.
void collapseChanges(ChangeRecordSet& set);
