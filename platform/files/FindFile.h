#pragma once
// Find-file: folder listings over getdents64 with statx per entry (relative to the folder's
// descriptor, links never followed), one WIN32_FIND_DATAW per entry.
//
// Each entry gets: DIRECTORY; HIDDEN for a name with a leading "."; READONLY when the owner
// cannot write; REPARSE_POINT for symbolic links (never followed, so never DIRECTORY), for
// mount points and for folders that are another drive's root; ARCHIVE for
// regular files; SYSTEM for FIFOs, sockets and devices; never TEMPORARY. Times as FILETIME
// (creation = birth time where the file system keeps one, else the modification time);
// sizes of regular files only. "." and ".." are listed except in a drive's root.
// Names are mapped with the reversible name mapping (Names.h).
#include <memory>

#include "platform/base/Handles.h"
#include "platform/base/Types.h"
#include "platform/files/FindData.h"

enum FINDEX_INFO_LEVELS { FindExInfoStandard = 0, FindExInfoBasic = 1, FindExInfoMaxInfoLevel = 2 };
enum FINDEX_SEARCH_OPS {
  FindExSearchNameMatch = 0,
  FindExSearchLimitToDirectories = 1,
  FindExSearchLimitToDevices = 2,
  FindExSearchMaxSearchOp = 3
};

constexpr DWORD FIND_FIRST_EX_CASE_SENSITIVE = 0x1;
constexpr DWORD FIND_FIRST_EX_LARGE_FETCH = 0x2;
constexpr DWORD FIND_FIRST_EX_ON_DISK_ENTRIES_ONLY = 0x4;
// Only for FindFirstFileInFolderW: "." and ".." are left out (a scan has no use for them).
constexpr DWORD FIND_IN_FOLDER_NO_DOT_ENTRIES = 0x10000;
// Only for FindFirstFileInFolderW: the listing reads through the descriptor but leaves it
// open; the caller closes it after the listing.
constexpr DWORD FIND_IN_FOLDER_KEEP_DESCRIPTOR = 0x20000;

constexpr DWORD IO_REPARSE_TAG_MOUNT_POINT = 0xA0000003u;
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000Cu;

// fileName is a folder and a pattern ("C:\data\*.*"); the pattern is matched
// case-insensitively unless FIND_FIRST_EX_CASE_SENSITIVE is passed. findData receives the
// first match. A folder in drive form is opened from the drive's root without following
// links or crossing mounts (DriveFolder.h): such a folder is missing. Both information levels are the same here (there are no short names).
// FindExSearchLimitToDirectories lists only folders and links. Fails with INVALID_HANDLE_VALUE
// and the last error: ERROR_PATH_NOT_FOUND (missing folder), ERROR_DIRECTORY (not a folder),
// ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND (no entry matches), ERROR_INVALID_PARAMETER.
HANDLE FindFirstFileExW(LPCWSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData,
                        FINDEX_SEARCH_OPS searchOp, LPVOID searchFilter, DWORD additionalFlags);
HANDLE FindFirstFileW(LPCWSTR fileName, WIN32_FIND_DATAW* findData);

// Lists the folder open at folderFd (O_RDONLY | O_DIRECTORY) as FindFirstFileExW lists a
// folder it opened, matching pattern ("*.*", "*.txt"); no path is involved, so there is no
// length limit. additionalFlags as FindFirstFileExW's, FIND_IN_FOLDER_NO_DOT_ENTRIES and
// FIND_IN_FOLDER_KEEP_DESCRIPTOR. Without the latter the listing owns the descriptor from
// here on and closes it, also when this fails (the errors are those of FindFirstFileExW
// after the folder was opened).
HANDLE FindFirstFileInFolderW(int folderFd, LPCWSTR pattern, WIN32_FIND_DATAW* findData, FINDEX_SEARCH_OPS searchOp,
                              DWORD additionalFlags);

// The next match into findData; FALSE with ERROR_NO_MORE_FILES at the end of the listing.
BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData);

// A find handle's listing looked up once for many reads, where FindNextFileW looks the handle
// up at every call. Keeps the listing (its descriptor and buffer) until it is reset or gone.
class FindListing {
 public:
  FindListing() = default;
  // The listing of a live find handle; empty, with ERROR_INVALID_HANDLE, for any other.
  explicit FindListing(HANDLE findFile);
  // As FindNextFileW on the handle: FALSE with ERROR_INVALID_HANDLE when empty or once the
  // handle is closed.
  BOOL next(WIN32_FIND_DATAW* findData);
  void reset() { search_.reset(); }

 private:
  std::shared_ptr<KernelObject> search_;
};

// Closes a find handle (CloseHandle does the same); FALSE with ERROR_INVALID_HANDLE for any
// other handle.
BOOL FindClose(HANDLE findFile);
