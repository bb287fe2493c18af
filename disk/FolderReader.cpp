#include "disk/FolderReader.h"

#include <algorithm>

#include "framework/ThreadPool.h"
#include "framework/Wildcard.h"
#include "framework/WorkingThread.h"
#include "platform/base/Names.h"

namespace {

// Whether folder a comes after folder b in the builder's order: depth first, a folder before
// the folders below it, children in listing order. Compared by their packed routes, or by
// the routes where a packed one is not exact; both were made outside the lock by the threads
// that read the parents, so the queue's heap never walks the tree while the lock is held.
template <class Entry>
bool comesAfter(const Entry& a, const Entry& b) {
  if (a.exact && b.exact) return b.high < a.high || (b.high == a.high && b.low < a.low);
  return std::lexicographical_compare(b.folder->route.begin(), b.folder->route.end(), a.folder->route.begin(),
                                      a.folder->route.end());
}

// The child's packed route: the parent's with the child's position + 1 in the next byte.
void packRoute(const ReadFolder& parent, ReadFolder& child) {
  const size_t level = parent.route.size();
  child.routeHigh = parent.routeHigh;
  child.routeLow = parent.routeLow;
  child.routeExact = parent.routeExact && level < 16 && child.position < 254;
  if (!child.routeExact) return;
  const std::uint64_t byte = child.position + 1;
  if (level < 8)
    child.routeHigh |= byte << (56 - 8 * level);
  else
    child.routeLow |= byte << (56 - 8 * (level - 8));
}

}  // namespace

// A pool item that runs the reader's loop until nothing is left to read.
class FolderReader::Worker : public Assignment {
 public:
  explicit Worker(FolderReader& reader) : reader_(reader) {}
  void run() override {
    reader_.work();
    // The records this thread kept go back to the shared heap, which the scan trims at its end.
    FolderScan::returnKeptRecords();
  }

 private:
  FolderReader& reader_;
};

FolderReader::FolderReader(ThreadPool& pool, std::uint32_t workers, std::vector<std::wstring> ignorePatterns,
                           std::int64_t limit, std::uint32_t readAheadLimit)
    : pool_(pool), workerCount_(std::max<std::uint32_t>(workers, 1)), ignorePatterns_(std::move(ignorePatterns)),
      limit_(limit), readAheadLimit_(std::max<std::uint32_t>(readAheadLimit, 1)),
      resumeAt_(readAheadLimit_ - std::max<std::uint32_t>(readAheadLimit_ / 4, 1)),
      builderBatch_(std::clamp<std::uint32_t>(readAheadLimit_ / 32, 1, 32)) {}

FolderReader::~FolderReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  workQueued_.notify_all();
  for (auto& worker : workers_) {
    try {
      worker->wait(INFINITE);
    } catch (...) {
    }
  }
}

bool FolderReader::ignored(const wchar_t* name) const {
  for (const std::wstring& pattern : ignorePatterns_) {
    if (wildcardMatchNoCase(name, pattern.c_str())) return true;
  }
  return false;
}

ReadFolder& FolderReader::adopt(FolderScan& scan, int level) {
  top_ = std::make_unique<ReadFolder>();
  ReadFolder* top = top_.get();
  top->scan = &scan;
  top->level = level;
  top->state = ReadFolder::read;
  expand(*top);
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queueChildren(*top);
    queued = !queue_.empty();
  }
  if (queued) startWorkers();
  return *top;
}

void FolderReader::startWorkers() {
  for (std::uint32_t i = 0; i < workerCount_; ++i) {
    auto worker = std::make_unique<Worker>(*this);
    worker->prepare();
    WorkingThread* thread = pool_.acquire(true, 0);
    // Kept before it runs, so the destructor waits for every worker that was handed over.
    workers_.push_back(std::move(worker));
    thread->run(workers_.back().get(), true);
  }
}

// Creates the folder's children (on the thread that read it, outside the lock).
void FolderReader::expand(ReadFolder& folder) {
  const FolderScan& scan = *folder.scan;
  folder.children.resize(scan.folderList.size());
  if (limit_ < folder.level + 1) return;
  for (size_t i = 0; i < scan.folderList.size(); ++i) {
    const wchar_t* name = scan.folderList[i]->cFileName;
    if (ignored(name)) continue;
    auto child = std::make_unique<ReadFolder>();
    child->scan = &child->ownScan.emplace();
    child->level = folder.level + 1;
    child->up = &folder;
    child->position = static_cast<std::uint32_t>(i);
    child->route.reserve(folder.route.size() + 1);
    child->route = folder.route;
    child->route.push_back(child->position);
    packRoute(folder, *child);
    FolderScan& childScan = *child->scan;
    childScan.path = scan.path;
    if (childScan.path.empty() || childScan.path.back() != L'\\') childScan.path += L'\\';
    childScan.path += name;
    childScan.mode = FolderScan::countFiles;
    childScan.caseSensitive = true;
    // Opened from this folder's descriptor, not by its whole path; the folders below the
    // limit are not read, so need no descriptor of their own.
    if (scan.folder && wideNameToHost(name, childScan.hostName)) childScan.parent = scan.folder;
    childScan.keepFolder = limit_ >= child->level + 1;
    folder.children[i] = std::move(child);
  }
  // Each child holds the descriptor until it has opened its own folder.
  folder.scan->folder.reset();
}

