// Items in folders: deletion, moves, folders, attributes, the program's path and path forms.
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/base/WideBuffer.h"
#include "platform/drives/DriveRoots.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"
#include "platform/files/Files.h"
#include "platform/files/ItemAttributes.h"

namespace {

// False leaves the callers to return at once without setting an error themselves, so each false
// path here has to leave the last error set.
bool hostPathOf(LPCWSTR path, std::string& host) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return toHostPath(path, host);
}

// Reads errno, so call it straight after the failing system call, before anything else can change
// errno. It returns FALSE so that callers can report and leave in one statement.
BOOL failForPath(const std::string& path) {
  setLastErrorForPath(errno, path);
  return FALSE;
}

// Copies a regular file to a new name (replacing only when asked), keeping its mode.
bool copyFile(const std::string& from, const std::string& to, bool replace, bool writeThrough) {
  // O_NOFOLLOW makes the open fail on a symbolic link, so a link is not silently turned into a
  // copy of its target.
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!in) return false;
  struct stat st;
  bool statted = ::fstat(in.get(), &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    // A folder opens for reading without complaint and is stopped here. EXDEV is the answer
    // MoveFileExW looks for to report ERROR_NOT_SAME_DEVICE. The value is kept in err because
    // closing the descriptor may change errno.
    int err = statted ? EXDEV : errno;
    in.reset();
    errno = err;
    return false;
  }
  // Without replace, O_EXCL makes an existing target fail with EEXIST and stay untouched.
  FileDescriptor out(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), st.st_mode & 07777));
  if (!out) {
    int err = errno;
    in.reset();
    errno = err;
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // A write may take only part of the block: if 40000 of 65536 bytes go through, the next pass
    // sends the other 25536. A write of 0 bytes counts as failure, which also keeps the loop from
    // spinning.
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
    if (!ok) break;
  }
  // The mode given to open is cut by the umask (0664 becomes 0644 under 022), so it is set again
  // here. The optional fsync comes last, to cover both the data and the mode.
  if (ok) ok = ::fchmod(out.get(), st.st_mode & 07777) == 0 && (!writeThrough || ::fsync(out.get()) == 0);
  int err = errno;
  // The close stands before && so that it runs after a failure too. Its result counts because some
  // file systems report a failed write only then.
  ok = (out.close() == 0) && ok;
  in.reset();
  // A partial copy is removed, and errno is put back after the unlink because the caller reads it.
  if (!ok) {
    ::unlink(to.c_str());
    errno = err;
  }
  return ok;
}

// rename(2) that never replaces; falls back to link+unlink (files) where the file system
// lacks RENAME_NOREPLACE.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Other errors, such as EEXIST and EXDEV, go to the caller as they are; only these two can mean
  // that the flag is not supported.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    // link fails with EEXIST when the target name is taken, which gives the no-replace rule
    // without the flag.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    return ::unlink(from.c_str());
  }
  // Folders cannot be hard-linked, so the target is looked up before a plain rename, which could
  // replace an empty folder.
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

// Accepts "C:", "C:\" and "C:/"; "C:\a" has four characters and is refused.
bool isDriveRootForm(std::wstring_view path) {
  return path.size() >= 2 && path.size() <= 3 && path[1] == L':' && (path.size() == 2 || path[2] == L'\\' ||
                                                                     path[2] == L'/');
}

// The rules of find-file's entries, so a path and its listing entry agree.
DWORD attributesOf(const std::string& path, const struct statx& sx, bool askedAsDriveRoot) {
  bool reparseFolder = false;
  // A symbolic link has its own type under S_IFMT, so it does not enter this branch even when it
  // points to a folder.
  if ((sx.stx_mode & S_IFMT) == S_IFDIR && !askedAsDriveRoot && path != "/") {
    const dev_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    reparseFolder = isMountPoint(sx, AT_FDCWD, path.c_str()) || currentDriveRoots().isDriveRoot(device, sx.stx_ino);
  }
  // Takes the last name and ignores trailing slashes: for "/srv/.cfg/" end is 8 and slash is 4,
  // which gives ".cfg". With no slash, npos + 1 wraps to 0 and the whole text is taken; "/" gives
  // an empty name.
  std::string::size_type end = path.find_last_not_of('/');
  std::string::size_type slash = end == std::string::npos ? std::string::npos : path.rfind('/', end);
  std::string name = end == std::string::npos ? "" : path.substr(slash + 1, end - slash);
  return itemAttributes(sx, name.c_str(), reparseFolder);
}

// statx need not fill basic fields that were not asked for, so code that reads another one from sx
// must add its bit to this mask.
bool statNoFollow(const std::string& path, struct statx& sx) {
  return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_INO, &sx) == 0;
}

DWORD existingPathForm(LPCWSTR path, LPWSTR buffer, DWORD size) {
  std::string host;
  if (!hostPathOf(path, host)) return 0;
  struct stat st;
  // lstat lets a link whose target is missing count as an existing item.
  if (::lstat(host.c_str(), &st) != 0) {
    setLastErrorForPath(errno, host);
    return 0;
  }
  return copyToWideBuffer(path, buffer, size);
}

}  // namespace

