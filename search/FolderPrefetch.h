#pragma once
// FolderPrefetch: lists the folders a duplicate search will visit, in the order it will visit
// them, on several pool workers ahead of the traversal, so the disk is read in parallel while
// the traversal still tests folder after folder in its own order. The traversal takes each
// folder's listing when it reaches the folder, waiting for it when the workers are behind.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "search/DupFilePredicates.h"

class ThreadPool;
class PrefetchWorker;

class FolderPrefetch {
 public:
  // The folders with their paths, in visiting order. Starts `workers` workers on the pool.
  FolderPrefetch(DupFileSearch::FileSearchPredicate& predicate,
                 std::vector<std::pair<qk::Vertex*, std::wstring>> folders, ThreadPool& pool, unsigned workers);
  // Stops the workers after their current folder and waits for them.
  ~FolderPrefetch();
  FolderPrefetch(const FolderPrefetch&) = delete;
  FolderPrefetch& operator=(const FolderPrefetch&) = delete;

  // The folder's listing, waiting until it has been read; false when the folder is not in
  // the plan or the predicate was cancelled before it was read. Each folder is taken once.
  // A listing that threw (a name the expression could not be tested against) throws here,
  // on the traversal's thread.
  bool take(qk::Vertex* folder, FolderListing& listing);

 private:
  friend class PrefetchWorker;
  // A worker's loop: lists the next folder of the plan until none is left or it must stop.
  void work(FolderScan& scan);
  bool stopping() const;

  struct Slot {
    std::wstring path;
    FolderListing listing;
    std::exception_ptr error;  // what the listing threw
    bool ready = false;
  };
  DupFileSearch::FileSearchPredicate& predicate_;
  std::vector<Slot> slots_;
  std::unordered_map<qk::Vertex*, std::size_t> indexOf_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable readyChanged_;
  std::vector<std::unique_ptr<PrefetchWorker>> workers_;
};
