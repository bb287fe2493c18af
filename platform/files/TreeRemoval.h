#pragma once
// Walking and removing a folder tree by descriptors, never following a link and never entering
// a folder that belongs to another volume (a mount point or a mapped drive's root): the
// deletions of the shell operations and of emptying the trash.
#include <sys/stat.h>

#include "platform/base/Types.h"
#include "platform/drives/DriveRoots.h"

// True when the folder `name` in the open folder dirFd, whose statx record is sx, is one no
// walk enters: a mount point or a mapped drive's root (the test find-file makes).
bool isOtherVolumeFolder(const struct statx& sx, int dirFd, const char* name, const DriveRoots& roots);

// Checks the item `name` in dirFd and every folder below it before anything is changed:
// ERROR_SUCCESS when none of them is another volume's folder (a link or a file is fine),
// ERROR_ACCESS_DENIED when one is, else the error of the first folder that cannot be listed.
DWORD checkTreeOnOneVolume(int dirFd, const char* name, const DriveRoots& roots);

// Removes the item `name` in dirFd: a file, a link (never its target), a special file, or a
// folder with everything below it, depth first. A folder of another volume met on the way is
// not entered and stays (ERROR_ACCESS_DENIED). Items that fail stay, the rest are removed.
// ERROR_SUCCESS, or the Windows error of the first failure.
DWORD removeTreeAt(int dirFd, const char* name, const DriveRoots& roots);
