#pragma once
// The changes below one watched folder as a back end reports them, and what a watch leaves out.
// Two back ends deliver them: the inotify subtree watcher (SubtreeWatcher.h) and the fanotify
// file-system watcher (FanotifyWatcher.h).
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Types.h"

enum class ChangeKind { Added, Removed, RenamedOld, RenamedNew, Written, AttributesChanged, Accessed };

// Receives the changes a back end drains, on the draining thread.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  // path: the item relative to the watched folder, host bytes with "/" between names; empty for
  // the watched folder itself. directory: the item is a folder.
  virtual void changed(ChangeKind kind, std::string_view path, bool directory) = 0;
  // Changes were lost: a queue overflowed, a folder could not be watched, or an event could not
  // be named.
  virtual void lost() = 0;
};

struct WatchScope {
  bool subtree = true;             // the folders below the root too
  bool excludeSystemRoot = false;  // nothing inside the system root
  bool reportAccess = false;       // ChangeKind::Accessed (inotify only)
};

// A back end watching one folder.
class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // Readable (poll) when changes wait to be drained.
  virtual int fd() const = 0;
  // Hands every waiting change to sink; never blocks.
  virtual void drain(ChangeSink& sink) = 0;
  // "inotify" or "fanotify".
  virtual const char* backEnd() const = 0;
};

// The folders below a watched root that a watch never enters: the other drives' roots and, when
// the scope asks, the system root. Only folders strictly inside the root are listed.
struct ExcludedFolders {
  std::vector<std::pair<dev_t, ino_t>> ids;
  std::vector<std::string> realPaths;  // resolved, no trailing "/"

  bool contains(dev_t device, ino_t inode) const;
  // True when realPath is one of the folders or lies inside one.
  bool covers(std::string_view realPath) const;
};
ExcludedFolders excludedFolders(const std::string& rootRealPath, const WatchScope& scope);

// The FILE_NOTIFY_CHANGE_* bits a change stands for.
DWORD notifyFilterOf(ChangeKind kind, bool directory);

// True when path lies strictly below folder (both absolute, no trailing "/" except for "/").
bool isInsideFolder(std::string_view path, std::string_view folder);

// The real path of an open folder (no trailing "/" except for "/"); empty when unknown.
std::string realPathOf(int fd);

enum class ChangeBackEnd { Automatic, Fanotify, Inotify };

// Opens a back end on the folder rootFd (duplicated; the caller keeps its descriptor): fanotify
// when asked or automatic and it may, else inotify (not when fanotify is demanded). Changes lost
// while setting up go to sink. Null with errno set on failure.
std::unique_ptr<ChangeSource> openChangeSource(int rootFd, const WatchScope& scope, ChangeBackEnd backEnd,
                                               ChangeSink& sink);
