/*
 * Answers the common application-data folder as UTF-8 text and can create it first; the caller's
 * buffer is written last, so a failure leaves it untouched.
 */
#include "platform/shell/SpecialFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/base/WinError.h"
#include "platform/drives/Environment.h"
#include "platform/drives/Paths.h"

namespace {

// Creates the folder when missing; an existing item must be a folder, not a link to one.
bool ensureFolder(const std::wstring& folder) {
  std::string host;
  if (!toHostPath(folder, host)) return false;
  // Creating first and looking only after a failure leaves no gap between a check and the
  // creation. The error is kept in a variable because lstat can overwrite errno.
  if (::mkdir(host.c_str(), 0755) == 0) return true;
  const int error = errno;
  struct stat info {};
  if (error == EEXIST && ::lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  setLastErrorFromErrno(error == EEXIST ? ENOTDIR : error, true);
  return false;
}

}  // namespace

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
  if (path == nullptr || csidl != CSIDL_COMMON_APPDATA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::wstring folder = commonAppDataFolder();
  std::string text;
  // The closing zero needs a byte as well, so at most MAX_PATH - 1 bytes of text fit.
  if (!wideNameToHost(folder, text) || text.size() >= MAX_PATH) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (create && !ensureFolder(folder)) return FALSE;
  std::memcpy(path, text.c_str(), text.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
