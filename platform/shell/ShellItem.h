#pragma once
// An item the shell operations act on: the folder that holds it, opened from its drive's root
// without following links or crossing mounts, and its name in that folder.
#include <string>
#include <string_view>

#include "platform/base/FileDescriptor.h"
#include "platform/base/Types.h"

class ShellItem {
 public:
  ShellItem() = default;
  ShellItem(const ShellItem&) = delete;
  ShellItem& operator=(const ShellItem&) = delete;

  // Opens the parent folder of `path` (drive form, or a native absolute path on a mapped
  // drive). ERROR_SUCCESS, or: ERROR_ACCESS_DENIED for an empty or relative path or a drive's
  // root; ERROR_PATH_NOT_FOUND when the parent cannot be reached (missing, a link or a mount on
  // the way, no mapped drive); the translation's own error for a name with no host form.
  // Whether the item itself exists is not checked.
  DWORD open(std::wstring_view path);

  int parentFd() const { return parentFd_.get(); }
  const char* name() const { return name_.c_str(); }
  const std::string& hostPath() const { return hostPath_; }

 private:
  FileDescriptor parentFd_;
  std::string name_;
  std::string hostPath_;
};

// True for a path in full drive form ("C:\..." after an optional "\\?\" prefix) or a native
// absolute path; false for an empty, relative or drive-relative ("C:name") path.
bool isAbsoluteShellPath(std::wstring_view path);

// The drive-form path of a Windows-form path: itself when in drive form (a "\\?\" prefix
// removed), the drive form of a native absolute path on a mapped drive, else empty.
std::wstring shellDrivePath(std::wstring_view path);
