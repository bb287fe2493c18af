/*
 * Picks and opens the back end that watches a folder, and supplies the path and filter helpers
 * that go with it. excludedFolders turns the drive map and the watch's scope into a list of
 * folders to stay out of, kept both as device and inode pairs and as resolved paths, so that a
 * caller can test whichever it has at hand.
 */
#include "platform/changes/ChangeSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/base/PathNames.h"
#include "platform/changes/ChangeNotification.h"
#include "platform/changes/FanotifyWatcher.h"
#include "platform/changes/SubtreeWatcher.h"
#include "platform/drives/Environment.h"
#include "platform/drives/Paths.h"

bool isInsideFolder(std::string_view path, std::string_view folder) {
  // "/" already ends in the separator, so the general test below would look for a second "/" at
  // index 1 and reject "/a".
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  // The separator test keeps siblings apart: "/a/bc" starts with "/a/b", but its character at
  // index 4 is "c". The size test comes first so that this index exists.
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool ExcludedFolders::contains(dev_t device, ino_t inode) const {
  for (const auto& id : ids)
    if (id.first == device && id.second == inode) return true;
  return false;
}

bool ExcludedFolders::covers(std::string_view path) const {
  for (const std::string& folder : realPaths)
    if (path == folder || isInsideFolder(path, folder)) return true;
  return false;
}

ExcludedFolders excludedFolders(const std::string& rootRealPath, const WatchScope& scope) {
  std::vector<std::string> candidates;
  for (const DriveMapEntry& drive : driveMap()) candidates.push_back(drive.hostRoot);
  if (scope.excludeSystemRoot) candidates.push_back(hostSystemRoot());
  ExcludedFolders excluded;
  for (const std::string& candidate : candidates) {
    const std::string resolved = realPath(candidate);
    struct stat info;
    // The inside test is strict, so a candidate equal to the watched root is dropped. Listing it
    // would make covers() true for the whole watch.
    if (resolved.empty() || !isInsideFolder(resolved, rootRealPath) || ::stat(resolved.c_str(), &info) != 0) continue;
    excluded.ids.emplace_back(info.st_dev, info.st_ino);
    excluded.realPaths.push_back(resolved);
  }
  return excluded;
}

DWORD notifyFilterOf(ChangeKind kind, bool directory) {
  const DWORD name = directory ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
  switch (kind) {
    // A new folder gives 0x02 | 0x40 = 0x42, so a filter with either bit matches it.
    case ChangeKind::Added: return name | FILE_NOTIFY_CHANGE_CREATION;
    case ChangeKind::Removed:
    case ChangeKind::RenamedOld:
    case ChangeKind::RenamedNew: return name;
    case ChangeKind::Written: return FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
    case ChangeKind::AttributesChanged:
      return FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_LAST_WRITE;
    case ChangeKind::Accessed: return FILE_NOTIFY_CHANGE_LAST_ACCESS;
  }
  return 0;
}

std::string realPathOf(int fd) {
  char path[PATH_MAX];
  const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  // readlink cuts a long target without an error and adds no terminator, so a length that fills
  // the buffer counts as unknown.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path || path[0] != '/') return std::string();
  return std::string(path, static_cast<size_t>(length));
}

std::unique_ptr<ChangeSource> openChangeSource(int rootFd, const WatchScope& scope, ChangeBackEnd backEnd,
                                               ChangeSink& sink) {
  if (backEnd != ChangeBackEnd::Inotify) {
    std::unique_ptr<ChangeSource> source = FanotifyWatcher::open(rootFd, scope);
    // Under Automatic a failed fanotify open falls through to inotify; when fanotify is demanded,
    // the null goes back to the caller.
    if (source || backEnd == ChangeBackEnd::Fanotify) return source;
  }
  return SubtreeWatcher::open(rootFd, scope, sink);
}
