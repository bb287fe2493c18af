#include "platform/base/SharedBlockLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

namespace {

using Clock = std::chrono::steady_clock;

// Serialises the threads of this process before they reach the record lock. Timed waits poll
// try_lock rather than use a timed lock, which the thread sanitizer cannot follow.
std::mutex& processMutex() {
  static std::mutex instance;
  return instance;
}

bool recordLock(int fd, short type, off_t start, off_t length, bool waitForIt) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  for (;;) {
    if (::fcntl(fd, waitForIt ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool expired(const BlockLockWait& wait) {
  return (wait.deadline && Clock::now() >= *wait.deadline) ||
         (wait.stop != nullptr && wait.stop->load());
}

BlockLockResult expiredResult(const BlockLockWait& wait) {
  return wait.stop != nullptr && wait.stop->load() ? BlockLockResult::stopped : BlockLockResult::timedOut;
}

// Short sleeps that grow to 10 ms, so a polled wait notices a released lock or a set flag soon.
void backOff(int& round) {
  if (round < 10) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(round < 20 ? 100 : 10000));
  }
  ++round;
}

bool takeProcessMutex(const BlockLockWait& wait) {
  if (!wait.deadline && wait.stop == nullptr) {
    processMutex().lock();
    return true;
  }
  for (int round = 0; !expired(wait); backOff(round))
    if (processMutex().try_lock()) return true;
  return false;
}

// The record lock on the word, polled when the wait can end.
BlockLockResult takeRecordLock(int fd, const BlockLockWait& wait) {
  const bool blocking = !wait.deadline && wait.stop == nullptr;
  int round = 0;
  for (;;) {
    if (recordLock(fd, F_WRLCK, 0, 4, blocking)) return BlockLockResult::taken;
    if (blocking || (errno != EAGAIN && errno != EACCES)) {
      setLastErrorFromErrno(errno);
      return BlockLockResult::failed;
    }
    if (expired(wait)) return expiredResult(wait);
    backOff(round);
  }
}

// The owner of the open folder; root when it cannot be read.
uid_t folderOwner(int folderFd) {
  struct stat info {};
  return ::fstat(folderFd, &info) == 0 ? info.st_uid : 0;
}

// A block file this process may use: made by root, by this process's user or by the folder's
// owner (the service's user), never a second name of another file.
bool isBlockFile(const struct stat& info, uid_t folderUser) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 &&
         (info.st_uid == 0 || info.st_uid == ::geteuid() || info.st_uid == folderUser);
}

// Removes what is under the name when it is neither a block file nor a folder.
bool removeForeignBlockFile(int folderFd, const char* name) {
  struct stat info {};
  if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (isBlockFile(info, folderOwner(folderFd)) || S_ISDIR(info.st_mode)) return true;
  return ::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT;
}

int refuse(DWORD error) {
  SetLastError(error);
  return -1;
}

}  // namespace

int openBlockFile(int folderFd, const std::string& name, BlockFileOpen how) {
  if (how == BlockFileOpen::createReplacing && !removeForeignBlockFile(folderFd, name.c_str())) {
    setLastErrorFromErrno(errno, true);
    return -1;
  }
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  FileDescriptor fd(::openat(folderFd, name.c_str(), flags));
  bool made = false;
  if (!fd && errno == ENOENT && how != BlockFileOpen::existing) {
    fd.reset(::openat(folderFd, name.c_str(), flags | O_CREAT | O_EXCL, 0666));
    made = fd.valid();
    if (!fd && errno == EEXIST) fd.reset(::openat(folderFd, name.c_str(), flags));
  }
  if (!fd) {
    // A link under the name fails with ELOOP: it is not the block file.
    if (errno == ELOOP) return refuse(ERROR_ACCESS_DENIED);
    setLastErrorFromErrno(errno, true);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    fd.reset();
    setLastErrorFromErrno(error);
    return -1;
  }
  if (!isBlockFile(info, folderOwner(folderFd))) return refuse(ERROR_ACCESS_DENIED);
  // The block is every account's: a file made under a umask, or narrowed since, is opened up.
  if ((made || info.st_uid == ::geteuid()) && (info.st_mode & 07777) != 0666) ::fchmod(fd.get(), 0666);
  return fd.release();
}

bool blockLockHeld(BlockLockResult result) {
  return result == BlockLockResult::taken || result == BlockLockResult::takenOver;
}

BlockLockResult lockBlockFile(int fd, const BlockLockWait& wait) {
  if (!takeProcessMutex(wait)) return expiredResult(wait);
  BlockLockResult result = takeRecordLock(fd, wait);
  if (result != BlockLockResult::taken) {
    processMutex().unlock();
    return result;
  }
  std::uint32_t word = 0;
  const std::uint32_t held = 1;
  if (!readBlockBytes(fd, 0, &word, sizeof word) || !writeBlockBytes(fd, 0, &held, sizeof held)) {
    const DWORD error = GetLastError();
    recordLock(fd, F_UNLCK, 0, 4, false);
    processMutex().unlock();
    SetLastError(error);
    return BlockLockResult::failed;
  }
  return word != 0 ? BlockLockResult::takenOver : BlockLockResult::taken;
}

void unlockBlockFile(int fd) {
  const std::uint32_t free = 0;
  writeBlockBytes(fd, 0, &free, sizeof free);
  recordLock(fd, F_UNLCK, 0, 4, false);
  processMutex().unlock();
}

bool markBlockFileMapped(int fd) {
  if (recordLock(fd, F_RDLCK, 4, 1, false)) return true;
  setLastErrorFromErrno(errno);
  return false;
}

bool deleteUnmappedBlockFile(const std::string& hostPath) {
  const FileDescriptor fd(::open(hostPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    setLastErrorFromErrno(errno, true);
    return false;
  }
  struct stat opened {};
  struct stat named {};
  bool deleted = false;
  if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
  } else if (!recordLock(fd.get(), F_WRLCK, 4, 1, false)) {
    SetLastError(ERROR_SHARING_VIOLATION);
  } else if (::lstat(hostPath.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
             named.st_dev != opened.st_dev) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // replaced since it was opened: not ours to delete
  } else if (::unlink(hostPath.c_str()) != 0) {
    setLastErrorFromErrno(errno, true);
  } else {
    deleted = true;
  }
  return deleted;  // closing fd drops the record lock
}

bool restoreBlockFileSize(int fd, std::size_t size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || static_cast<std::size_t>(info.st_size) >= size) return false;
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool readBlockBytes(int fd, std::size_t offset, void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      setLastErrorFromErrno(errno);
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  std::memset(bytes + done, 0, size - done);
  return true;
}

bool writeBlockBytes(int fd, std::size_t offset, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      setLastErrorFromErrno(put < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}
