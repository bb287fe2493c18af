/*
 * Reaches the service's folders by walking open descriptors down from the system root, then reads,
 * replaces and removes files relative to the descriptor the walk leaves in a ServiceFolder.
 * Because each level is opened from its open parent, swapping a path in the meantime cannot
 * redirect a later step. A folder must therefore open successfully before its files are touched.
 */
#include "service/ServiceFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "framework/TextConversion.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/RegularFiles.h"
#include "platform/drives/Environment.h"

namespace {

// Zero lets writes through; any other value is the errno fillAndSync reports in place of its next
// write, so empty content never meets it.
std::atomic<int> writeFailure{0};


// Returns false in every case, so callers can end a condition with it or discard it before a
// comma.
bool fail(std::wstring& why, const std::wstring& what, int error) {
  why = what + L": " + utf8ToWide(std::strerror(error));
  return false;
}

// One level below parent, made when missing with mode (set exactly, whatever the umask).
int openLevel(int parent, const char* name, mode_t mode) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  // EEXIST means another process made the name first; the second open then decides whether it is a
  // real folder.
  if (::mkdirat(parent, name, mode) != 0 && errno != EEXIST) return -1;
  FileDescriptor made(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (made && ::fchmod(made.get(), mode) != 0) {
    const int error = errno;
    // Closing can change errno, and openLevels reads it after this function returns.
    made.reset();
    errno = error;
    return -1;
  }
  return made.release();
}

// A folder of the service's that another program made (a GUI run as root makes the data folder
// 0755, so no other user's GUI could delete a change file) gets the mode the service needs. Only
// modes that no one else may write are narrowed from, so nothing could have been planted.
bool bringToMode(int fd, const struct stat& info, mode_t mode) {
  // The mask includes the sticky and set-id bits, so a data folder at 01777 differs from 0777 and
  // loses its sticky bit. A level with another owner keeps its mode and still counts as success.
  if ((info.st_mode & 07777) == mode || info.st_uid != ::geteuid()) return true;
  return ::fchmod(fd, mode) == 0;
}

bool isServiceFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

}  // namespace

bool ServiceFolder::refuse(std::wstring& why, const std::wstring& path, const std::string& level, const std::string& reason) {
  levelAtFault_ = level;
  reason_ = reason;
  why = path + L": " + utf8ToWide(reason);
  return false;
}

bool ServiceFolder::openLevels(const char* const* levels, std::size_t count, std::wstring& why) {
  fd_.reset();
  levelAtFault_.clear();
  reason_.clear();
  const std::string root = hostSystemRoot();
  // A root of "/" becomes empty, giving "/ProgramData" and not "//ProgramData".
  std::string levelHost = root == "/" ? std::string() : root;
  hostPath_ = levelHost;
  // The full path is built before anything is opened, so a failed walk can still be named and
  // failure() can tell a parent from the folder itself.
  for (std::size_t i = 0; i < count; ++i) hostPath_ += "/" + std::string(levels[i]);
  FileDescriptor current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (!current || ::fstat(current.get(), &info) != 0) return refuse(why, L"system root", root, std::strerror(errno));
  const uid_t rootOwner = info.st_uid;
  std::wstring path = commonAppDataFolder();
  for (std::size_t i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    const bool dataFolder = last && std::strcmp(levels[i], "Service") == 0;
    FileDescriptor next(openLevel(current.get(), levels[i], dataFolder ? 0777 : 0755));
    // Saved before the move, which lets go of the parent's descriptor and may overwrite errno.
    const int error = errno;
    current = std::move(next);
    // The first level adds nothing, because the common application data path already stands for
    // it.
    if (i > 0) path += L'\\' + utf8ToWide(levels[i]);
    levelHost += "/" + std::string(levels[i]);
    if (!current) return refuse(why, path, levelHost, std::strerror(error));
    if (::fstat(current.get(), &info) != 0) return refuse(why, path, levelHost, std::strerror(errno));
    if (info.st_uid != 0 && info.st_uid != rootOwner) {
      return refuse(why, path, levelHost, "it belongs to another account (uid " + std::to_string(info.st_uid) + ")");
    }
    // Tested on the mode found, before bringToMode: 0775 is refused and not repaired, while 0700
    // passes and becomes 0755 if the service's user owns it.
    if (!dataFolder && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return refuse(why, path, levelHost, "other accounts can write it");
    }
    if (!bringToMode(current.get(), info, dataFolder ? 0777 : 0755)) return refuse(why, path, levelHost, std::strerror(errno));
  }
  // Kept only after every level passed, so a walk that fails halfway leaves the folder closed.
  fd_ = std::move(current);
  path_ = path;
  return true;
}