BOOL DeleteFileW(LPCWSTR fileName) {
  std::string path;
  if (!hostPathOf(fileName, path)) return FALSE;
  struct stat st;
  // Because links are not followed, a link to a folder passes this test and the link itself is
  // deleted. If lstat fails, the unlink below fails in turn and supplies the error.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) return failForPath(path);
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR existingName, LPCWSTR newName, DWORD flags) {
  std::string from, to;
  if (!hostPathOf(existingName, from) || !hostPathOf(newName, to)) return FALSE;
  bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  int result = replace ? ::rename(from.c_str(), to.c_str()) : renameNoReplace(from, to);
  if (result == 0) return TRUE;
  if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
    // The original is unlinked only after the copy has been written and closed without error.
    if (copyFile(from, to, replace, (flags & MOVEFILE_WRITE_THROUGH) != 0) && ::unlink(from.c_str()) == 0) {
      return TRUE;
    }
    if (errno == EXDEV) {  // a folder cannot be copied across
      SetLastError(ERROR_NOT_SAME_DEVICE);
      return FALSE;
    }
  }
  // rename gives ENOENT for a missing source and for a missing target folder alike. If the source
  // can be reached, the error is judged against the target path instead.
  if (errno == ENOENT && ::access(from.c_str(), F_OK) == 0) return failForPath(to);
  return failForPath(from);
}

BOOL CreateDirectoryW(LPCWSTR pathName, SECURITY_ATTRIBUTES* attributes) {
  std::string path;
  if (!hostPathOf(pathName, path)) return FALSE;
  if (::mkdir(path.c_str(), 0777) != 0) {
    // The new folder's own absence is the normal case, so ENOENT from mkdir points to the path
    // leading to it.
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    return failForPath(path);
  }
  // The mode is set after creation because mkdir's own mode argument is cut by the umask.
  if (attributes && attributes->hostMode != noHostMode) {
    mode_t mode = static_cast<mode_t>(attributes->hostMode & 07777);
    // Shifting the read bits by two puts them on the execute bits: 0640 gives 0110, so the folder
    // gets 0750.
    mode |= (mode & 0444) >> 2;  // searchable wherever readable
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) ::fchmod(fd.get(), mode);
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  std::string path;
  if (!hostPathOf(pathName, path)) return FALSE;
  if (::rmdir(path.c_str()) == 0) return TRUE;
  // ENOTDIR can mean that the last name is a file or that a name before it is. In the second case
  // lstat fails too, which tells them apart.
  if (errno == ENOTDIR) {
    struct stat st;
    bool leafIsFile = ::lstat(path.c_str(), &st) == 0;
    SetLastError(leafIsFile ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // POSIX allows either code for a folder that is not empty; one is chosen so that both give the
  // same last error.
  if (errno == EEXIST) errno = ENOTEMPTY;
  return failForPath(path);
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  std::string path;
  if (!hostPathOf(fileName, path)) return INVALID_FILE_ATTRIBUTES;
  struct statx sx;
  if (!statNoFollow(path, sx)) {
    setLastErrorForPath(errno, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributesOf(path, sx, isDriveRootForm(fileName));
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  std::string path;
  if (!hostPathOf(fileName, path)) return FALSE;
  struct statx sx;
  if (!statNoFollow(path, sx)) return failForPath(path);
  constexpr DWORD ignored = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_DIRECTORY |
                            FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SPARSE_FILE |
                            FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_VIRTUAL;
  // Passing true skips the mount lookup; it could only affect REPARSE_POINT, which is ignored
  // below.
  DWORD current = attributesOf(path, sx, true);
  // XOR leaves the bits that differ. HIDDEN (0x2) asked for a file that has only ARCHIVE (0x20)
  // gives 0x22; masking the ignored 0x20 leaves 0x2, so the call is refused.
  if (((attributes ^ current) & ~(ignored | FILE_ATTRIBUTE_READONLY)) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  mode_t mode = sx.stx_mode & 07777;
  // Only the owner's bit moves: 0664 becomes 0464 for READONLY, and 0444 becomes 0644 without it.
  mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
  if (wanted != mode && ::fchmodat(AT_FDCWD, path.c_str(), wanted, 0) != 0) return failForPath(path);
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char target[4096];
  // readlink adds no terminator, so the text is taken by its returned length.
  ssize_t n = ::readlink("/proc/self/exe", target, sizeof target - 1);
  if (n < 0) {
    setLastErrorFromErrno(errno);
    return 0;
  }
  std::wstring path = toWindowsPath(std::string_view(target, static_cast<std::size_t>(n)));
  if (size == 0 || fileName == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // size counts the terminator: a path of 10 characters needs 11. With size 10, 9 characters and
  // the terminator are stored and 10 is returned.
  if (path.size() >= size) {
    path.copy(fileName, size - 1);
    fileName[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  path.copy(fileName, path.size());
  fileName[path.size()] = L'\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size) {
  return existingPathForm(shortPath, longPath, size);
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size) {
  return existingPathForm(longPath, shortPath, size);
}
