/*
 * Reads regular files without being held up by FIFOs or devices, and replaces files so that the
 * target name shows either the old or the complete new content. A replacement goes through a
 * temporary file that is written, synced and closed before it is renamed over the target, after
 * which the folder is synced. Link resolution is separate: a caller that wants to keep a link
 * resolves it first and saves to the result, since a rename would replace the link itself.
 * Failures are reported through errno, which cleanup steps save and restore.
 */
#include "platform/base/RegularFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/base/FileDescriptor.h"

namespace {

// Null means no hook. It is atomic so that it can be changed while other threads write files.
std::atomic<void (*)(const char*, const std::string&)> durableHook{nullptr};
std::atomic<int> syncFailure{0};

void report(const char* what, const std::string& path) {
  // The pointer is loaded once into a local, so a change to null between test and call cannot lead
  // to a null call.
  if (auto hook = durableHook.load()) hook(what, path);
}

// Unlike a display parent, a bare name gives ".", which can be opened: "a/b" gives "a" and "/a"
// gives "/".
std::string folderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

}  // namespace

int openRegularFile(const std::string& hostPath, bool followLink, RegularFileOpen& outcome) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check below
  // can refuse it; O_NOCTTY keeps a terminal from becoming the controlling one.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
  FileDescriptor fd(::open(hostPath.c_str(), flags));
  if (!fd) {
    // O_NOFOLLOW on a link fails with ELOOP; a folder and a FIFO open without waiting.
    outcome = errno == ENOENT ? RegularFileOpen::missing
              : errno == ELOOP && !followLink ? RegularFileOpen::notRegular
                                              : RegularFileOpen::failed;
    return -1;
  }
  struct stat info {};
  const bool known = ::fstat(fd.get(), &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    // Closing may change errno, so the fstat error is kept across it; a wrong file type is no
    // system error and leaves 0.
    const int error = known ? 0 : errno;
    fd.reset();
    errno = error;
    outcome = known ? RegularFileOpen::notRegular : RegularFileOpen::failed;
    return -1;
  }
  outcome = RegularFileOpen::opened;
  return fd.release();
}

RegularFileOpen readRegularFile(const std::string& hostPath, bool followLink, std::string& content) {
  content.clear();
  RegularFileOpen outcome;
  FileDescriptor fd(openRegularFile(hostPath, followLink, outcome));
  if (!fd) return outcome;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the file. On an error the content keeps what was read so far, so callers
    // must check the outcome.
    if (got <= 0) {
      const int error = errno;
      fd.reset();
      errno = error;
      return got == 0 ? RegularFileOpen::opened : RegularFileOpen::failed;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

int createTemporaryFileAt(int folder, const std::string& name, mode_t mode) {
  // unlink removes a link itself, never its target.
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return -1;
  // O_EXCL makes the open fail if the name has reappeared since the unlink, so an existing file is
  // never reused.
  FileDescriptor fd(
      ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
  // The umask reduces the mode given to openat: 0666 under umask 022 creates 0644, and fchmod
  // restores 0666.
  if (fd && ::fchmod(fd.get(), mode) != 0) {
    const int error = errno;
    fd.reset();
    ::unlinkat(folder, name.c_str(), 0);
    errno = error;
    return -1;
  }
  return fd.release();
}

int createTemporaryFile(const std::string& hostPath, mode_t mode) {
  return createTemporaryFileAt(AT_FDCWD, hostPath, mode);
}

bool syncFile(int fd, const std::string& hostPath) {
  report("file", hostPath);
  // A nonzero value simulates a failed sync with that errno, without calling fsync.
  if (const int error = syncFailure.load()) {
    errno = error;
    return false;
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool renameDurablyAt(int folder, const std::string& temporary, const std::string& target) {
  if (::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0) return false;
  report("rename", target);
  const std::string parent = folderOf(target);
  // The parent is opened relative to the same folder descriptor as the rename; for a bare name "."
  // is that folder itself.
  const FileDescriptor fd(::openat(folder, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) {
    report("folder", parent);
    ::fsync(fd.get());
  }
  return true;
}

bool renameDurably(const std::string& temporary, const std::string& target) {
  return renameDurablyAt(AT_FDCWD, temporary, target);
}

bool replaceFileDurably(const std::string& target, const std::string& temporary, const std::string& bytes,
                        mode_t mode) {
  FileDescriptor fd(createTemporaryFile(temporary, mode));
  if (!fd) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // write may take only part: after 4096 of 10000 bytes the next call starts at offset 4096 with
    // 5904 left.
    const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) errno = ENOSPC;
    ok = put > 0;
    if (ok) done += static_cast<std::size_t>(put);
  }
  ok = ok && syncFile(fd.get(), temporary);
  int error = errno;
  // close stands first so that it runs even after a failed write or sync.
  ok = fd.close() == 0 && ok;
  if (ok && renameDurably(temporary, target)) return true;
  // ok is still true here only when the rename failed, so errno belongs to it.
  if (ok) error = errno;
  ::unlink(temporary.c_str());
  errno = error != 0 ? error : EIO;
  return false;
}

bool resolveLinkChain(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    char text[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), text, sizeof text);
    if (length < 0) return true;  // not a link, or not there yet: the end of the chain
    // readlink cuts silently, so a completely filled buffer may hold a shortened target.
    if (static_cast<std::size_t>(length) >= sizeof text) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(text, static_cast<std::size_t>(length));
    // A relative target counts from the link's own folder: "/a/cur" pointing to "v2/x" gives
    // "/a/v2/x".
    target = next[0] == '/' ? next : folderOf(target) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

bool resolveSaveTarget(const std::string& path, std::string& target) {
  if (!resolveLinkChain(path, target)) return false;
  struct stat info {};
  // Only a target reached through a link is checked, and one that does not exist yet is accepted.
  if (target != path && ::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  return true;
}

void setDurableWriteHookForTests(void (*hook)(const char*, const std::string&)) { durableHook.store(hook); }

void setSyncFailureForTests(int error) { syncFailure.store(error); }
