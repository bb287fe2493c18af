/*
 * Offers folder change notifications as waitable handles. FindFirstChangeNotificationW opens the
 * folder, starts a subtree watcher on it and wraps both filter and watcher in a kernel object. No
 * thread runs here: changes are collected when someone waits, by draining the watcher and polling
 * its descriptor. A matching change sets a flag that stays set until FindNextChangeNotification
 * clears it.
 */
#include "platform/changes/ChangeNotification.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <memory>
#include <string>

#include "platform/base/FileDescriptor.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/changes/SubtreeWatcher.h"
#include "platform/drives/Paths.h"

namespace {

// Signalled by every change of the filtered kinds; the subtree watcher finds them.
class ChangeNotificationObject : public KernelObject, private ChangeSink {
 public:
  explicit ChangeNotificationObject(DWORD filter) : filter_(filter) {}

  // Watches the folder fd names; false with errno set when it cannot be watched.
  bool watch(int fd, bool subtree);
  DWORD wait(DWORD ms) override;
  // Clears only the flag. Changes not yet drained stay with the watcher, so the next wait can
  // signal at once.
  void rearm() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
  }

 private:
  // wait() drains with mutex_ held, so this and lost() set the flag without locking; locking again
  // would deadlock.
  void changed(ChangeKind kind, std::string_view path, bool directory) override {
    // The watched folder itself deleted or moved counts as a change of names.
    const DWORD bits = path.empty() ? FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME
                                    : notifyFilterOf(kind, directory);
    if (bits & filter_) signalled_ = true;
  }
  // Signals whatever the filter, as there is no kind to test against it.
  void lost() override { signalled_ = true; }

  DWORD filter_;
  std::mutex mutex_;
  bool signalled_ = false;
  std::unique_ptr<SubtreeWatcher> watcher_;
};

bool ChangeNotificationObject::watch(int fd, bool subtree) {
  WatchScope scope;
  scope.subtree = subtree;
  scope.reportAccess = (filter_ & FILE_NOTIFY_CHANGE_LAST_ACCESS) != 0;
  std::lock_guard<std::mutex> lock(mutex_);
  watcher_ = SubtreeWatcher::open(fd, scope, *this);
  return watcher_ != nullptr;
}

DWORD ChangeNotificationObject::wait(DWORD ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!signalled_) watcher_->drain(*this);  // once signalled, later changes wait for the re-arm
      if (signalled_) return WAIT_OBJECT_0;
    }
    int timeout = -1;
    if (ms != INFINITE) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Checked after the drain, so a wait of 0 ms still reports changes already pending.
      if (left <= 0) return WAIT_TIMEOUT;
      // poll takes an int: 3000000000 ms is first cut to 2147483647, and the loop waits out the
      // rest.
      timeout = static_cast<int>(std::min<long long>(left, 0x7FFFFFFF));
    }
    // Polled without the mutex, so a re-arm is not held up. A readable descriptor only leads to
    // another drain, since the change may not match the filter.
    pollfd p{watcher_->fd(), POLLIN, 0};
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
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto watch = std::make_unique<ChangeNotificationObject>(notifyFilter);
  const bool watching = fd.valid() && watch->watch(fd.get(), watchSubtree != FALSE);
  // Saved before closing the folder, which may overwrite errno.
  const int error = errno;
  fd.reset();
  if (!watching) {
    if (error == ENOTDIR)
      SetLastError(ERROR_DIRECTORY);
    else
      setLastErrorForPath(error, folder);
    return INVALID_HANDLE_VALUE;
  }
  return makeHandle(watch.release());
}

BOOL FindNextChangeNotification(HANDLE changeHandle) {
  auto* watch = handleObjectAs<ChangeNotificationObject>(changeHandle);
  if (!watch) return FALSE;
  watch->rearm();
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE changeHandle) {
  // The lookup by type keeps this call from closing a handle of another kind.
  if (!handleObjectAs<ChangeNotificationObject>(changeHandle)) return FALSE;
  return CloseHandle(changeHandle);
}
