// Open files: creation, reading, writing, size, position and flushing.
#include "platform/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/FileDescriptor.h"
#include "platform/base/FileObject.h"
#include "platform/base/LastError.h"
#include "platform/changes/DirectoryHandle.h"
#include "platform/drives/Paths.h"

namespace {

int openFlags(DWORD access, DWORD flags) {
  bool read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
  bool write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
  int result = O_CLOEXEC;
  if (write) {
    result |= read ? O_RDWR : O_WRONLY;
  } else if (read) {
    result |= O_RDONLY;
  } else {
    // An O_PATH descriptor needs no read permission on the file and still serves fstat, but read
    // and write on it fail with EBADF.
    result |= O_PATH;  // attributes only
  }
  if (flags & FILE_FLAG_WRITE_THROUGH) result |= O_DSYNC;
  return result;
}

// O_RDONLY is 0 on Linux and cannot be tested as a bit, so the whole access field is compared.
bool wantsWrite(int flags) { return (flags & O_ACCMODE) != O_RDONLY && !(flags & O_PATH); }

// Applies the creator's mode to a file this call created.
void applyCreationMode(int fd, SECURITY_ATTRIBUTES* attributes, DWORD flags) {
  mode_t mode = 0;
  // An explicit hostMode comes first; without one, only READONLY alters the mode that open and the
  // umask gave.
  bool explicitMode = attributes && attributes->hostMode != noHostMode;
  if (explicitMode) {
    mode = static_cast<mode_t>(attributes->hostMode & 07777);
  } else if (flags & FILE_ATTRIBUTE_READONLY) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    mode = st.st_mode & 07777;
  } else {
    return;
  }
  // 0644 becomes 0444. The descriptor already open keeps its write access, because permissions are
  // checked at open.
  if (flags & FILE_ATTRIBUTE_READONLY) mode &= ~0222;
  ::fchmod(fd, mode);
}

// Opens with the disposition's rules; sets existed when the file was there before.
int openWithDisposition(const std::string& path, int flags, DWORD disposition, bool& created, bool& existed) {
  created = existed = false;
  switch (disposition) {
    case CREATE_NEW: {
      // With O_EXCL, success proves that this call made the file, which is what created has to
      // mean.
      int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
      created = fd >= 0;
      return fd;
    }
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // Creating exclusively first and opening second shows which of the two happened; a single
      // open with O_CREAT would not tell. The bound matters for a link whose target is missing: it
      // gives EEXIST and then ENOENT on each round.
      for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) {
          created = fd >= 0;
          return fd;
        }
        // CREATE_ALWAYS empties the existing file in place, so its mode and hard links stay.
        fd = ::open(path.c_str(), flags | (disposition == CREATE_ALWAYS ? O_TRUNC : 0));
        if (fd >= 0 || errno != ENOENT) {  // ENOENT: deleted meanwhile, try creating again
          existed = fd >= 0;
          return fd;
        }
      }
      return -1;
    // Both flags stay false here and for TRUNCATE_EXISTING, so CreateFileW ends with last error 0
    // and leaves the mode alone.
    case OPEN_EXISTING: return ::open(path.c_str(), flags);
    case TRUNCATE_EXISTING: return ::open(path.c_str(), flags | O_TRUNC);
    default: errno = EINVAL; return -1;
  }
}

