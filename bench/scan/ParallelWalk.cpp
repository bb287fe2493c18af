/*
 * Sums folders, regular files and their sizes with several threads that share one stack of folder
 * paths. Each thread takes a path, lists it without holding the lock, then hands back the
 * subfolders it found. Counts stay local to a thread and are added to the shared total once, when
 * it runs out of work.
 */
#include "ParallelWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/FileDescriptor.h"

namespace {

// Folders waiting to be listed, shared by the threads; the walk ends when none is queued
// and no thread is listing one.
class Walk {
 public:
  explicit Walk(const std::string& root) { queue_.push_back(root); }

  void work() {
    WalkFigures own;
    std::vector<std::string> found;
    std::string folder;
    while (next(folder)) {
      list(folder, own, found);
      done(found);
      found.clear();
    }
    // Merging once per thread keeps the lock out of the counting. total() reads without it, so it
    // must wait until the threads are joined.
    std::lock_guard<std::mutex> lock(mutex_);
    total_.folders += own.folders;
    total_.files += own.files;
    total_.bytes += own.bytes;
  }
  WalkFigures total() const { return total_; }

 private:
  bool next(std::string& folder) {
    std::unique_lock<std::mutex> lock(mutex_);
    queued_.wait(lock, [this] { return !queue_.empty() || busy_ == 0; });
    if (queue_.empty()) return false;
    folder = std::move(queue_.back());
    queue_.pop_back();
    // Raised under the same lock as the pop; otherwise another thread could see an empty queue
    // with nobody busy and leave while this folder may still yield more.
    ++busy_;
    return true;
  }
  void done(std::vector<std::string>& found) {
    std::lock_guard<std::mutex> lock(mutex_);
    --busy_;
    for (std::string& path : found) queue_.push_back(std::move(path));
    // Waiters wake for new paths, or to leave when the last busy thread found none.
    if (!found.empty() || busy_ == 0) queued_.notify_all();
  }
  static void list(const std::string& folder, WalkFigures& own, std::vector<std::string>& found) {
    FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) return;
    DIR* dir = ::fdopendir(opened.get());
    if (dir == nullptr) return;
    // Released only after fdopendir() succeeded: until then the FileDescriptor closes it on the
    // early return, afterwards closedir() does.
    const int fd = opened.release();  // the listing owns it now
    ++own.folders;
    while (const dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      struct stat status;
      if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(status.st_mode)) {
        found.push_back(folder + "/" + name);
      } else if (S_ISREG(status.st_mode)) {
        ++own.files;
        own.bytes += static_cast<std::uint64_t>(status.st_size);
      }
    }
    ::closedir(dir);
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::vector<std::string> queue_;
  unsigned busy_ = 0;
  WalkFigures total_;
};

}  // namespace

WalkFigures parallelWalk(const std::string& root, unsigned threads) {
  Walk walk(root);
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) pool.emplace_back([&walk] { walk.work(); });
  for (std::thread& thread : pool) thread.join();
  return walk.total();
}
