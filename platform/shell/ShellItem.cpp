/*
 * Turns a caller's path into a parent folder descriptor plus a name, the form the shell operations
 * act on. A path is first checked to be absolute, then brought to drive form, translated to a host
 * path and split below the drive's root; openFolderBeneath then opens the parent. The descriptor,
 * name and host path belong together only after open returned ERROR_SUCCESS, since a failure can
 * leave some of them already changed.
 */
#include "platform/shell/ShellItem.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/LastError.h"
#include "platform/drives/Paths.h"
#include "platform/files/DriveFolder.h"

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring_view withoutLongPrefix(std::wstring_view path) {
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
      isSeparator(path[3]))
    path.remove_prefix(4);
  return path;
}

}  // namespace

bool isAbsoluteShellPath(std::wstring_view path) {
  path = withoutLongPrefix(path);
  if (isDriveFormPath(path)) return path.size() >= 3 && isSeparator(path[2]);
  return !path.empty() && isSeparator(path[0]);
}

std::wstring shellDrivePath(std::wstring_view path) {
  path = withoutLongPrefix(path);
  // Drive-form paths return here without a further check, so "C:name" passes too; open rules it
  // out beforehand with isAbsoluteShellPath.
  if (isDriveFormPath(path)) return std::wstring(path);
  if (path.empty() || !isSeparator(path[0])) return std::wstring();
  std::string host;
  if (!toHostPath(path, host)) return std::wstring();
  std::wstring windows = toWindowsPath(host);
  return isDriveFormPath(windows) ? windows : std::wstring();
}

DWORD ShellItem::open(std::wstring_view path) {
  if (!isAbsoluteShellPath(path)) return ERROR_ACCESS_DENIED;
  const std::wstring drivePath = shellDrivePath(path);
  if (drivePath.empty()) return ERROR_PATH_NOT_FOUND;
  const DriveMapEntry* drive = findDrive(drivePath[0]);
  if (drive == nullptr) return ERROR_PATH_NOT_FOUND;
  if (!toHostPath(drivePath, hostPath_)) return GetLastError();
  const std::string& root = drive->hostRoot;
  // The translation is the root followed by the names: what follows the root is relative.
  std::string relative = hostPath_.substr(root == "/" ? 0 : root.size());
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  if (relative.empty()) return ERROR_ACCESS_DENIED;  // the drive's root
  // With the root "/mnt/c" and the host path "/mnt/c/a/b", relative is "a/b", which gives the name
  // "b" and the parent "a"; an item directly in the root has an empty parent.
  const size_t slash = relative.rfind('/');
  name_ = slash == std::string::npos ? relative : relative.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  const FileDescriptor rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd) return ERROR_PATH_NOT_FOUND;
  DWORD error = ERROR_SUCCESS;
  parentFd_.reset(openFolderBeneath(rootFd.get(), parent, error));
  return parentFd_ ? ERROR_SUCCESS : error;
}
