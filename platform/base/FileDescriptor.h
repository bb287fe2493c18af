#pragma once
// FileDescriptor: the one owner of an open file descriptor. Move-only; the descriptor is closed
// exactly once, by the destructor, reset or close, unless release hands it on first. A negative
// value means "nothing held".
#include <utility>

class FileDescriptor {
 public:
  FileDescriptor() noexcept = default;
  // Takes `fd` (any negative value holds nothing, so an open's result can be taken unchecked).
  explicit FileDescriptor(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // The descriptor, or -1.
  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }

  // Hands the descriptor on without closing it; holds nothing afterwards.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes what is held (its result unseen) and takes `fd`.
  void reset(int fd = -1) noexcept;
  // Closes what is held and reports it as close(2) does: 0, or -1 with errno set. Holds
  // nothing afterwards, also when the close failed (the descriptor is gone either way on Linux).
  // Nothing held gives 0.
  int close() noexcept;

 private:
  int fd_ = -1;
};

// `fd` (a result of openat or openat2, which ThreadSanitizer does not intercept) made known to
// ThreadSanitizer: it sees the close but not the open, so it would judge the close against the
// number's earlier owner on another thread. Under ThreadSanitizer the file is opened again
// through open(2) on its /proc/self/fd link, which it sees, and the first descriptor closed
// unseen; elsewhere, and for a negative value or a descriptor that cannot be opened again,
// `fd` itself.
int announceDescriptor(int fd) noexcept;
