#pragma once
// StaleFolders: the folders of one drive's disk graph whose own listing is not up to date
// (their first UpToDate clear), kept beside the graph wherever that value changes (the
// scans, the change intake, the diagram's rescan marks, the cache load), so an update scan
// finds them without walking every folder.
//
// Used under the diagram's mutex of the drive, or before the drive has a diagram (start-up).
// Entries are addresses only: a folder is never read through the set before the graph says
// it is still a member. The set is an open-addressing table: marking a whole drive inserts
// every folder, and a node per entry made that the slowest part of the mark.
#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_set.h>

namespace qk {
class Graph;
class Vertex;
}  // namespace qk

class StaleFolders {
 public:
  // Sets the folder's first UpToDate (at upToDateIndex of its own values) and keeps the set
  // in step.
  void setUpToDate(qk::Vertex* folder, std::uint64_t upToDateIndex, bool upToDate);
  // Forgets the folder and every folder below it (along out-edges, the graph's incidence
  // lists rebuilt first); called before the subtree leaves the graph.
  void forgetSubtree(qk::Graph& graph, qk::Vertex* folder);
  // Becomes the set of the graph's members whose first UpToDate is clear (a cache load).
  void rebuild(const qk::Graph& graph, std::uint64_t upToDateIndex);
  void clear() { folders_.clear(); }
  // Makes room for count entries in all, so a mark of many folders grows the table once.
  void reserve(std::size_t count) { folders_.reserve(count); }

  // The folders of the set that are still members of graph and not up to date; any other
  // entry is dropped.
  std::vector<qk::Vertex*> current(const qk::Graph& graph, std::uint64_t upToDateIndex);
  bool contains(qk::Vertex* folder) const { return folders_.count(folder) != 0; }
  std::size_t size() const { return folders_.size(); }

 private:
  absl::flat_hash_set<qk::Vertex*> folders_;
};