// The descriptor is only borrowed from the file object, so callers must not close it. On -1 they
// return without setting an error, so the lookup has to have set one.
int fileDescriptor(HANDLE file) {
  FileObject* object = handleObjectAs<FileObject>(file);
  return object ? object->fd() : -1;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, SECURITY_ATTRIBUTES* attributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  std::string path;
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!toHostPath(fileName, path)) return INVALID_HANDLE_VALUE;
  int flags = openFlags(desiredAccess, flagsAndAttributes);
  // Refused before the open, because the effect of O_TRUNC without write access is unspecified.
  if (creationDisposition == TRUNCATE_EXISTING && !wantsWrite(flags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Linux ignores O_CREAT and O_TRUNC beside O_PATH, so a disposition that may create a file needs
  // a real open.
  if ((flags & O_PATH) && creationDisposition != OPEN_EXISTING) flags = (flags & ~O_PATH) | O_RDONLY;
  const bool overlapped = (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
  struct stat st;
  // Overlapped use needs an existing folder, so a missing path fails here whatever the
  // disposition. stat follows links, so a link to a folder is accepted.
  if (overlapped && ::stat(path.c_str(), &st) != 0) {
    setLastErrorForPath(errno, path);
    return INVALID_HANDLE_VALUE;
  }
  if (overlapped && !S_ISDIR(st.st_mode)) {  // refused before anything is created or truncated
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  bool backup = (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;
  bool created = false;
  bool existed = false;
  FileDescriptor fd(openWithDisposition(path, flags, creationDisposition, created, existed));
  // Opening a folder for writing or with O_CREAT gives EISDIR; with backup semantics it is opened
  // for reading instead.
  if (!fd && errno == EISDIR && backup) fd.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    // Of the dispositions only CREATE_NEW lets EEXIST through, as the loop for the other two goes
    // on to a plain open.
    if (errno == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
    } else {
      setLastErrorForPath(errno, path);
    }
    return INVALID_HANDLE_VALUE;
  }
  const bool folder = ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode);
  // Looks at what was really opened. A folder can be opened for reading or with O_PATH without
  // backup semantics, and the path may have changed since the stat above.
  if ((!backup && folder) || (overlapped && !folder)) {
    fd.reset();
    SetLastError(folder ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  if (created) applyCreationMode(fd.get(), attributes, flagsAndAttributes);
  const bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  // release hands the descriptor to the new object, so fd no longer closes it on return.
  HANDLE handle = makeHandle(overlapped ? new DirectoryHandle(fd.release(), path)
                                        : new FileObject(fd.release(), path, deleteOnClose));
  // Set last, so that no earlier step can overwrite the answer about an existing file.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped) {
  if (read) *read = 0;
  if (overlapped) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  int fd = fileDescriptor(file);
  if (fd < 0) return FALSE;
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  // One read may return less than asked, so it goes on until the count is reached or a read gives
  // 0 at the end of the file.
  while (done < toRead) {
    ssize_t n = ::read(fd, out + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // EBADF comes from a handle opened without read access and EISDIR from a folder; both are
      // reported as denied access.
      setLastErrorFromErrno(errno == EISDIR || errno == EBADF ? EACCES : errno);
      if (read) *read = done;
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped) {
  if (written) *written = 0;
  if (overlapped) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  int fd = fileDescriptor(file);
  if (fd < 0) return FALSE;
  const auto* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(fd, in + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing is reported as a full disk; going on could loop for ever. Bytes
    // already written stay and are counted in written.
    if (n <= 0) {
      setLastErrorFromErrno(n < 0 ? (errno == EBADF ? EACCES : errno) : ENOSPC);
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  int fd = fileDescriptor(file);
  if (fd < 0) return FALSE;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    setLastErrorFromErrno(errno);
    return FALSE;
  }
  // A folder's host size depends on the file system, so 0 is given instead.
  if (size) size->QuadPart = S_ISDIR(st.st_mode) ? 0 : static_cast<LONGLONG>(st.st_size);
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  // 5 GiB is 0x140000000: the high part is 1 and the low part 0x40000000.
  if (high) *high = static_cast<DWORD>(size.QuadPart >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
  int fd = fileDescriptor(file);
  if (fd < 0) return FALSE;
  int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  // The choice above turns an unknown method into SEEK_END, so this test must come before the
  // lseek.
  if (moveMethod > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t position = ::lseek(fd, static_cast<off_t>(distance.QuadPart), whence);
  if (position < 0) {
    // With a valid method, EINVAL means that the position would be negative. Moving past the end
    // is allowed and does not change the size.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : win32ErrorFromErrno(errno));
    return FALSE;
  }
  if (newPosition) newPosition->QuadPart = position;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  int fd = fileDescriptor(file);
  if (fd < 0) return FALSE;
  // Moving by 0 reads the position without changing it. ftruncate also extends: at position 4096,
  // a file of 1000 bytes gains 3096 zero bytes.
  off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(fd, position) != 0) {
    // ftruncate gives EBADF or EINVAL for a descriptor not open for writing, hence the denied
    // access.
    setLastErrorFromErrno(errno == EBADF || errno == EINVAL ? EACCES : errno);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  int fd = fileDescriptor(file);
  if (fd < 0) return FALSE;
  if (::fsync(fd) != 0) {
    // fsync gives EBADF on an O_PATH descriptor, that is, on a handle opened for attributes only.
    setLastErrorFromErrno(errno == EBADF ? EACCES : errno);
    return FALSE;
  }
  return TRUE;
}
