#pragma once
// Change notifications on a folder (optionally its whole subtree) over inotify, through the
// subtree watcher that directory-change reading shares (SubtreeWatcher.h). The handle is
// signalled when a change of the filtered kinds happened since it was opened or last re-armed;
// WaitForSingleObject waits for that.
#include "platform/base/Types.h"

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x00000001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x00000002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x00000004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x00000008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x00000010;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x00000020;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x00000040;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x00000100;

// Starts watching a folder; with watchSubtree every folder below it too (folders created later
// included; links are not followed, and other file systems, mount points and other drives' roots
// are not entered). A folder that
// cannot be watched (the system's watch limit) signals the handle, so its changes are not missed. FALSE-like
// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND / ERROR_FILE_NOT_FOUND / ERROR_DIRECTORY for a
// folder that cannot be watched, ERROR_INVALID_PARAMETER for an empty filter.
HANDLE FindFirstChangeNotificationW(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter);
// Re-arms a signalled notification: the next wait waits for a change after the last one seen.
// Changes that happened since the wait that saw the signal signal it again at once.
BOOL FindNextChangeNotification(HANDLE changeHandle);
BOOL FindCloseChangeNotification(HANDLE changeHandle);
