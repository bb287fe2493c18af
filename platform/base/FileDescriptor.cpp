/*
 * Closes descriptors for their owner, and reopens one where ThreadSanitizer must see the open.
 */
#include "platform/base/FileDescriptor.h"

#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <fcntl.h>
#include <sys/syscall.h>

#include <cstdio>
#endif

void FileDescriptor::reset(int fd) noexcept {
  const int old = std::exchange(fd_, fd < 0 ? -1 : fd);
  // Resetting to the number already held must not close it, or the object would keep a dead
  // descriptor.
  if (old >= 0 && old != fd_) ::close(old);
}

int FileDescriptor::close() noexcept {
  const int old = std::exchange(fd_, -1);
  return old < 0 ? 0 : ::close(old);
}

int announceDescriptor(int fd) noexcept {
#if defined(__SANITIZE_THREAD__)
  if (fd < 0) return fd;
  const int flags = ::fcntl(fd, F_GETFL);
  // When the flags cannot be read or the reopen fails, the caller keeps the descriptor it passed
  // in.
  if (flags < 0) return fd;
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const int seen = ::open(link, (flags & (O_ACCMODE | O_PATH | O_NONBLOCK)) | O_CLOEXEC);
  if (seen < 0) return fd;
  ::syscall(SYS_close, fd);
  return seen;
#else
  return fd;
#endif
}
