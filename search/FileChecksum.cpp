#include "search/FileChecksum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "framework/MD5.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/Names.h"
#include "platform/files/DriveFolder.h"

namespace {

std::atomic<ChecksumReadFault> readFault{nullptr};

// The digest of an open regular file, read to its end; empty when a read fails or the
// cancel is set.
std::string digestOf(int fd, const std::wstring& path, std::vector<unsigned char>& block,
                     const std::atomic<char>* cancel) {
  // Tells the kernel to read ahead generously: the file is read once, front to back.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  MD5 digest;
  std::uint64_t offset = 0;
  for (;;) {
    if (cancel != nullptr && cancel->load() != 0) return std::string();
    const ChecksumReadFault fault = readFault.load();
    if (fault != nullptr && fault(path, offset)) return std::string();
    const ssize_t count = ::read(fd, block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::string();
    if (count == 0) break;
    digest.update(block.data(), static_cast<std::uint32_t>(count));
    offset += static_cast<std::uint64_t>(count);
  }
  return digest.finalize().hexdigest();
}

}  // namespace

void setChecksumReadFaultForTests(ChecksumReadFault fault) { readFault.store(fault); }

std::string md5OfFile(const std::wstring& folderPath, const std::wstring& name) {
  std::vector<unsigned char> block(checksumBlockSize);
  return md5OfFile(folderPath, name, block, nullptr);
}

std::string md5OfFile(const std::wstring& folderPath, const std::wstring& name, std::vector<unsigned char>& block,
                      const std::atomic<char>* cancel) {
  const std::wstring path = folderPath + L"\\" + name;
  std::string hostName;
  if (name.find_first_of(L"\\/") != std::wstring::npos || !wideNameToHost(name, hostName)) return std::string();
  // The folder is reached from the drive's root without following a link or leaving the
  // drive (a folder swapped for a link since the listing is not followed); the file is
  // opened relative to it, no link followed and a FIFO put in its place not waited on.
  DWORD error = 0;
  FileDescriptor folderFd(openDriveFolder(folderPath, error));
  if (!folderFd) return std::string();
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const FileDescriptor fd(announceDescriptor(::openat(folderFd.get(), hostName.c_str(), flags)));
  folderFd.reset();
  if (!fd) return std::string();
  struct stat status;
  if (::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode)) return digestOf(fd.get(), path, block, cancel);
  return std::string();
}
