#pragma once
// ChecksumBatch: the checksums of many files, read on several threads at once. Each file is
// read by one thread from its start to its end in large sequential reads; the files are
// handed out in the order given (the grouping gives the largest first, so the threads end
// together). The calling thread reads too; free pool workers help it.
#include <atomic>
#include <cstddef>
#include <vector>

#include "search/DupFileGroup.h"

class ThreadPool;

class ChecksumBatch {
 public:
  // The entries whose checksums are computed (each once) and the cancel flag that stops the
  // work at the next block.
  ChecksumBatch(const std::vector<DupFileEntry*>& entries, const std::atomic<char>& cancel);
  ChecksumBatch(const ChecksumBatch&) = delete;
  ChecksumBatch& operator=(const ChecksumBatch&) = delete;

  // Stores every entry's checksum in it (empty for a file that cannot be checksummed), with
  // up to `helpers` free workers of the pool (none without a pool) beside the calling thread,
  // and returns when all are done. False when the cancel was set: the checksums are then
  // incomplete.
  bool run(ThreadPool* pool, unsigned helpers);

 private:
  friend class ChecksumWorker;
  // One thread's loop: checksums the next entry until none is left or the cancel is set.
  void work();

  const std::vector<DupFileEntry*>& entries_;
  const std::atomic<char>& cancel_;
  std::atomic<std::size_t> next_{0};
};
