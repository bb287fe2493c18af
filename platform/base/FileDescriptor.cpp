#include "platform/base/FileDescriptor.h"

#include <unistd.h>

void FileDescriptor::reset(int fd) noexcept {
  const int old = std::exchange(fd_, fd < 0 ? -1 : fd);
  if (old >= 0 && old != fd_) ::close(old);
}

int FileDescriptor::close() noexcept {
  const int old = std::exchange(fd_, -1);
  return old < 0 ? 0 : ::close(old);
}
