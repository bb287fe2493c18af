/*
 * Turns inotify events, which name only a watch and an entry, into changes with paths relative to
 * the root. Each watched folder has a node keyed by its watch descriptor and linked to its
 * parent's, so a path is rebuilt by climbing the tree. open() sets up the watches and the first
 * tree; after that drain() reads the queue and passes the events to handle(), which reports them
 * and keeps the tree in step. Half of a rename waits in pendingMove_ until a later event or the
 * end of the drain settles it. The tree has no lock, so calls on one watcher must not overlap.
 */
#include "platform/changes/SubtreeWatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/base/FileDescriptor.h"
#include "platform/base/PathNames.h"

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace {

// IN_ONLYDIR and IN_DONT_FOLLOW make adding the watch fail when the name has become a file or a
// link since it was examined. IN_EXCL_UNLINK ends events for entries that are deleted but still
// held open.
constexpr uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The root's own watch: its folder events and its own deletion or move.
uint32_t rootMask(const WatchScope& scope) {
  // IN_DONT_FOLLOW has to go here: the root is watched through its /proc/self/fd link, which must
  // be followed to reach the folder.
  uint32_t mask = (folderMask & ~IN_DONT_FOLLOW) | IN_DELETE_SELF | IN_MOVE_SELF;
  if (scope.reportAccess) mask |= IN_ACCESS;
  return mask;
}

// One name for the whole process, shared by all watchers, so it is read and written only under the
// mutex.
struct FailingName {
  std::mutex mutex;
  std::string name;
};

FailingName& failingName() {
  static FailingName instance;
  return instance;
}

bool failsForTests(const char* name) {
  FailingName& failing = failingName();
  std::lock_guard<std::mutex> lock(failing.mutex);
  return !failing.name.empty() && failing.name == name;
}

// Opens a folder below the root without following any link or crossing a mount, so a folder
// swapped for a link meanwhile is never entered.
int openBeneath(int rootFd, const std::string& path) {
  // The root's own path is empty, which the open calls would refuse, so "." stands for it.
  const char* relative = path.empty() ? "." : path.c_str();
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  const long fd = ::syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
  // Only a kernel without openat2 goes on to openat. A refusal such as ELOOP or EXDEV is a final
  // answer and is returned as it is.
  if (fd >= 0 || errno != ENOSYS) return announceDescriptor(static_cast<int>(fd));
  return announceDescriptor(::openat(rootFd, relative, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

// The record getdents64 writes; field order and sizes must match the kernel's. The name runs on
// past its declared single character to a null, and length covers the whole record with its
// padding.
struct LinuxDirent {
  ino64_t inode;
  off64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

}  // namespace

void SubtreeWatcher::failWatchesNamedForTests(const std::string& name) {
  FailingName& failing = failingName();
  std::lock_guard<std::mutex> lock(failing.mutex);
  failing.name = name;
}

SubtreeWatcher::SubtreeWatcher(FileDescriptor inotifyFd, FileDescriptor rootFd, const WatchScope& scope)
    : inotifyFd_(std::move(inotifyFd)), rootFd_(std::move(rootFd)), scope_(scope) {}

SubtreeWatcher::~SubtreeWatcher() = default;

std::unique_ptr<SubtreeWatcher> SubtreeWatcher::open(int rootFd, const WatchScope& scope, ChangeSink& sink) {
  FileDescriptor root(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
  if (!root) return nullptr;
  struct stat info;
  if (::fstat(root.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    // Closed before errno is set, since closing may overwrite it.
    root.reset();
    errno = ENOTDIR;
    return nullptr;
  }
  // Non-blocking, so that drain() ends at an empty queue instead of waiting for the next event.
  FileDescriptor inotifyFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotifyFd) {
    const int error = errno;
    root.reset();
    errno = error;
    return nullptr;
  }
  std::unique_ptr<SubtreeWatcher> watcher(new SubtreeWatcher(std::move(inotifyFd), std::move(root), scope));
  watcher->device_ = info.st_dev;
  // The root itself through its descriptor: the folder the caller opened, wherever it is now.
  const std::string rootLink = "/proc/self/fd/" + std::to_string(watcher->rootFd_.get());
  watcher->rootWd_ = ::inotify_add_watch(watcher->inotifyFd_.get(), rootLink.c_str(), rootMask(scope));
  if (watcher->rootWd_ < 0) return nullptr;
  // The parent -1 is what stops the climb in pathOf; the root's name stays empty because paths are
  // relative to it.
  watcher->nodes_[watcher->rootWd_] = Node{-1, std::string(), {}};
  watcher->rootPath_ = realPathOf(watcher->rootFd_.get());
  watcher->rootInode_ = info.st_ino;
  // Needed before the listing below, as watchChild checks each folder against device_ and
  // excluded_.
  watcher->excluded_ = excludedFolders(watcher->rootPath_, scope);
  watcher->watchParent();
  if (scope.subtree) {
    // These folders were there before the watcher, so they are watched but not reported as added.
    std::vector<Folder> todo{Folder{watcher->rootWd_, std::string()}};
    watcher->listFolders(todo, false, sink);
  }
  return watcher;
}

// Collects names from wd up to the root, then joins them in reverse: "b" under "a" under the root
// gives "a/b", and the root itself gives an empty path. False when a node on the way is missing.
// The collected pointers lead into nodes_ and hold only during the call.
bool SubtreeWatcher::pathOf(int wd, std::string& path) const {
  names_.clear();
  for (;;) {
    const auto it = nodes_.find(wd);
    if (it == nodes_.end()) return false;
    if (it->second.parent < 0) break;
    names_.push_back(&it->second.name);
    wd = it->second.parent;
  }
  path.clear();
  for (auto name = names_.rbegin(); name != names_.rend(); ++name) {
    if (!path.empty()) path += '/';
    path += **name;
  }
  return true;
}

// Finds folders only, as files have no node. The result -1 can be handed to forget(), which finds
// no node for it and does nothing.
int SubtreeWatcher::childNamed(int parent, const std::string& name) const {
  const auto it = nodes_.find(parent);
  if (it == nodes_.end()) return -1;
  for (int child : it->second.children) {
    const auto node = nodes_.find(child);
    if (node != nodes_.end() && node->second.name == name) return child;
  }
  return -1;
}

// Watches the folder name inside parentFd when it may be entered, and queues it for listing.
void SubtreeWatcher::watchChild(int parentFd, int parent, const std::string& parentPath, const char* name,
                                std::vector<Folder>& todo, ChangeSink& sink) {
  struct statx sx;
  // AT_NO_AUTOMOUNT keeps the look at a folder from mounting something on it.
  if (::statx(parentFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &sx) != 0) return;
  if (!S_ISDIR(sx.stx_mode) || makedev(sx.stx_dev_major, sx.stx_dev_minor) != device_) return;
  // A bind mount from the same file system has the root's device number, so the test above lets it
  // pass; only this attribute shows it. The attribute counts only where the kernel's mask says it
  // is supported.
  if (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) return;
  if (excluded_.contains(device_, sx.stx_ino)) return;
  uint32_t mask = folderMask;
  if (scope_.reportAccess) mask |= IN_ACCESS;
  // Through the parent's descriptor: no link on the way can lead the watch elsewhere.
  const std::string at = "/proc/self/fd/" + std::to_string(parentFd) + "/" + name;
  int wd = -1;
  // Sets the errno of a reached watch limit, so the test runs through the same branch as the real
  // failure.
  if (failsForTests(name)) {
    errno = ENOSPC;
  } else {
    wd = ::inotify_add_watch(inotifyFd_.get(), at.c_str(), mask);
  }
  if (wd < 0) {
    if (errno == ENOSPC || errno == ENOMEM) sink.lost();  // the folder may change unseen
    return;
  }
  // inotify gives the same descriptor again for a folder it already watches. This happens when a
  // listing finds a new subfolder first and its own create event is read later; returning here
  // avoids a second listing.
  if (nodes_.count(wd)) {  // already watched
    if (rewalking_) {
      // Listed again; a folder moved while events were lost takes its current place.
      detach(wd);
      nodes_[wd].parent = parent;
      nodes_[wd].name = name;
      nodes_[parent].children.push_back(wd);
      todo.push_back(Folder{wd, joinPath(parentPath, name)});
    }
    return;
  }
  nodes_[wd] = Node{parent, name, {}};
  nodes_[parent].children.push_back(wd);
  todo.push_back(Folder{wd, joinPath(parentPath, name)});
}

// Lists each queued folder: reports its entries when asked and watches its subfolders.
void SubtreeWatcher::listFolders(std::vector<Folder>& todo, bool report, ChangeSink& sink) {
  if (listing_.empty()) listing_.resize(64 * 1024);
  while (!todo.empty()) {
    // Taken out before the entries are read, because watchChild pushes onto the same vector. The
    // queue replaces recursion, so a deep tree does not use up the call stack.
    const Folder folder = std::move(todo.back());
    todo.pop_back();
    const FileDescriptor fd(openBeneath(rootFd_.get(), folder.path));
    if (!fd) continue;  // gone meanwhile
    for (;;) {
      const long length = ::syscall(SYS_getdents64, fd.get(), listing_.data(), listing_.size());
      if (length <= 0) break;
      for (long at = 0; at < length;) {
        const auto* entry = reinterpret_cast<const LinuxDirent*>(listing_.data() + at);
        // Advanced before the entry is looked at, so that skipping "." or ".." still moves on to
        // the next record.
        at += entry->length;
        const char* name = entry->name;
        if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
        if (report) sink.changed(ChangeKind::Added, joinPath(folder.path, name), entry->type == DT_DIR);
        // Some file systems do not give a type in the listing; watchChild then finds it out with
        // statx.
        if (entry->type == DT_DIR || entry->type == DT_UNKNOWN)
          watchChild(fd.get(), folder.wd, folder.path, name, todo, sink);
      }
    }
  }
}

void SubtreeWatcher::rewatchTree(ChangeSink& sink) {
  if (!scope_.subtree || !nodes_.count(rootWd_)) return;
  std::vector<Folder> todo{Folder{rootWd_, std::string()}};
  // Without this flag watchChild would return at each folder already watched, and new folders
  // below it would never be reached.
  rewalking_ = true;
  listFolders(todo, false, sink);
  rewalking_ = false;
}

void SubtreeWatcher::watchParent() {
  // "/" has no parent to watch, and an empty path names none.
  if (rootPath_.size() < 2 || rootPath_[0] != '/') return;
  const std::string parent = parentOf(rootPath_);
  parentWd_ = ::inotify_add_watch(inotifyFd_.get(), parent.c_str(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW);
}

void SubtreeWatcher::rootGone(ChangeSink& sink) {
  sink.lost();
  reattachRoot(sink);  // a folder already made again at its path
}

bool SubtreeWatcher::reattachRoot(ChangeSink& sink) {
  FileDescriptor root(::open(rootPath_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!root) return false;
  // The same device and inode mean the old root is back at its path, for example moved away and
  // returned. Its watches are still attached to it, so nothing is rebuilt.
  if (::fstat(root.get(), &info) != 0 || (info.st_dev == device_ && info.st_ino == rootInode_)) return false;
  const int wd =
      ::inotify_add_watch(inotifyFd_.get(), ("/proc/self/fd/" + std::to_string(root.get())).c_str(), rootMask(scope_));
  if (wd < 0) return false;
  // Dropped only once the new folder is open and watched; a failure before this point leaves the
  // old state as it was.
  forget(rootWd_, true);  // the old tree, wherever it went
  rootFd_ = std::move(root);
  rootWd_ = wd;
  device_ = info.st_dev;
  rootInode_ = info.st_ino;
  nodes_[rootWd_] = Node{-1, std::string(), {}};
  excluded_ = excludedFolders(rootPath_, scope_);
  if (scope_.subtree) {
    std::vector<Folder> todo{Folder{rootWd_, std::string()}};
    listFolders(todo, false, sink);
  }
  sink.lost();  // whatever was made in it before its watches
  return true;
}

void SubtreeWatcher::watchNewFolder(int parent, const std::string& name, const std::string& path, ChangeSink& sink) {
  if (!scope_.subtree) return;
  // Cuts the name and its slash: "a/b/new" with the name "new" leaves "a/b", and "new" alone
  // leaves the empty path of the root.
  const std::string parentPath = path.size() > name.size() ? path.substr(0, path.size() - name.size() - 1) : "";
  FileDescriptor parentFd(openBeneath(rootFd_.get(), parentPath));
  if (!parentFd) return;
  std::vector<Folder> todo;
  watchChild(parentFd.get(), parent, parentPath, name.c_str(), todo, sink);
  parentFd.reset();
  listFolders(todo, true, sink);
}

// Drops a folder and everything below it. The node is erased before the recursion, so the children
// find no parent list to edit while theirs is being walked. removeWatch is false when the kernel
// has already ended the watch itself; the children's watches are removed in either case.
void SubtreeWatcher::forget(int wd, bool removeWatch) {
  const auto it = nodes_.find(wd);
  if (it == nodes_.end()) return;
  const std::vector<int> children = std::move(it->second.children);
  const int parent = it->second.parent;
  nodes_.erase(it);
  removeChild(parent, wd);
  for (int child : children) forget(child, true);
  if (removeWatch) ::inotify_rm_watch(inotifyFd_.get(), wd);
}

// Unlinks the folder from its parent's list only. The node keeps its old parent and its own
// children, so the caller must give it a new place at once.
void SubtreeWatcher::detach(int wd) {
  const auto it = nodes_.find(wd);
  if (it != nodes_.end()) removeChild(it->second.parent, wd);
}

void SubtreeWatcher::removeChild(int parent, int wd) {
  const auto up = nodes_.find(parent);
  if (up == nodes_.end()) return;
  std::vector<int>& siblings = up->second.children;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i] != wd) continue;
    // The order of siblings carries no meaning, so the last one fills the gap: removing 4 from 4,
    // 7, 9 leaves 9, 7.
    siblings[i] = siblings.back();
    siblings.pop_back();
    return;
  }
}

// A move out of the watched tree shows as a lone "moved from": the item is gone.
void SubtreeWatcher::flushMove(ChangeSink& sink) {
  if (!pendingMove_) return;
  const std::unique_ptr<PendingMove> from = std::move(pendingMove_);
  sink.changed(ChangeKind::Removed, from->path, from->directory);
  if (from->directory) forget(childNamed(from->parent, from->name), true);
}

// Pairs the two halves of a rename by cookie. "Moved from" a/x with cookie 7, then "moved to" b/y
// with cookie 7, is reported as a rename; with cookie 8 on the second, a/x is removed and b/y is
// added.
void SubtreeWatcher::moved(const inotify_event& event, const std::string& path, ChangeSink& sink) {
  const bool directory = (event.mask & IN_ISDIR) != 0;
  if (event.mask & IN_MOVED_FROM) {
    // Only one half is held at a time, so an earlier one without a partner is settled first.
    flushMove(sink);
    pendingMove_.reset(new PendingMove{event.cookie, event.wd, event.name, path, directory});
    return;
  }
  if (!pendingMove_ || pendingMove_->cookie != event.cookie) {  // moved in from outside
    flushMove(sink);
    sink.changed(ChangeKind::Added, path, directory);
    if (directory) watchNewFolder(event.wd, event.name, path, sink);
    return;
  }
  const std::unique_ptr<PendingMove> from = std::move(pendingMove_);
  sink.changed(ChangeKind::RenamedOld, from->path, directory);
  sink.changed(ChangeKind::RenamedNew, path, directory);
  if (!directory) return;
  const int child = childNamed(from->parent, from->name);
  // The folder had no watch at its old place, for instance because it was excluded or the limit
  // was reached; it is tried again as a new one.
  if (child < 0) {
    watchNewFolder(event.wd, event.name, path, sink);
    return;
  }
  // The watches stay with the folders; only the moved folder's place in the tree changes.
  detach(child);
  // Nodes below store only their own name and parent, so their paths follow this change without
  // being touched.
  Node& node = nodes_[child];
  node.parent = event.wd;
  node.name = event.name;
  nodes_[event.wd].children.push_back(child);
}

void SubtreeWatcher::handle(const inotify_event& event, ChangeSink& sink) {
  if (event.mask & IN_Q_OVERFLOW) {
    // The other half of a waiting move may be among the lost events, so it is settled as a
    // removal.
    flushMove(sink);
    sink.lost();
    rewatchTree(sink);
    return;
  }
  // The parent's watch has no node, so it must be recognised before the look-up in nodes_ below,
  // which would discard its events.
  if (event.wd == parentWd_ && parentWd_ >= 0) {
    if (event.mask & IN_IGNORED) parentWd_ = -1;
    // Keeps only events for the root's own name: with the root at "/data/music", the parent's
    // event must say "music".
    if (!event.len || rootPath_.compare(rootPath_.rfind('/') + 1, std::string::npos, event.name) != 0) return;
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) rootGone(sink);
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) reattachRoot(sink);
    return;
  }
  if (event.mask & IN_IGNORED) {
    forget(event.wd, false);
    return;
  }
  // Events already queued for a watch that was since forgotten end here.
  if (!nodes_.count(event.wd)) return;
  if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
    flushMove(sink);
    if (event.wd == rootWd_) {
      sink.changed(ChangeKind::Removed, std::string_view(), true);
      rootGone(sink);
    }
    return;
  }
  // An event without a name is about the watched folder itself; for a subfolder, the parent's
  // watch reports it with the name.
  if (!event.len) return;
  std::string path;
  if (!pathOf(event.wd, path)) return;
  path = joinPath(path, event.name);
  if (event.mask & (IN_MOVED_FROM | IN_MOVED_TO)) {
    moved(event, path, sink);
    return;
  }
  // Anything but a move shows that no partner follows directly, so the waiting removal is reported
  // before this event.
  flushMove(sink);
  const bool directory = (event.mask & IN_ISDIR) != 0;
  if (event.mask & IN_CREATE) {
    sink.changed(ChangeKind::Added, path, directory);
    if (directory) watchNewFolder(event.wd, event.name, path, sink);
  }
  // A deleted folder's node is dropped by the IN_IGNORED event of its own watch, not here.
  if (event.mask & IN_DELETE) sink.changed(ChangeKind::Removed, path, directory);
  if (event.mask & IN_MODIFY) sink.changed(ChangeKind::Written, path, directory);
  if (event.mask & IN_ATTRIB) sink.changed(ChangeKind::AttributesChanged, path, directory);
  if (event.mask & IN_ACCESS) sink.changed(ChangeKind::Accessed, path, directory);
}

void SubtreeWatcher::drain(ChangeSink& sink) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t length = ::read(inotifyFd_.get(), buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Records vary in length: len counts the name with its padding, so a 16-byte header with a
      // len of 16 puts the next event 32 bytes on.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      handle(*event, sink);
    }
  }
  // No half move outlives a drain. If its partner is read only by the next one, that counts as
  // moved in from outside.
  flushMove(sink);
}
