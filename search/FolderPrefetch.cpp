#include "search/FolderPrefetch.h"

#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"

class PrefetchWorker : public Assignment {
 public:
  explicit PrefetchWorker(FolderPrefetch& prefetch) : prefetch_(prefetch) {}
  void run() override { prefetch_.work(scan_); }

 private:
  FolderPrefetch& prefetch_;
  FolderScan scan_;
};

FolderPrefetch::FolderPrefetch(DupFileSearch::FileSearchPredicate& predicate,
                               std::vector<std::pair<qk::Vertex*, std::wstring>> folders, ThreadPool& pool,
                               unsigned workers)
    : predicate_(predicate), slots_(folders.size()) {
  indexOf_.reserve(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    indexOf_.emplace(folders[i].first, i);
    slots_[i].path = std::move(folders[i].second);
  }
  for (unsigned i = 0; i < workers; ++i) {
    workers_.push_back(std::make_unique<PrefetchWorker>(*this));
    workers_.back()->closeEvent();
    workers_.back()->prepare();
    pool.acquire(false, pool.growthStep())->run(workers_.back().get(), true);
  }
}

FolderPrefetch::~FolderPrefetch() {
  stop_.store(true);
  for (auto& worker : workers_) worker->wait(INFINITE);
}

bool FolderPrefetch::stopping() const { return stop_.load() || predicate_.cancelled.load() != 0; }

void FolderPrefetch::work(FolderScan& scan) {
  for (std::size_t i = next_++; i < slots_.size() && !stopping(); i = next_++) {
    // A listing that throws still makes its slot ready: the traversal waits for it.
    FolderListing listing;
    std::exception_ptr error;
    try {
      listing = predicate_.listFolder(scan, slots_[i].path);
    } catch (...) {
      error = std::current_exception();
    }
    // Moved, not copied: the traversal that rethrows the error then holds its only reference,
    // so the exception is freed on that thread and never by this one as it goes on.
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[i].listing = std::move(listing);
    slots_[i].error = std::move(error);
    slots_[i].ready = true;
    readyChanged_.notify_all();
  }
  // A worker that stops early wakes a waiting traversal, which then sees the cancel.
  std::lock_guard<std::mutex> lock(mutex_);
  readyChanged_.notify_all();
}

bool FolderPrefetch::take(qk::Vertex* folder, FolderListing& listing) {
  const auto found = indexOf_.find(folder);
  if (found == indexOf_.end()) return false;
  Slot& slot = slots_[found->second];
  std::unique_lock<std::mutex> lock(mutex_);
  readyChanged_.wait(lock, [&] { return slot.ready || stopping(); });
  if (!slot.ready) return false;
  if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
  listing = std::move(slot.listing);
  slot.listing = FolderListing();
  return true;
}
