/*
 * Walks a folder tree depth first with an explicit stack of open listings, either to check it or
 * to remove it. run() deals with the top item and calls step() until the stack is empty; step()
 * handles one entry, enter() pushes a folder and leave() pops it and removes it once its contents
 * are done. A check stops at the first error, while a removal goes on and reports the first one at
 * the end.
 */
#include "platform/files/TreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/drives/MountTable.h"

namespace {

constexpr unsigned statxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

bool isDots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// One folder being walked: its listing and its name in the folder above.
struct Level {
  DIR* dir;
  std::string name;
};

// A depth-first walk over descriptors. The stack holds one open folder per level, so the
// depth is bounded by the descriptor limit, never by a path length.
class TreeWalk {
 public:
  TreeWalk(const DriveRoots& roots, bool removing) : roots_(roots), removing_(removing) {}
  ~TreeWalk() {
    // Closes the levels that are still open when a check stops early.
    for (Level& level : stack_) ::closedir(level.dir);
  }
  TreeWalk(const TreeWalk&) = delete;
  TreeWalk& operator=(const TreeWalk&) = delete;

  DWORD run(int dirFd, const char* name) {
    struct statx sx;
    if (::statx(dirFd, name, statxFlags, STATX_TYPE | STATX_INO, &sx) != 0) return win32ErrorFromErrno(errno);
    if (!S_ISDIR(sx.stx_mode)) return removing_ ? removeFile(dirFd, name) : ERROR_SUCCESS;
    if (isOtherVolumeFolder(sx, dirFd, name, roots_)) return ERROR_ACCESS_DENIED;
    if (!enter(dirFd, name)) return firstError_;
    while (!stack_.empty() && (removing_ || firstError_ == ERROR_SUCCESS)) step();
    if (removing_ && ::unlinkat(dirFd, name, AT_REMOVEDIR) != 0) note(win32ErrorFromErrno(errno));
    return firstError_;
  }

 private:
  void note(DWORD error) {
    // removeFile results are passed in unchecked: noting ERROR_SUCCESS changes nothing.
    if (firstError_ == ERROR_SUCCESS) firstError_ = error;
  }

  DWORD removeFile(int dirFd, const char* name) {
    return ::unlinkat(dirFd, name, 0) == 0 ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
  }

  bool enter(int dirFd, const char* name) {
    // O_NOFOLLOW covers the time since the statx call: a folder replaced by a link meanwhile fails
    // to open and is not walked.
    FileDescriptor fd(announceDescriptor(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
    DIR* dir = fd ? ::fdopendir(fd.get()) : nullptr;
    if (dir == nullptr) {
      note(win32ErrorFromErrno(errno));
      return false;
    }
    // Released only after fdopendir succeeded; before that a failure leaves the closing to fd.
    fd.release();  // the listing owns it now
    stack_.push_back(Level{dir, name});
    return true;
  }

  // Handles the next entry of the deepest folder, or leaves that folder when it is listed.
  void step() {
    DIR* dir = stack_.back().dir;
    const int fd = ::dirfd(dir);
    // readdir returns null both at the end and on an error, and only a changed errno tells them
    // apart.
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) note(win32ErrorFromErrno(errno));
      leave();
      return;
    }
    if (isDots(entry->d_name)) return;
    // A type given by the listing saves a statx call; folders and unknown types need one for the
    // volume test.
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
      if (removing_) note(removeFile(fd, entry->d_name));
      return;
    }
    struct statx sx;
    if (::statx(fd, entry->d_name, statxFlags, STATX_TYPE | STATX_INO, &sx) != 0) {
      // An entry that vanished since it was listed needs no more work.
      if (errno != ENOENT) note(win32ErrorFromErrno(errno));
      return;
    }
    if (!S_ISDIR(sx.stx_mode)) {
      if (removing_) note(removeFile(fd, entry->d_name));
    } else if (isOtherVolumeFolder(sx, fd, entry->d_name, roots_)) {
      note(ERROR_ACCESS_DENIED);
    } else {
      enter(fd, entry->d_name);
    }
  }

  void leave() {
    Level level = std::move(stack_.back());
    // The level is popped before its listing is closed, so the destructor cannot close it again,
    // and the back of the stack is now the folder that holds level.name.
    stack_.pop_back();
    ::closedir(level.dir);
    if (!removing_ || stack_.empty()) return;  // the top folder is removed by run()
    // ENOTEMPTY is not noted because an item left below has normally noted its own error. If none
    // did, the parents stay filled too and the removal of the top folder in run() reports it.
    if (::unlinkat(::dirfd(stack_.back().dir), level.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY)
      note(win32ErrorFromErrno(errno));
  }

  // Held by reference, so the roots must outlive the walk.
  const DriveRoots& roots_;
  const bool removing_;
  std::vector<Level> stack_;
  DWORD firstError_ = ERROR_SUCCESS;
};

}  // namespace

bool isOtherVolumeFolder(const struct statx& sx, int dirFd, const char* name, const DriveRoots& roots) {
  // The inode is the reason callers request STATX_INO; statx fills in the device numbers without
  // being asked.
  return isMountPoint(sx, dirFd, name) || roots.isDriveRoot(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino);
}

DWORD checkTreeOnOneVolume(int dirFd, const char* name, const DriveRoots& roots) {
  return TreeWalk(roots, false).run(dirFd, name);
}

DWORD removeTreeAt(int dirFd, const char* name, const DriveRoots& roots) {
  return TreeWalk(roots, true).run(dirFd, name);
}