// A fault at the last level gives the bare reason; one higher up gives, for example,
// "/ProgramData/Brelvox: other accounts can write it".
std::string ServiceFolder::failure() const {
  if (reason_.empty()) return {};
  return levelAtFault_ == hostPath_ ? reason_ : levelAtFault_ + ": " + reason_;
}

bool ServiceFolder::openDataFolder(std::wstring& why) {
  // The name "Service" in last place is what makes openLevels use 0777.
  static const char* const levels[] = {"ProgramData", "Brelvox", "Kestrix", "Service"};
  return openLevels(levels, 4, why);
}

bool ServiceFolder::openSharedFolder(std::wstring& why) {
  static const char* const levels[] = {"ProgramData", "Brelvox", "Shared"};
  return openLevels(levels, 3, why);
}

bool ServiceFolder::openProgramFolder(std::wstring& why) {
  static const char* const levels[] = {"ProgramData", "Brelvox", "Kestrix"};
  return openLevels(levels, 3, why);
}

std::wstring serviceDataFolderPath() { return commonAppDataFolder() + L"\\Brelvox\\Kestrix\\Service"; }

ServiceFileRead readServiceFile(const ServiceFolder& folder, const std::string& name, std::string& content,
                                std::wstring& why) {
  content.clear();
  // O_NONBLOCK lets a FIFO without a writer open at once, so it reaches the type checks below and
  // does not hang the caller.
  const FileDescriptor file(
      ::openat(folder.descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (!file) {
    if (errno == ENOENT) return ServiceFileRead::missing;
    // A link fails with ELOOP; everything else that cannot be opened is a failure.
    if (errno != ELOOP) return fail(why, L"open", errno), ServiceFileRead::failed;
  } else if (::fstat(file.get(), &info) != 0) {
    return fail(why, L"fstat", errno), ServiceFileRead::failed;
  } else if (S_ISDIR(info.st_mode)) {
    return ServiceFileRead::folder;
  } else if (isServiceFile(info)) {
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // Earlier chunks may already be in content, so it counts only when the result is read.
      if (got < 0) return fail(why, L"read", errno), ServiceFileRead::failed;
      if (got == 0) return ServiceFileRead::read;
      content.append(buffer, static_cast<std::size_t>(got));
    }
  }
  return removeServiceFile(folder, name, why) ? ServiceFileRead::removed : ServiceFileRead::failed;
}

namespace {

// The bytes into the open temporary file, then synced; false with why set.
bool fillAndSync(int file, const std::string& temporary, const std::string& bytes, std::wstring& why) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (const int error = writeFailure.load()) return fail(why, L"write", error);
    const ssize_t put = ::write(file, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno and could repeat forever, so it is reported as ENOSPC.
    if (put <= 0) return fail(why, L"write", put < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(put);
  }
  return syncFile(file, temporary) || fail(why, L"sync", errno);
}

}  // namespace

ServiceFileWrite writeServiceFile(const ServiceFolder& folder, const std::string& name, const std::string& bytes,
                                  bool& removedForeign, std::wstring& why) {
  removedForeign = false;
  const int dir = folder.descriptor();
  struct stat info {};
  if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(info.st_mode)) return ServiceFileWrite::folder;
    if (!isServiceFile(info)) {
      if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT)
        return fail(why, L"remove", errno), ServiceFileWrite::notOpened;
      removedForeign = true;
    }
  }
  // Written aside and renamed over the name, so that the name never holds a partial file.
  const std::string temporary = name + ".new";
  FileDescriptor file(createTemporaryFileAt(dir, temporary, 0644));
  if (!file) return fail(why, L"open", errno), ServiceFileWrite::notOpened;
  const bool filled = fillAndSync(file.get(), temporary, bytes, why);
  // Closed by hand because close can still report a lost write, and that must stop the rename.
  const int closed = file.close();
  if (filled && closed != 0) fail(why, L"close", errno);
  if (filled && closed == 0 && (renameDurablyAt(dir, temporary, name) || fail(why, L"rename", errno)))
    return ServiceFileWrite::written;
  ::unlinkat(dir, temporary.c_str(), 0);
  return ServiceFileWrite::failed;
}

bool removeServiceFile(const ServiceFolder& folder, const std::string& name, std::wstring& why) {
  // With flags of 0 this fails on a folder, so a folder is never deleted here.
  if (::unlinkat(folder.descriptor(), name.c_str(), 0) == 0 || errno == ENOENT) return true;
  return fail(why, L"remove", errno);
}

void setServiceFileWriteFailureForTests(int error) { writeFailure.store(error); }
