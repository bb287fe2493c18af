#pragma once
// FolderReader: reads the folders of a subtree ahead of the one thread that builds its graph.
//
// A few pool workers take folders from a shared queue, always the one the builder will come
// to first (depth first, children in listing order), read each with a counting FolderScan
// and queue its subfolders that are not ignored while they lie within the depth limit. The
// builder asks for each folder in its own order (take): a folder no worker has claimed yet
// it reads itself, a folder being read it waits for. Workers never wait for each other and
// keep going without a hand-over per folder; they stop reading ahead when the read folders
// waiting for the builder hold many subfolders' records, so memory stays bounded.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "disk/FolderScan.h"

class ThreadPool;

// One folder of the subtree. children[i] belongs to scan.folderList[i]: null for a
// subfolder that is ignored or lies beyond the limit.
struct ReadFolder {
  FolderScan* scan = nullptr;  // own, or the caller's finished scan of the subtree's top
  std::optional<FolderScan> ownScan;  // in the same block as the folder: one allocation
  int level = 0;
  ReadFolder* up = nullptr;    // the folder that lists this one; null for the top
  std::uint32_t position = 0;  // its index in up->children
  // The positions from the top down to it (empty for the top): the builder's order is the
  // order of these routes, a folder before the folders below it.
  std::vector<std::uint32_t> route;
  // The route's first 16 levels packed for the queue's comparisons: one byte a level holding
  // its position + 1, the top level highest, 0 past the route's end. Exact when the route
  // has no more levels and no position above 253; otherwise the routes are compared.
  std::uint64_t routeHigh = 0;
  std::uint64_t routeLow = 0;
  bool routeExact = true;
  // skipped: left by the builder before any worker claimed it, so never read.
  enum State { pending, reading, read, skipped };
  // Changed under the reader's lock; the builder reads it without the lock to take a folder
  // that is read already.
  std::atomic<State> state{pending};
  bool readAhead = false;  // read by a worker and not taken yet
  // Its share of the read-ahead window while readAhead: one for itself and one for each
  // subfolder's find record it holds.
  std::uint32_t weight = 0;
  bool queued = false;     // waits in the reader's queue (under the reader's lock)
  std::vector<std::unique_ptr<ReadFolder>> children;
};

class FolderReader {
 public:
  // Folders at levels up to limit are read; ignorePatterns are upper-case wildcard patterns
  // (a matching subfolder gets no vertex and is not read). workers pool items are started
  // when the top has subfolders to read; they pause when the folders they read that wait for
  // the builder weigh readAheadLimit (a folder weighs one and one more for each subfolder
  // it lists), and go on once it has taken a quarter of that.
  FolderReader(ThreadPool& pool, std::uint32_t workers, std::vector<std::wstring> ignorePatterns, std::int64_t limit,
               std::uint32_t readAheadLimit = defaultReadAheadLimit);
  // Stops the workers and waits for them.
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  // The top of the subtree: a finished scan at level, read ahead from here on. The reader
  // owns the tree; a caller may release a child it has taken once it has taken all of that
  // child's children (recursively), as nothing else refers to them then.
  ReadFolder& adopt(FolderScan& scan, int level);
  // Whether a subfolder name matches an ignore pattern.
  bool ignored(const wchar_t* name) const;
  // A child of a folder handed out before, read; reads it on this thread when no worker
  // has claimed it yet. The caller releases it when done with it.
  ReadFolder& take(ReadFolder& child);
  // A child of a folder handed out before that the caller will not take: left unread unless
  // a worker has claimed it already. A caller takes or skips a folder's children in listing
  // order (a worker queueing a claimed folder's next sibling looks only at the siblings after
  // it, which the caller has not reached, so never at one it released).
  void skip(ReadFolder& child);
  // Enough to keep the workers busy while the builder waits for one long folder (a few
  // thousand files) or catches up; each unit is a subfolder's find record and pending read,
  // about 2 KB, so the window holds about 17 MB at most.
  static constexpr std::uint32_t defaultReadAheadLimit = 8192;
  // Test seam: the most the window weighed so far.
  std::uint32_t readAheadPeak() {
    std::lock_guard<std::mutex> lock(mutex_);
    return readAheadPeak_;
  }

 private:
  class Worker;
  friend class Worker;

  void expand(ReadFolder& folder);
  // Queues the folder's children (under the lock) and wakes an idle worker for them while
  // the read-ahead window has room.
  void queueChildren(ReadFolder& folder);
  // Queues the folder's first pending child from position `from` on unless one is queued
  // already (under the lock); true when one was queued.
  bool queueNext(ReadFolder& folder, size_t from);
  // Wakes an idle worker for a folder just queued while the window has room (under the lock).
  void wakeWorker();
  // Takes a folder that is no longer pending out of the queue and queues its next pending
  // sibling in its place (under the lock).
  void passOn(ReadFolder& folder);
  // Marks a pending folder as being read, then passes it on (under the lock).
  void claim(ReadFolder& folder);
  // Takes the folder out of the queue (under the lock).
  void unqueue(ReadFolder& folder);
  void readFolder(ReadFolder& folder);
  // Whether the folder the builder waits for is read and, besides it, enough to go on with
  // (under the lock).
  bool builderMayGo() const;
  // The workers' loop; returns when the reader closes or nothing is left to read.
  void work();
  void startWorkers();

  ThreadPool& pool_;
  const std::uint32_t workerCount_;
  const std::vector<std::wstring> ignorePatterns_;
  const std::int64_t limit_;
  const std::uint32_t readAheadLimit_;
  const std::uint32_t resumeAt_;  // the weight read ahead at which paused workers go on
  // A builder that caught up with the workers waits until this weight is read ahead (or
  // nothing is left to read) rather than waking for every folder they finish.
  const std::uint32_t builderBatch_;

  std::mutex mutex_;
  std::condition_variable workQueued_;  // workers wait here for folders to read
  std::condition_variable folderRead_;  // the builder waits here for the folder it takes
  // A queued folder with its packed route, so the heap compares without reaching the folder.
  struct Queued {
    std::uint64_t high;
    std::uint64_t low;
    ReadFolder* folder;
    bool exact;
  };
  // Folders not claimed yet: a heap whose front the builder comes to first.
  std::vector<Queued> queue_;
  std::uint32_t reading_ = 0;        // folders being read now
  // The weight of the folders read by workers and not taken yet: raised under the lock,
  // lowered by the builder without it.
  std::atomic<std::uint32_t> readAhead_{0};
  std::uint32_t readAheadPeak_ = 0;  // under the lock
  std::uint32_t idleWorkers_ = 0;    // workers waiting on workQueued_
  ReadFolder* awaited_ = nullptr;    // the folder the builder waits for
  bool closing_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<ReadFolder> top_;
};
