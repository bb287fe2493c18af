#pragma once
// Reading the changes below a folder: ReadDirectoryChangesW on a folder handle opened with
// FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED and bound to a completion port
// (CompletionPort.h). Changes are seen from the first read on, through fanotify on the folder's
// whole file system where the process may, else through inotify (one watch per folder). Nothing
// inside the system root, inside another drive's root, on another file system or behind a link
// is reported.
#include "platform/changes/ChangeNotification.h"
#include "platform/changes/CompletionPort.h"

constexpr DWORD FILE_ACTION_ADDED = 1;
constexpr DWORD FILE_ACTION_REMOVED = 2;
constexpr DWORD FILE_ACTION_MODIFIED = 3;
constexpr DWORD FILE_ACTION_RENAMED_OLD_NAME = 4;
constexpr DWORD FILE_ACTION_RENAMED_NEW_NAME = 5;

// One change; records follow each other in the read's buffer, each starting on a 4-byte boundary.
struct FILE_NOTIFY_INFORMATION {
  DWORD NextEntryOffset;  // bytes from this record to the next, 0 for the last
  DWORD Action;           // FILE_ACTION_*
  DWORD FileNameLength;   // in bytes, without a terminator
  WCHAR FileName[1];      // relative to the watched folder, "\" between names, not terminated
};

using LPOVERLAPPED_COMPLETION_ROUTINE = void (*)(DWORD errorCode, DWORD bytes, OVERLAPPED* overlapped);

// Issues one read of changes into buffer (DWORD aligned); it completes to the handle's port with
// the bytes of the records written, at once when changes are waiting. The first read fixes the
// subtree flag and the filter for the handle's life. A change of an item inside folder D also
// gives a FILE_ACTION_MODIFIED record for D (not for the watched folder itself). Changes that do
// not fit wait for the next read, in order. A completion of 0 bytes says changes were lost (a
// queue overflowed, a folder could not be watched, or a record was larger than the whole
// buffer): anything below the folder may have changed. Returns TRUE once the read is issued.
// FALSE with the last error: ERROR_NOT_SUPPORTED without an OVERLAPPED, with a completion
// routine, for a handle not opened for overlapped use, or while a read is pending;
// ERROR_INVALID_PARAMETER for a filter of 0 or a handle without a port; ERROR_NOACCESS for a
// buffer not DWORD aligned.
BOOL ReadDirectoryChangesW(HANDLE directory, LPVOID buffer, DWORD bufferLength, BOOL watchSubtree, DWORD notifyFilter,
                           DWORD* bytesReturned, OVERLAPPED* overlapped,
                           LPOVERLAPPED_COMPLETION_ROUTINE completionRoutine);

// The back end watching a folder handle ("fanotify" or "inotify"), or null before its first read.
const char* directoryChangesBackEnd(HANDLE directory);
