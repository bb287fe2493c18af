/*
 * Provides the Win32 folder change notification calls on top of inotify. Each handle holds a
 * ChangeWatch with its own inotify descriptor, and no thread runs behind it: waiting on the handle
 * reads the pending events, turns them into Windows filter bits and sets signalled_ on a match.
 * That flag stays set until FindNextChangeNotification clears it, while newer events queue in the
 * kernel. mutex_ guards the flag and the folder map and is not held while poll blocks.
 */
#include "platform/ChangeNotification.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace {

constexpr uint32_t nameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The same set is requested whatever the caller's filter, since new folders must be noticed to
// extend a subtree watch; drain applies the filter.
constexpr uint32_t watchedEvents = nameEvents | IN_MODIFY | IN_ATTRIB | IN_ACCESS | IN_DELETE_SELF | IN_MOVE_SELF;

// The Windows filter bits an inotify event stands for.
DWORD filterBitsOf(uint32_t mask) {
  // The queue overflowed and events were lost, so every bit is set and any nonzero filter matches.
  if (mask & IN_Q_OVERFLOW) return ~DWORD(0);
  DWORD bits = 0;
  if (mask & (nameEvents | IN_DELETE_SELF | IN_MOVE_SELF))
    bits |= (mask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
  if (mask & IN_CREATE) bits |= FILE_NOTIFY_CHANGE_CREATION;
  if (mask & IN_MODIFY) bits |= FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
  if (mask & IN_ATTRIB) bits |= FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_LAST_WRITE;
  if (mask & IN_ACCESS) bits |= FILE_NOTIFY_CHANGE_LAST_ACCESS;
  return bits;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class ChangeWatch : public KernelObject {
 public:
  ChangeWatch(int fd, bool subtree, DWORD filter) : fd_(fd), subtree_(subtree), filter_(filter) {}
  ~ChangeWatch() override { ::close(fd_); }

  // Watches folder (and its subtree when asked); false with errno set when folder itself fails.
  bool watchRoot(const std::string& folder);
  DWORD wait(DWORD ms) override;
  void rearm() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
  }

 private:
  // Call this and drain with mutex_ held; neither locks it, and std::mutex is not recursive.
  bool addFolder(const std::string& folder, bool& hasEntries);
  void drain();

  int fd_;
  bool subtree_;
  DWORD filter_;
  dev_t device_ = 0;
  std::mutex mutex_;
  bool signalled_ = false;
  std::unordered_map<int, std::string> folders_;  // watch descriptor -> host folder
};

bool ChangeWatch::watchRoot(const std::string& folder) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  device_ = info.st_dev;
  bool hasEntries = false;
  std::lock_guard<std::mutex> lock(mutex_);
  return addFolder(folder, hasEntries);
}

// Adds a watch on folder and, for a subtree watch, on every folder below it on the same file
// system. hasEntries tells whether anything is in it (a folder that appeared may already have
// been filled before its watch existed).
bool ChangeWatch::addFolder(const std::string& folder, bool& hasEntries) {
  const uint32_t mask = watchedEvents | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
  const int wd = ::inotify_add_watch(fd_, folder.c_str(), mask);
  if (wd < 0) return false;
  // inotify returns the same descriptor for a folder already watched, so re-adding one that moved
  // within the tree replaces its old path.
  folders_[wd] = folder;
  if (!subtree_) return true;
  // Listed only after the watch exists, so an entry made meanwhile shows up in the listing, as an
  // event, or both.
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return true;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    hasEntries = true;
    // Some file systems report DT_UNKNOWN, so lstat decides; the device check then stops at mount
    // points.
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    const std::string child = folder + "/" + name;
    struct stat info;
    if (::lstat(child.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != device_) continue;
    bool ignored = false;
    // A folder that cannot be watched (the watch limit) may change unseen: say "changed" now.
    if (!addFolder(child, ignored) && (errno == ENOSPC || errno == ENOMEM)) signalled_ = true;
  }
  return true;
}

// Reads the pending events: adds watches for new folders and signals for filtered changes.
void ChangeWatch::drain() {
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    // The descriptor is non-blocking, so an empty queue gives -1 and ends the loop.
    if (length <= 0) return;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // len counts the name with its padding: a 16-byte header with len 16 moves on 32 bytes. This
      // must precede the continue below, or the loop would reread the same event.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (filterBitsOf(event->mask) & filter_) signalled_ = true;
      if (event->mask & IN_IGNORED) folders_.erase(event->wd);
      const auto folder = folders_.find(event->wd);
      if (!subtree_ || folder == folders_.end() || !(event->mask & IN_ISDIR) ||
          !(event->mask & (IN_CREATE | IN_MOVED_TO)) || !event->len)
        continue;
      bool hasEntries = false;
      // Built before addFolder, whose insertion may rehash folders_ and invalidate the iterator.
      const std::string child = folder->second + "/" + event->name;
      struct stat info;
      if (::lstat(child.c_str(), &info) == 0 && info.st_dev == device_ && !addFolder(child, hasEntries) &&
          (errno == ENOSPC || errno == ENOMEM))
        signalled_ = true;
      // A file put into a new folder before its watch exists raises no event. With a filter of
      // FILE_NAME alone, the folder's own creation (DIR_NAME and CREATION) would not match either,
      // so the entries found must signal.
      if (hasEntries && (filter_ & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))) signalled_ = true;
    }
  }
}

DWORD ChangeWatch::wait(DWORD ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  // poll also wakes for events the filter rejects, so each round drains again and waits only for
  // the time left. An ms of 0 drains once, then times out.
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!signalled_) drain();  // once signalled, later events wait for the re-arm
      if (signalled_) return WAIT_OBJECT_0;
    }
    int timeout = -1;
    if (ms != INFINITE) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return WAIT_TIMEOUT;
      // poll takes an int: 3000000000 ms is cut to 2147483647, and the loop waits out the rest.
      timeout = static_cast<int>(std::min<long long>(left, 0x7FFFFFFF));
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout) < 0 && errno != EINTR) {
      setLastErrorFromErrno(errno);
      return WAIT_FAILED;
    }
  }
}

}  // namespace

HANDLE FindFirstChangeNotificationW(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter) {
  if (!pathName || !notifyFilter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder;
  if (!toHostPath(pathName, folder)) return INVALID_HANDLE_VALUE;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    setLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  // The watch owns fd from here on, so the failure return below closes it.
  auto watch = std::make_unique<ChangeWatch>(fd, watchSubtree != FALSE, notifyFilter);
  if (!watch->watchRoot(folder)) {
    if (errno == ENOTDIR)
      SetLastError(ERROR_DIRECTORY);
    else
      setLastErrorForPath(errno, folder);
    return INVALID_HANDLE_VALUE;
  }
  return makeHandle(watch.release());
}

BOOL FindNextChangeNotification(HANDLE changeHandle) {
  auto* watch = handleObjectAs<ChangeWatch>(changeHandle);
  if (!watch) return FALSE;
  // Events queued since the signal stay in the descriptor, so the next wait may return at once.
  watch->rearm();
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE changeHandle) {
  // A handle that yields no ChangeWatch is refused and left open.
  if (!handleObjectAs<ChangeWatch>(changeHandle)) return FALSE;
  return CloseHandle(changeHandle);
}
