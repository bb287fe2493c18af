/*
 * Carries out delete, recycle and move requests one source at a time, stopping at the first error
 * or refused question. The double-zero source list is split into paths, and each path goes through
 * openSource, which leaves a ShellItem holding the parent folder's descriptor and the item's name.
 * Removal and renaming then act on that descriptor and name rather than resolving the path again,
 * while recycling also passes the host path. Questions go through one process-wide hook guarded by
 * a mutex; the trash code asks through it too.
 */
#include "platform/shell/ShellFileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/files/DriveFolder.h"
#include "platform/files/TreeRemoval.h"
#include "platform/shell/ShellItem.h"
#include "platform/shell/Trash.h"

namespace {

std::mutex hookMutex;
ShellConfirmHook& confirmHook() {
  static ShellConfirmHook hook;
  return hook;
}

std::vector<std::wstring> pathList(LPCWSTR list) {
  std::vector<std::wstring> paths;
  if (list == nullptr) return paths;
  // Each step skips a path and its zero: in "C:\a", zero, "C:\b", zero, zero, the first path has 4
  // characters, so p moves on by 5 to the second, and the empty string after that ends the loop. A
  // list without the second zero would be read past its end.
  for (const wchar_t* p = list; *p != 0; p += paths.back().size() + 1) paths.emplace_back(p);
  return paths;
}

// The last element of a path, for the questions.
std::wstring displayName(const std::wstring& path) {
  std::wstring trimmed = path;
  while (!trimmed.empty() && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
  const size_t separator = trimmed.find_last_of(L"\\/");
  return separator == std::wstring::npos ? trimmed : trimmed.substr(separator + 1);
}

// Opens the source and checks it exists and holds no other volume's folder.
DWORD openSource(const std::wstring& path, ShellItem& item, bool& isFolder) {
  const DWORD opened = item.open(path);
  if (opened != ERROR_SUCCESS) return opened;
  struct stat st;
  // The item is looked at without following a link, so a link counts as a file here, even one to a
  // folder.
  if (::fstatat(item.parentFd(), item.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : win32ErrorFromErrno(errno);
  isFolder = S_ISDIR(st.st_mode);
  return checkTreeOnOneVolume(item.parentFd(), item.name(), currentDriveRoots());
}

// A No is not an error: it sets aborted and returns ERROR_SUCCESS, so the caller must look at
// both. The item is checked before the question, so nobody is asked about a source that is missing
// or refused.
DWORD deleteOne(const std::wstring& path, FILEOP_FLAGS flags, BOOL& aborted) {
  ShellItem item;
  bool isFolder = false;
  const DWORD checked = openSource(path, item, isFolder);
  if (checked != ERROR_SUCCESS) return checked;
  const bool recycle = (flags & FOF_ALLOWUNDO) != 0;
  if (!(flags & FOF_NOCONFIRMATION)) {
    const std::wstring name = displayName(path);
    const std::wstring text = recycle ? L"Are you sure you want to move \"" + name + L"\" to the Recycle Bin?"
                                      : L"Are you sure you want to permanently delete \"" + name + L"\"?";
    if (!askShellConfirmation(text, isFolder ? L"Delete Folder" : L"Delete File", !recycle)) {
      aborted = TRUE;
      return ERROR_SUCCESS;
    }
  }
  if (recycle) return trashItem(item.parentFd(), item.name(), item.hostPath());
  return removeTreeAt(item.parentFd(), item.name(), currentDriveRoots());
}

DWORD moveError(int err) {
  switch (err) {
    case EEXIST:
    case ENOTEMPTY:
      return ERROR_ALREADY_EXISTS;
    default:
      return win32ErrorFromErrno(err);
  }
}

DWORD moveOne(const std::wstring& path, LPCWSTR destination) {
  ShellItem item;
  bool isFolder = false;
  const DWORD checked = openSource(path, item, isFolder);
  if (checked != ERROR_SUCCESS) return checked;
  const std::wstring given = destination != nullptr ? destination : L"";
  if (!isAbsoluteShellPath(given)) return ERROR_ACCESS_DENIED;
  const std::wstring target = shellDrivePath(given);
  if (target.empty()) return ERROR_PATH_NOT_FOUND;
  DWORD error = ERROR_SUCCESS;
  const FileDescriptor targetFd(openDriveFolder(target, error));
  if (!targetFd) return error;
  // The kernel checks for a taken name and renames in one step, so an item created there in the
  // meantime is not replaced.
  const int moved = ::renameat2(item.parentFd(), item.name(), targetFd.get(), item.name(), RENAME_NOREPLACE);
  const int err = errno;
  return moved == 0 ? ERROR_SUCCESS : moveError(err);
}

}  // namespace

void setShellConfirmHook(ShellConfirmHook hook) {
  std::lock_guard<std::mutex> lock(hookMutex);
  confirmHook() = std::move(hook);
}

bool askShellConfirmation(const std::wstring& text, const std::wstring& caption, bool permanentDelete) {
  ShellConfirmHook hook;
  {
    std::lock_guard<std::mutex> lock(hookMutex);
    hook = confirmHook();
  }
  // Called after the lock is released, so a hook may wait long for its answer or install another
  // hook without blocking on the mutex.
  return hook && hook(text, caption, permanentDelete);
}

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
  if (operation == nullptr || (operation->wFunc != FO_DELETE && operation->wFunc != FO_MOVE))
    return static_cast<int>(ERROR_INVALID_PARAMETER);
  operation->fAnyOperationsAborted = FALSE;
  const std::vector<std::wstring> sources = pathList(operation->pFrom);
  if (sources.empty()) return static_cast<int>(ERROR_ACCESS_DENIED);
  for (const std::wstring& source : sources) {
    const DWORD result = operation->wFunc == FO_DELETE
                             ? deleteOne(source, operation->fFlags, operation->fAnyOperationsAborted)
                             : moveOne(source, operation->pTo);
    if (result != ERROR_SUCCESS) return static_cast<int>(result);
    if (operation->fAnyOperationsAborted) break;
  }
  return 0;
}
