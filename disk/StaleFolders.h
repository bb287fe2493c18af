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
//
// The update scan opens a read of a folder before its listing is taken and closes it when it
// would set the folder up to date: a folder marked not up to date in between (a change
// reported meanwhile, a mark of the diagram or the Contents pane) stays not up to date, since
// the listing may predate the change.
#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_map.h>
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
  void clear() {
    folders_.clear();
    reading_.clear();
  }
  // Makes room for count entries in all, so a mark of many folders grows the table once.
  void reserve(std::size_t count) { folders_.reserve(count); }

  // The folders of the set that are still members of graph and not up to date; any other
  // entry is dropped.
  std::vector<qk::Vertex*> current(const qk::Graph& graph, std::uint64_t upToDateIndex);
  bool contains(qk::Vertex* folder) const { return folders_.count(folder) != 0; }

  // Opens the read of a folder (again: its marks so far are forgotten).
  void beginRead(qk::Vertex* folder) { reading_[folder] = false; }
  // Closes the read of a folder: sets it up to date unless it was marked not up to date since
  // its read began (or no read was open); true when it was set.
  bool endRead(qk::Vertex* folder, std::uint64_t upToDateIndex);
  // Closes every open read without setting anything (the end of a scan).
  void endAllReads() { reading_.clear(); }
  std::size_t size() const { return folders_.size(); }

 private:
  absl::flat_hash_set<qk::Vertex*> folders_;
  // The folders whose read is open: true once marked not up to date since it began.
  absl::flat_hash_map<qk::Vertex*, bool> reading_;
};
