#include "platform/files/DriveFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"
#include "platform/drives/Volumes.h"
#include "platform/files/ItemAttributes.h"

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif

namespace {

std::atomic<bool> walkOnly{false};

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring_view withoutLongPrefix(std::wstring_view path) {
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
      isSeparator(path[3]))
    path.remove_prefix(4);
  return path;
}

// The Windows error of a failed open of a folder below a drive root.
DWORD folderOpenError(int err) {
  switch (err) {
    case ENOENT:
    case ELOOP:  // a link on the way
    case EXDEV:  // a mount point on the way
      return ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_DIRECTORY;
    default:
      return win32ErrorFromErrno(err, true);
  }
}

// The mount of an open folder: its mount id where the kernel reports one, else its device.
struct MountOf {
  bool byId = false;
  std::uint64_t id = 0;
  bool root = false;  // the folder is a mount's root
};

bool mountOf(int fd, MountOf& mount) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &sx) != 0) return false;
  mount.byId = (sx.stx_mask & STATX_MNT_ID) != 0;
  mount.id = mount.byId ? sx.stx_mnt_id : (static_cast<std::uint64_t>(sx.stx_dev_major) << 32 | sx.stx_dev_minor);
  mount.root = isMountPoint(sx, fd, "");
  return true;
}

// The error of an element that could not be opened as a folder without following it.
DWORD elementError(int parentFd, const std::string& name, int err) {
  if (err == ENOTDIR) {
    struct stat st;
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return ERROR_PATH_NOT_FOUND;
  }
  return folderOpenError(err);
}

// Opens each element relative to the one before: O_PATH on the way (searching a folder
// needs no read right), O_RDONLY for the last; a link or another mount ends the walk.
int walkBeneath(int folderFd, std::string_view relative, DWORD& error) {
  MountOf start;
  if (!mountOf(folderFd, start)) {
    error = folderOpenError(errno);
    return -1;
  }
  FileDescriptor current(announceDescriptor(::openat(folderFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)));
  if (current.get() < 0) {
    error = folderOpenError(errno);
    return -1;
  }
  size_t position = 0;
  while (position < relative.size()) {
    size_t end = relative.find('/', position);
    if (end == std::string_view::npos) end = relative.size();
    const std::string name(relative.substr(position, end - position));
    position = end + 1;
    if (name.empty()) continue;
    const int next =
        announceDescriptor(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next < 0) {
      error = elementError(current.get(), name, errno);
      return -1;
    }
    current.reset(next);
    MountOf mount;
    if (!mountOf(current.get(), mount)) {
      error = folderOpenError(errno);
      return -1;
    }
    if (mount.root || mount.id != start.id) {
      error = ERROR_PATH_NOT_FOUND;
      return -1;
    }
  }
  const int fd = announceDescriptor(::openat(current.get(), ".", folderFlags));
  if (fd < 0) error = folderOpenError(errno);
  return fd;
}

// openat2 beneath the folder; -1 with errno ENOSYS when the caller must walk instead.
int openat2Beneath(int folderFd, const std::string& relative) {
  open_how how{};
  how.flags = folderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const long fd = ::syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return announceDescriptor(static_cast<int>(fd));
    // EAGAIN: a rename or mount raced the lookup.
    if (errno != EAGAIN) break;
  }
  // Kernels or filters without openat2, paths beyond its limit: the walk has neither limit.
  if (errno == ENOSYS || errno == EPERM || errno == ENAMETOOLONG || errno == EAGAIN || errno == E2BIG) errno = ENOSYS;
  return -1;
}

}  // namespace

bool isDriveFormPath(std::wstring_view path) {
  path = withoutLongPrefix(path);
  return path.size() >= 2 && path[1] == L':' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

int openFolderBeneath(int folderFd, std::string_view relative, DWORD& error) {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  if (relative.empty()) {
    const int fd = announceDescriptor(::openat(folderFd, ".", folderFlags));
    if (fd < 0) error = folderOpenError(errno);
    return fd;
  }
  if (!walkOnly.load()) {
    const int fd = openat2Beneath(folderFd, std::string(relative));
    if (fd >= 0) return fd;
    if (errno != ENOSYS) {
      error = folderOpenError(errno);
      return -1;
    }
  }
  return walkBeneath(folderFd, relative, error);
}

int openDriveFolder(std::wstring_view path, DWORD& error) {
  const std::wstring_view drivePath = withoutLongPrefix(path);
  const DriveMapEntry* drive = isDriveFormPath(drivePath) ? findDrive(drivePath[0]) : nullptr;
  std::string host;
  if (drive == nullptr) {
    error = ERROR_PATH_NOT_FOUND;
    return -1;
  }
  if (!toHostPath(path, host)) {
    error = GetLastError();
    return -1;
  }
  const std::string& root = drive->hostRoot;
  // The translation is the root followed by the names: what follows the root is relative.
  const std::string_view relative = std::string_view(host).substr(root == "/" ? 0 : root.size());
  FileDescriptor rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (rootFd.get() < 0) {
    error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : folderOpenError(errno);
    return -1;
  }
  return openFolderBeneath(rootFd.get(), relative, error);
}

namespace {

// The device and inode of the drive's root; false when it cannot be opened for reading.
bool statDriveRoot(std::wstring_view root, DriveRootIdentity& identity) {
  DWORD error = ERROR_SUCCESS;
  FileDescriptor fd(openDriveFolder(root, error));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  return true;
}

std::uint32_t volumeSerialOf(std::wstring_view root) {
  const std::wstring rootText(root);
  DWORD serial = 0;
  return GetVolumeInformationW(rootText.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) ? serial : 0;
}

}  // namespace

bool readDriveRootIdentity(std::wstring_view root, DriveRootIdentity& identity) {
  DriveRootIdentity read;
  if (!statDriveRoot(root, read)) return false;
  read.serial = volumeSerialOf(root);
  identity = read;
  return true;
}

DriveRootState checkDriveRoot(std::wstring_view root, const DriveRootIdentity& recorded, DriveRootIdentity& now) {
  DriveRootIdentity read;
  if (!statDriveRoot(root, read)) return DriveRootState::missing;
  // The serial is read only when the device differs: it takes the mount table.
  read.serial = read.device == recorded.device ? recorded.serial : volumeSerialOf(root);
  now = read;
  if (!recorded.known()) return DriveRootState::same;
  const bool sameVolume = read.device == recorded.device || (recorded.serial != 0 && read.serial == recorded.serial);
  if (!sameVolume) return DriveRootState::missing;
  return read.inode == recorded.inode ? DriveRootState::same : DriveRootState::madeAgain;
}

bool driveRootUnchanged(std::wstring_view root, const DriveRootIdentity& recorded) {
  DriveRootIdentity now;
  return checkDriveRoot(root, recorded, now) == DriveRootState::same;
}

void setDriveFolderWalkOnlyForTests(bool walk) { walkOnly.store(walk); }