// Reads a claimed folder and queues its children; on an allocation failure the folder keeps
// no children, so its subfolders are left unread.
void FolderReader::readFolder(ReadFolder& folder) {
  folder.scan->execute();
  try {
    expand(folder);
  } catch (...) {
    folder.children.clear();
    folder.children.resize(folder.scan->folderList.size());
  }
}

void FolderReader::queueChildren(ReadFolder& folder) {
  if (queueNext(folder, 0)) wakeWorker();
}

// Only one child of a folder waits in the queue at a time, the first not claimed yet; its
// next sibling joins when it is claimed. The heap holds a few entries per folder with
// unread children instead of every unread folder, and each read folder costs a push or two
// instead of one per child.
bool FolderReader::queueNext(ReadFolder& folder, size_t from) {
  for (size_t i = from; i < folder.children.size(); ++i) {
    ReadFolder* child = folder.children[i].get();
    if (child == nullptr || child->state != ReadFolder::pending) continue;
    // Already queued: it brings the siblings after it when it is claimed.
    if (child->queued) return false;
    child->queued = true;
    queue_.push_back(Queued{child->routeHigh, child->routeLow, child, child->routeExact});
    std::push_heap(queue_.begin(), queue_.end(), comesAfter<Queued>);
    return true;
  }
  return false;
}

void FolderReader::wakeWorker() {
  // Workers paused at a full window are woken by the builder once it has taken a quarter of
  // it; woken here they would only find the window full and wait again.
  if (idleWorkers_ == 0 || readAhead_.load() >= readAheadLimit_) return;
  workQueued_.notify_one();
}

void FolderReader::passOn(ReadFolder& folder) {
  if (folder.queued) {
    unqueue(folder);
    folder.queued = false;
  }
  if (folder.up != nullptr && queueNext(*folder.up, folder.position + 1)) wakeWorker();
}

void FolderReader::claim(ReadFolder& folder) {
  folder.state = ReadFolder::reading;
  ++reading_;
  passOn(folder);
}

void FolderReader::unqueue(ReadFolder& folder) {
  // Workers claim the queue's front; the builder reads a folder itself only when it is the
  // first it needs, so mostly the front as well.
  if (queue_.front().folder == &folder) {
    std::pop_heap(queue_.begin(), queue_.end(), comesAfter<Queued>);
    queue_.pop_back();
    return;
  }
  queue_.erase(std::find_if(queue_.begin(), queue_.end(), [&folder](const Queued& q) { return q.folder == &folder; }));
  std::make_heap(queue_.begin(), queue_.end(), comesAfter<Queued>);
}

bool FolderReader::builderMayGo() const {
  if (awaited_->state != ReadFolder::read) return false;
  return readAhead_ >= builderBatch_ || (queue_.empty() && reading_ == 0);
}

namespace {

// The reader's lock is held for a few queue steps at a time: a worker that finds it taken
// spins briefly before sleeping, since every worker comes for it once per folder and a sleep
// and wake-up costs far more than the wait.
void lockSpinning(std::unique_lock<std::mutex>& lock) {
  for (int spin = 0; spin < 100; ++spin) {
    if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.lock();
}

}  // namespace

void FolderReader::work() {
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  lockSpinning(lock);
  for (;;) {
    if (closing_) return;
    if (!queue_.empty() && readAhead_ < readAheadLimit_) {
      ReadFolder* folder = queue_.front().folder;
      claim(*folder);
      lock.unlock();
      readFolder(*folder);
      lockSpinning(lock);
      // Counted first, so the children's wake-ups see the window as it stands with it.
      --reading_;
      folder->weight = 1 + static_cast<std::uint32_t>(folder->scan->folderList.size());
      readAheadPeak_ = std::max(readAheadPeak_, readAhead_ += folder->weight);
      queueChildren(*folder);
      // Marked read last: the builder takes a read folder without the lock.
      folder->readAhead = true;
      folder->state.store(ReadFolder::read, std::memory_order_release);
      if (awaited_ != nullptr && builderMayGo()) folderRead_.notify_one();
      continue;
    }
    // Nothing queued and nobody reading: nothing can come any more.
    if (queue_.empty() && reading_ == 0) {
      workQueued_.notify_all();
      return;
    }
    ++idleWorkers_;
    workQueued_.wait(lock);
    --idleWorkers_;
  }
}

void FolderReader::skip(ReadFolder& child) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (child.state != ReadFolder::pending) return;
  child.state = ReadFolder::skipped;
  passOn(child);
}

ReadFolder& FolderReader::take(ReadFolder& child) {
  // A folder a worker has read already is handed over without the lock: the builder, whom
  // the whole scan waits for, does not queue behind the workers for it.
  if (child.state.load(std::memory_order_acquire) != ReadFolder::read) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (child.state == ReadFolder::pending) {
      // Not claimed yet: read it here rather than wait for a worker.
      claim(child);
      lock.unlock();
      readFolder(child);
      lock.lock();
      queueChildren(child);
      child.state = ReadFolder::read;
      --reading_;
      return child;
    }
    awaited_ = &child;
    folderRead_.wait(lock, [this] { return builderMayGo(); });
    awaited_ = nullptr;
  }
  if (child.readAhead) {
    child.readAhead = false;
    // Workers paused at the window go on once a quarter of it is free, not at every folder.
    // A worker checks the window and starts waiting under the lock, so one that saw it full
    // waits already when the lock is had here.
    const std::uint32_t before = readAhead_.fetch_sub(child.weight);
    if (before > resumeAt_ && before - child.weight <= resumeAt_) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (idleWorkers_ > 0) workQueued_.notify_all();
    }
  }
  return child;
}
