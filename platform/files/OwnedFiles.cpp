/*
 * Reads, takes and deletes single files in a folder that another account writes to. Each operation
 * opens the folder once and works relative to that descriptor, so the folder cannot change between
 * its steps. Reading goes through readOwnedAt, which checks the opened file itself, and taking
 * runs it twice, before and after the rename.
 */
#include "platform/files/OwnedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/drives/Paths.h"

namespace {

// Atomic, so the hook can be set while another thread is deleting.
std::atomic<int (*)(const std::wstring&)> removeHook{nullptr};

int openFolder(const std::wstring& folder) {
  std::string host;
  if (!toHostPath(folder, host)) return -1;
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) setLastErrorForPath(errno, host);
  return fd;
}

// Refusing separators and dot names keeps the name inside the folder, since openat and its
// relatives would follow them elsewhere.
bool hostName(const std::wstring& name, std::string& out) {
  if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/") != std::wstring::npos ||
      !wideNameToHost(name, out)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

bool readAll(int fd, std::string& content) {
  // content is cleared first and then grows by blocks, so after a read error it holds the part
  // that was read.
  content.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      setLastErrorFromErrno(errno);
      return false;
    }
    if (got == 0) return true;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

// The file under the name in the open folder, read into content when content is given.
OwnedFileRead readOwnedAt(int dir, const std::string& file, std::string* content) {
  // The folder's owner is the account that the file's owner is compared with below.
  struct stat folderInfo {};
  if (::fstat(dir, &folderInfo) != 0) {
    setLastErrorFromErrno(errno);
    return OwnedFileRead::failed;
  }
  const FileDescriptor item(::openat(dir, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (item.get() < 0) {
    if (errno == ENOENT) return OwnedFileRead::missing;
    // O_NOFOLLOW on a link fails with ELOOP; a folder opens, a FIFO opens without waiting.
    if (errno == ELOOP) return OwnedFileRead::refused;
    setLastErrorFromErrno(errno);
    return OwnedFileRead::failed;
  }
  struct stat info {};
  if (::fstat(item.get(), &info) != 0) {
    setLastErrorFromErrno(errno);
    return OwnedFileRead::failed;
  }
  // The status comes from the open descriptor, so the item checked is the one that is read even if
  // the name is replaced meanwhile.
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_uid != folderInfo.st_uid) return OwnedFileRead::refused;
  // Without content this is a check alone and reports read for a file that passed.
  return content == nullptr || readAll(item.get(), *content) ? OwnedFileRead::read : OwnedFileRead::failed;
}

}  // namespace

OwnedFileRead readOwnedFile(const std::wstring& folder, const std::wstring& name, std::string& content) {
  std::string file;
  if (!hostName(name, file)) return OwnedFileRead::failed;
  const FileDescriptor dir(openFolder(folder));
  if (dir.get() < 0) return OwnedFileRead::failed;
  return readOwnedAt(dir.get(), file, &content);
}

OwnedFileRead takeOwnedFile(const std::wstring& folder, const std::wstring& name, const std::wstring& takenName,
                            std::string& content) {
  content.clear();
  std::string file, taken;
  if (!hostName(name, file) || !hostName(takenName, taken)) return OwnedFileRead::failed;
  const FileDescriptor dir(openFolder(folder));
  if (dir.get() < 0) return OwnedFileRead::failed;
  const OwnedFileRead found = readOwnedAt(dir.get(), file, nullptr);
  if (found != OwnedFileRead::read) return found;
  // Both names are relative to the same descriptor, so the file stays in the folder.
  if (::renameat(dir.get(), file.c_str(), dir.get(), taken.c_str()) != 0) {
    if (errno == ENOENT) return OwnedFileRead::missing;
    setLastErrorFromErrno(errno);
    return OwnedFileRead::failed;
  }
  // The writer may have replaced the file between the check and the rename, so whatever was moved
  // is checked again under its new name before it is read.
  return readOwnedAt(dir.get(), taken, &content);
}

bool removeOwnedFile(const std::wstring& folder, const std::wstring& name) {
  // The hook is loaded once, so clearing it meanwhile cannot turn the call into one through null.
  if (int (*hook)(const std::wstring&) = removeHook.load()) {
    if (const int err = hook(name)) {
      setLastErrorFromErrno(err);
      return false;
    }
  }
  std::string file;
  if (!hostName(name, file)) return false;
  // The unlink below passes no AT_REMOVEDIR, so a folder under the name is not removed and the
  // call fails.
  const FileDescriptor dir(openFolder(folder));
  if (dir.get() < 0) return false;
  // unlinkat removes a link itself, never its target.
  if (::unlinkat(dir.get(), file.c_str(), 0) == 0 || errno == ENOENT) return true;
  setLastErrorFromErrno(errno);
  return false;
}

void setOwnedFileRemoveHookForTests(int (*hook)(const std::wstring&)) { removeHook.store(hook); }
