#pragma once
// Opening folders of a mapped drive without leaving the drive: the one way scans, listings,
// deletions and moves reach a folder that a drive-form path ("C:\a\b") names.
//
// Contract of every opener here:
// - The path is resolved from the drive root's descriptor, one element after another, never
//   following a symbolic link and never crossing into another mount (a bind mount, a mounted
//   file system, a drive root mounted below another). Such an element counts as missing: the
//   folder is "gone" at that path (ERROR_PATH_NOT_FOUND), as find-file lists it as a reparse
//   point in its parent.
// - "." and ".." are resolved by name before opening, never above the drive's root.
// - There is no path length limit: openat2 (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS |
//   RESOLVE_NO_XDEV) is used where the kernel has it and the path fits its limit; otherwise
//   each element is opened with O_NOFOLLOW | O_DIRECTORY relative to the one before and
//   checked for a mount boundary.
// - Failures give Windows error numbers: ERROR_PATH_NOT_FOUND (missing, a link or a mount
//   point on the way, a drive that is not mapped or whose root cannot be found),
//   ERROR_DIRECTORY (an element is not a folder), ERROR_ACCESS_DENIED, ERROR_INVALID_NAME (a
//   name with no host form), or the translation of any other errno.
// - Descriptors returned are owned by the caller (close them) and carry O_CLOEXEC.
#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "platform/base/Types.h"

// True when the path is in drive form: a letter and ":" first, after an optional "\\?\" or
// "\\.\" prefix. Whether the drive is mapped is not checked.
bool isDriveFormPath(std::wstring_view path);

// Opens the folder a drive-form path names (O_RDONLY | O_DIRECTORY), the drive root itself
// for "C:\". -1 with `error` set when it cannot be opened (see above).
int openDriveFolder(std::wstring_view path, DWORD& error);

// Opens the folder at `relative` (host names separated by "/", no "." or ".."; empty for the
// folder itself) below the folder open at `folderFd` (which may be an O_PATH descriptor),
// O_RDONLY | O_DIRECTORY, under the same rules. -1 with `error` set.
int openFolderBeneath(int folderFd, std::string_view relative, DWORD& error);

// What makes a drive's root folder the one recorded when the drive was discovered.
struct DriveRootIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint32_t serial = 0;  // the volume serial, 0 when the file system has none
  bool known() const { return inode != 0; }
};

// The identity of a drive's root ("C:\") as it is now; false when the root cannot be opened
// for reading (the identity is left unchanged).
bool readDriveRootIdentity(std::wstring_view root, DriveRootIdentity& identity);

// Where a drive's root stands against the identity recorded for it.
enum class DriveRootState {
  same,       // the folder recorded (an unknown recorded identity: any readable root)
  madeAgain,  // another folder on the drive's own file system: deleted and made again
  missing,    // unreadable, or a folder on another file system (an unmounted volume's mount folder)
};

// The root is the same folder when it has the recorded inode and device, or the recorded
// inode and a volume serial (not 0) equal to the recorded one (a volume that came back under
// another device number). It is made again when it has another inode on the recorded device
// or under the recorded volume serial (not 0). `now` gets the root's identity as read (left
// unchanged when the root cannot be opened).
DriveRootState checkDriveRoot(std::wstring_view root, const DriveRootIdentity& recorded, DriveRootIdentity& now);

// True when the drive's root can be opened for reading and is the folder recorded
// (checkDriveRoot answers `same`).
bool driveRootUnchanged(std::wstring_view root, const DriveRootIdentity& recorded);

// Test seam: true makes every opener walk element by element instead of using openat2.
void setDriveFolderWalkOnlyForTests(bool walkOnly);
