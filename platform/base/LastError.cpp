/*
 * Keeps one error number per thread and turns errno values into Windows numbers. An errno value
 * passes through win32ErrorFromErrno, which settles the two meanings of ENOENT and leaves the rest
 * to the switch in fromErrno; the two errno setters then store the result in the thread's
 * variable. When the path is known, the file system is asked about the parent folder, so the
 * answer reflects the moment of that question, not of the failed call. win32ErrorMessage goes from
 * number to text by binary search in a constant table and writes the thread's variable only when
 * it finds nothing.
 */
#include "platform/base/LastError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// Each thread has its own copy, so no lock is needed and a failure in one thread cannot overwrite
// the number another is about to read.
thread_local DWORD lastError = ERROR_SUCCESS;

// The code is the search key of win32ErrorMessage, so it must be unique and ascending through the
// table. The text is a string literal and lives as long as the program.
struct MessageEntry {
  DWORD code;
  const char* text;
};

// Sorted by number; each text as the system's message table gives it, CR LF appended on lookup.
constexpr MessageEntry messages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {12, "The access code is invalid."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {16, "The directory cannot be removed."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {24, "The program issued a command but the command length is incorrect."},
    {25, "The drive cannot locate a specific area or track on the disk."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {55, "The specified network resource or device is no longer available."},
    {59, "An unexpected network error occurred."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {110, "The system cannot open the device or file specified."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {121, "The semaphore timeout period has expired."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {160, "One or more arguments are not correct."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {231, "All pipe instances are busy."},
    {232, "The pipe is being closed."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {487, "Attempt to access invalid address."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {996, "Overlapped I/O event is not in a signaled state."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1022, "A notify change request is being completed and the information is not being returned in the "
           "caller's buffer. The caller now needs to enumerate the files to find the changes."},
    {1051, "A stop control has been sent to a service that other running services are dependent on."},
    {1052, "The requested control is not valid for this service."},
    {1053, "The service did not respond to the start or control request in a timely fashion."},
    {1054, "A thread could not be created for the service."},
    {1055, "The service database is locked."},
    {1056, "An instance of the service is already running."},
    {1057, "The account name is invalid or does not exist, or the password is invalid for the account name "
           "specified."},
    {1058, "The service cannot be started, either because it is disabled or because it has no enabled devices "
           "associated with it."},
    {1059, "Circular service dependency was specified."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1063, "The service process could not connect to the service controller."},
    {1064, "An exception occurred in the service when handling the control request."},
    {1065, "The database specified does not exist."},
    {1066, "The service has returned a service-specific error code."},
    {1067, "The process terminated unexpectedly."},
    {1068, "The dependency service or group failed to start."},
    {1069, "The service did not start due to a logon failure."},
    {1070, "After starting, the service hung in a start-pending state."},
    {1071, "The specified service database lock is invalid."},
    {1072, "The specified service has been marked for deletion."},
    {1073, "The specified service already exists."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1142, "An attempt was made to create more links on a file than the file system supports."},
    {1168, "Element not found."},
    {1223, "The operation was canceled by the user."},
    {1314, "A required privilege is not held by the client."},
    {1400, "Invalid window handle."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1460, "This operation returned because the timeout period expired."},
    {1602, "User cancelled installation."},
    {1921, "The name of the file cannot be resolved by the system."},
    {4390, "The file or directory is not a reparse point."},
};

// Several errno values share one result, so the mapping cannot be reversed. The switch sees only
// the number: a caller that knows a folder is missing has to deal with ENOENT before coming here,
// as win32ErrorFromErrno does.
DWORD fromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Opening a folder for writing gives EISDIR; Windows answers an attempt to open a folder as a
    // file with access denied, so it joins the permission errors.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so it lands here too, and a second label
    // for it would not compile.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EIO: return ERROR_IO_DEVICE;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return ERROR_NOT_READY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    // ENOTSUP has this same value on Linux and is covered by this label.
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ESPIPE: return ERROR_SEEK;
    case EINTR: return ERROR_OPERATION_ABORTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EMLINK: return ERROR_TOO_MANY_LINKS;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ESTALE:
    case ENOTCONN:
    case ECONNRESET:
    case EHOSTDOWN:
    case EHOSTUNREACH: return ERROR_UNEXP_NET_ERR;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    case EFAULT: return ERROR_NOACCESS;
    case ERANGE: return ERROR_INSUFFICIENT_BUFFER;
    case ESRCH: return ERROR_INVALID_PARAMETER;
    case ECANCELED: return ERROR_OPERATION_ABORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// Cuts the last name off the path and asks stat about what remains. True also covers paths with no
// separate parent to check, so that ENOENT on them stays a missing file.
bool parentFolderExists(const std::string& hostPath) {
  // Trailing slashes do not count as a separator: for "/a/b//" end is 3, the slash found before it
  // is at 2, and the folder checked is "/a".
  std::string::size_type end = hostPath.find_last_not_of('/');
  // The path is empty or made of slashes alone, so there is no name to cut off.
  if (end == std::string::npos) return true;
  std::string::size_type slash = hostPath.rfind('/', end);
  if (slash == std::string::npos) return true;  // relative name in the current folder
  // Without this case substr(0, 0) would hand stat an empty path, which fails, and "/name" would
  // be reported as having no parent.
  if (slash == 0) return true;                  // the root always exists
  // stat overwrites errno when it fails, so the caller's value is put back before returning.
  int saved = errno;
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder. A plain file in that place does
  // not, and neither does a path on which stat fails for whatever reason.
  bool exists = ::stat(hostPath.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  errno = saved;
  return exists;
}

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

DWORD win32ErrorFromErrno(int err, bool pathContext) {
  // Only ENOENT depends on the context; with another errno value pathContext has no effect.
  if (err == ENOENT && pathContext) return ERROR_PATH_NOT_FOUND;
  return fromErrno(err);
}

// Passing 0 stores ERROR_SUCCESS, so this also clears an earlier error.
void setLastErrorFromErrno(int err, bool pathContext) { lastError = win32ErrorFromErrno(err, pathContext); }

void setLastErrorForPath(int err, const std::string& hostPath) {
  // The order of the test keeps the extra stat call to the ENOENT case; other failures cost no
  // file system access.
  lastError = win32ErrorFromErrno(err, err == ENOENT && !parentFolderExists(hostPath));
}

// A lower-bound search: it finds the first entry whose code is not below the wanted one, then
// checks whether that entry matches. On success the last error stays as it was; on failure it is
// replaced, so a caller still needing the old number must read it first.
bool win32ErrorMessage(DWORD code, std::string& out) {
  out.clear();
  // The candidates are the half-open range from lo up to but not including hi, so hi may equal the
  // table's size.
  std::size_t lo = 0, hi = sizeof(messages) / sizeof(messages[0]);
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    // Entries before lo are below the code and entries from hi on are not. Code 7 is absent: the
    // search ends with lo at index 7, whose entry is 8, and the comparison after the loop rejects
    // it.
    if (messages[mid].code < code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The bound is tested first because a code above the last entry, such as 5000, leaves lo one
  // past the end, where reading an entry would be out of range.
  if (lo == sizeof(messages) / sizeof(messages[0]) || messages[lo].code != code) {
    lastError = ERROR_MR_MID_NOT_FOUND;  // as the system's message lookup reports a missing text
    return false;
  }
  // The text is copied unchanged, so inserts such as the %1 in message 193 stay in it for the
  // caller to fill.
  out.assign(messages[lo].text);
  out.append("\r\n");
  return true;
}
