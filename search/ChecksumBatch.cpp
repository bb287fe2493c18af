#include "search/ChecksumBatch.h"

#include <exception>
#include <memory>

#include "framework/Assignment.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "search/FileChecksum.h"

class ChecksumWorker : public Assignment {
 public:
  explicit ChecksumWorker(ChecksumBatch& batch) : batch_(batch) {}
  void run() override { batch_.work(); }

 private:
  ChecksumBatch& batch_;
};

ChecksumBatch::ChecksumBatch(const std::vector<DupFileEntry*>& entries, const std::atomic<char>& cancel)
    : entries_(entries), cancel_(cancel) {}

namespace {

// Waits for the started helpers on every way out, so none outlives the batch.
class HelperJoin {
 public:
  explicit HelperJoin(std::vector<std::unique_ptr<ChecksumWorker>>& workers) : workers_(workers) {}
  ~HelperJoin() {
    for (auto& worker : workers_) worker->wait(INFINITE);
  }

 private:
  std::vector<std::unique_ptr<ChecksumWorker>>& workers_;
};

}  // namespace

bool ChecksumBatch::run(ThreadPool* pool, unsigned helpers) {
  std::vector<std::unique_ptr<ChecksumWorker>> workers;
  {
    HelperJoin join(workers);
    // No more helpers than files beside the calling thread's; without a free worker, or when
    // a worker's thread cannot start, the calling thread reads the rest alone.
    for (std::size_t i = 0; pool != nullptr && i < helpers && i + 1 < entries_.size(); ++i) {
      WorkingThread* thread = pool->acquire(false, 0);
      if (thread == nullptr) break;
      auto worker = std::make_unique<ChecksumWorker>(*this);
      worker->closeEvent();
      worker->prepare();
      try {
        thread->run(worker.get(), true);
      } catch (const std::exception&) {
        break;
      }
      workers.push_back(std::move(worker));
    }
    work();
  }
  return cancel_.load() == 0;
}

void ChecksumBatch::work() {
  std::vector<unsigned char> block(checksumBlockSize);
  for (std::size_t i = next_++; i < entries_.size() && cancel_.load() == 0; i = next_++) {
    DupFileEntry& entry = *entries_[i];
    entry.checksum = md5OfFile(*entry.folderPath, entry.file.name, block, &cancel_);
  }
}
