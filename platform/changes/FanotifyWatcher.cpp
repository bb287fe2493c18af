/*
 * Any watcher's drain runs the shared group, which calls post and postLost on its subscribers
 * under the group's lock, so this watcher's queue may be filled by another watcher's drain. The
 * first change or loss queued raises an eventfd, which sits with the group's descriptor behind one
 * epoll descriptor. This watcher's own drain then takes the queue and lowers the eventfd again.
 */
#include "platform/changes/FanotifyWatcher.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/base/FileDescriptor.h"

namespace {

// Changes kept for a watcher between its drains; more are one loss.
constexpr size_t pendingLimit = 1 << 18;

// Level-triggered, since EPOLLET is not set: pollFd stays readable for as long as fd does.
bool pollIn(int pollFd, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return ::epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

FanotifyWatcher::FanotifyWatcher(std::shared_ptr<FanotifyGroup> group, FileDescriptor pollFd, FileDescriptor wakeFd, std::string root,
                                 const WatchScope& scope)
    : group_(std::move(group)),
      pollFd_(std::move(pollFd)),
      wakeFd_(std::move(wakeFd)),
      root_(std::move(root)),
      scope_(scope),
      excluded_(excludedFolders(root_, scope)) {}

FanotifyWatcher::~FanotifyWatcher() {
  {
    // Waits for a running drain to finish with the subscriber list; afterwards no drain can reach
    // this object.
    std::lock_guard<std::mutex> lock(group_->mutex());
    group_->unsubscribe(this);
  }
}

std::unique_ptr<FanotifyWatcher> FanotifyWatcher::open(int rootFd, const WatchScope& scope) {
  std::string root = realPathOf(rootFd);
  if (root.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::shared_ptr<FanotifyGroup> group = FanotifyGroup::of(rootFd);
  if (!group) return nullptr;
  FileDescriptor pollFd(::epoll_create1(EPOLL_CLOEXEC));
  FileDescriptor wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!pollFd || !wakeFd || !pollIn(pollFd.get(), group->fd()) || !pollIn(pollFd.get(), wakeFd.get())) {
    // Closing the descriptors may overwrite errno, which the caller reads.
    const int error = errno;
    pollFd.reset();
    wakeFd.reset();
    errno = error;
    return nullptr;
  }
  std::unique_ptr<FanotifyWatcher> watcher(
      new FanotifyWatcher(group, std::move(pollFd), std::move(wakeFd), std::move(root), scope));
  std::lock_guard<std::mutex> lock(group->mutex());
  group->subscribe(watcher.get());
  return watcher;
}

std::string FanotifyWatcher::unavailableReason(const std::string& hostFolder) {
  return FanotifyGroup::unavailableReason(hostFolder);
}

bool FanotifyWatcher::watches(const std::string& folder) const {
  // Tests the folder holding an item, not the item: with root /a and no subtree, a change of /a/b
  // is reported, but one of /a/b/c is not.
  return (folder == root_ || (scope_.subtree && isInsideFolder(folder, root_))) && !excluded_.covers(folder);
}

void FanotifyWatcher::post(ChangeKind kind, std::string relative, bool directory) {
  // The change that finds 262144 waiting is dropped along with them.
  if (pending_.size() >= pendingLimit) {
    postLost();
    return;
  }
  if (pending_.empty() && !lost_) wake();
  pending_.push_back(Change{kind, std::move(relative), directory});
}

void FanotifyWatcher::postLost() {
  if (pending_.empty() && !lost_) wake();
  pending_.clear();  // the loss covers them
  lost_ = true;
}

// Makes the poll descriptor readable until the next drain; once per batch of changes.
void FanotifyWatcher::wake() {
  const uint64_t one = 1;
  if (::write(wakeFd_.get(), &one, sizeof one) < 0) {
    // Already at its highest count: the drain comes anyway.
  }
}

// Reads the group's events (handing other watchers theirs) and passes on this watcher's, outside
// the group's lock.
void FanotifyWatcher::drain(ChangeSink& sink) {
  std::vector<Change> changes;
  bool lost = false;
  {
    std::lock_guard<std::mutex> lock(group_->mutex());
    group_->drain();
    // The swap and the eventfd reset share one lock, or a change posted between them would wait
    // with its wake-up erased.
    changes.swap(pending_);
    std::swap(lost, lost_);
    uint64_t count;
    if (::read(wakeFd_.get(), &count, sizeof count) < 0) count = 0;  // nothing waits any more
  }
  // A loss goes first: postLost emptied the queue, so the changes left came after it.
  if (lost) sink.lost();
  for (const Change& change : changes) sink.changed(change.kind, change.path, change.directory);
}
