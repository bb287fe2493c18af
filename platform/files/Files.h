#pragma once
// Files and folders: open, read, write, size, position, flush, delete, move, folders,
// attributes, the program's own path and the long and short forms of paths. Paths are in
// Windows form (Paths.h). Failures return the documented failure value with the last error set.
#include "platform/base/Types.h"
#include "platform/files/FindData.h"
#include "platform/files/Security.h"

using HMODULE = void*;
struct OVERLAPPED;

// Access rights.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;
constexpr DWORD FILE_READ_DATA = 0x0001u;
constexpr DWORD FILE_LIST_DIRECTORY = 0x0001u;
constexpr DWORD FILE_WRITE_DATA = 0x0002u;
constexpr DWORD FILE_APPEND_DATA = 0x0004u;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080u;
// Share modes: accepted, not enforced (the host has no mandatory sharing locks).
constexpr DWORD FILE_SHARE_READ = 0x1u;
constexpr DWORD FILE_SHARE_WRITE = 0x2u;
constexpr DWORD FILE_SHARE_DELETE = 0x4u;
// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
// Flags beside the attributes.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000u;
// Positions and moves.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1u;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2u;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8u;

// Opens or creates a file. A folder opens only with FILE_FLAG_BACKUP_SEMANTICS (else
// ERROR_ACCESS_DENIED), with FILE_FLAG_OVERLAPPED too for ReadDirectoryChangesW
// (DirectoryChanges.h); files are not opened for overlapped use (ERROR_NOT_SUPPORTED, the file
// untouched). CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS; CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with ERROR_ALREADY_EXISTS as the
// last error, else 0. A file this call creates gets the security attributes' hostMode when set,
// and loses its write bits with FILE_ATTRIBUTE_READONLY. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* attributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Reads up to toRead bytes (fewer only at the end of the file; 0 read at the end is success).
// Overlapped reads are not offered (ERROR_NOT_SUPPORTED).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped);
// Writes all bytes or fails (written holds what got through).
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped);

// The size's low part (high part in *high when given). On success the last error is 0, so a
// low part of INVALID_FILE_SIZE is told from a failure by the last error.
DWORD GetFileSize(HANDLE file, DWORD* high);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);
// Makes the current position the end of the file.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);

// Deletes a file (a folder: ERROR_ACCESS_DENIED).
BOOL DeleteFileW(LPCWSTR fileName);
// Renames without replacing unless MOVEFILE_REPLACE_EXISTING (an existing target:
// ERROR_ALREADY_EXISTS). Across file systems: ERROR_NOT_SAME_DEVICE, unless
// MOVEFILE_COPY_ALLOWED and the item is a file, which is then copied and the original deleted.
BOOL MoveFileExW(LPCWSTR existingName, LPCWSTR newName, DWORD flags);
// Creates one folder (its parent must exist: else ERROR_PATH_NOT_FOUND).
BOOL CreateDirectoryW(LPCWSTR pathName, SECURITY_ATTRIBUTES* attributes);
// Removes an empty folder (ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file).
BOOL RemoveDirectoryW(LPCWSTR pathName);

// The attributes find-file gives the item (links not followed): DIRECTORY; REPARSE_POINT for a
// link (never also DIRECTORY) and for a mount point or another drive's root, unless asked in
// drive-root form ("C:\"); ARCHIVE for a file, SYSTEM for a FIFO, socket or device; HIDDEN for
// a leading "."; READONLY when the owner cannot write. INVALID_FILE_ATTRIBUTES on failure.
DWORD GetFileAttributesW(LPCWSTR fileName);
// READONLY clears or sets the owner's write bit. NORMAL, ARCHIVE, TEMPORARY,
// NOT_CONTENT_INDEXED, DIRECTORY and REPARSE_POINT are accepted and ignored, and so are the
// bits Windows itself cannot set with this call (SPARSE_FILE, COMPRESSED, ENCRYPTED, VIRTUAL);
// any other bit must match what the item has (ERROR_NOT_SUPPORTED otherwise).
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes);

// The running program's path in Windows form (module must be null). Truncates to the buffer,
// returning its size with ERROR_INSUFFICIENT_BUFFER; else the length without the terminator.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// There are no short names: both answer the path itself when the item exists. Returns the
// length copied, or the size needed (with the terminator) when the buffer is too small, or 0
// with the last error set when the item does not exist.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size);
DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size);
