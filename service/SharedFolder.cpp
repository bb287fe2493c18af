#include "service/SharedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "disk/SharedMemory.h"
#include "platform/Environment.h"
#include "platform/Paths.h"
#include "platform/SharedBlockLock.h"
#include "platform/SpecialFolders.h"

namespace {

// A folder the service may rely on: owned by root or by the system root's owner, and writable
// by nobody else.
bool trustedFolder(int fd, uid_t rootOwner) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_uid == 0 || info.st_uid == rootOwner) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Walks from the common folder to Brelvox\Shared level by level, never through a link,
// creating missing levels with mode 0755.
bool createLevels(const std::string& commonFolder) {
  struct stat root {};
  if (::stat(hostSystemRoot().c_str(), &root) != 0) return false;
  constexpr int flags = O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC;
  int fd = ::open(commonFolder.c_str(), flags);
  bool trusted = fd >= 0 && trustedFolder(fd, root.st_uid);
  for (const char* level : {"Brelvox", "Shared"}) {
    if (!trusted || (::mkdirat(fd, level, 0755) != 0 && errno != EEXIST)) {
      trusted = false;
      break;
    }
    const int next = ::openat(fd, level, flags);
    ::close(fd);
    fd = next;
    trusted = fd >= 0 && trustedFolder(fd, root.st_uid);
  }
  if (fd >= 0) ::close(fd);
  return trusted;
}

}  // namespace

bool createSharedFolder(std::ostream& out) {
  char common[MAX_PATH] = {};
  const bool found = SHGetSpecialFolderPathA(nullptr, common, CSIDL_COMMON_APPDATA, TRUE) != FALSE;
  const std::string folder = std::string(common) + "\\Brelvox\\Shared";
  std::string host;
  if (found && toHostPath(commonAppDataFolder(), host) && createLevels(host)) return true;
  out << "Failed to create " << folder << "\n";
  return false;
}

bool removeSharedMemory() {
  std::string host;
  return toHostPath(SharedMemory::backingFile("Brelvox.QEL"), host) && deleteUnmappedBlockFile(host);
}
