#pragma once
// The thread's last error in Windows numbering, the translation from errno and the
// English message of each number.
#include <string>

#include "platform/base/Types.h"
#include "platform/base/WinError.h"

// The calling thread's last error (thread-local, 0 in a new thread).
DWORD GetLastError();
void SetLastError(DWORD code);

// Windows error number for an errno value. ENOENT gives ERROR_FILE_NOT_FOUND, or
// ERROR_PATH_NOT_FOUND when pathContext says a folder of the path is missing.
// EEXIST gives ERROR_ALREADY_EXISTS (file creation picks ERROR_FILE_EXISTS itself).
// 0 gives ERROR_SUCCESS; an errno without a Windows counterpart gives ERROR_GEN_FAILURE.
DWORD win32ErrorFromErrno(int err, bool pathContext = false);

// SetLastError(win32ErrorFromErrno(err, pathContext)).
void setLastErrorFromErrno(int err, bool pathContext = false);

// For a call on hostPath that failed with err: ENOENT becomes ERROR_PATH_NOT_FOUND when
// the path's parent folder does not exist, else ERROR_FILE_NOT_FOUND; other values as above.
void setLastErrorForPath(int err, const std::string& hostPath);

// True and the English message ("...\r\n") of a Windows error number; false when the
// number has no message (out is left empty, the last error becomes ERROR_MR_MID_NOT_FOUND).
bool win32ErrorMessage(DWORD code, std::string& out);
