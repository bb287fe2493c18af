/*
 * Opens or creates the block's file and maps it, keeping the descriptor and the mapping as a pair.
 * Both openers first drop what the object held, then run openFile and map in that order; the
 * creating one sets the file's length in between. A failure at any step leaves the object
 * unmapped, with the reason in error.
 */
#include "disk/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "framework/TextConversion.h"
#include "platform/base/LastError.h"
#include "platform/base/SharedBlockLock.h"
#include "platform/drives/Paths.h"
#include "platform/registry/Registry.h"

std::wstring systemErrorText(std::uint32_t code) {
  std::string text;
  if (!win32ErrorMessage(code, text)) return L"Error " + std::to_wstring(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return utf8ToWide(text);
}

SharedMemory::SharedMemory(std::string name) : name_(std::move(name)) {}

SharedMemory::~SharedMemory() { release(); }

// Tied to the mapping, not to the file: after openFile and before map the file is open, yet this
// still gives -1.
int SharedMemory::descriptor() const { return base_ != nullptr ? fd_.get() : -1; }

// The name is widened byte by byte, so it has to be plain ASCII.
std::wstring SharedMemory::backingFile(const std::string& name) {
  RegistryKey folders(RegistryRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  std::wstring common;
  folders.QueryValue(L"Common AppData", common);
  return common + L"\\Brelvox\\Shared\\" + std::wstring(name.begin(), name.end());
}

bool SharedMemory::open(std::wstring& error, int trustedFolder) {
  release();
  return openFile(false, trustedFolder, error) && map(error);
}

bool SharedMemory::open_or_create(std::wstring& error, int trustedFolder) {
  release();
  if (!openFile(true, trustedFolder, error)) return false;
  if (::ftruncate(fd_.get(), static_cast<off_t>(blockSize)) != 0) {
    // The message is built before release(), whose system calls could change errno.
    setLastErrorFromErrno(errno);
    error = systemErrorText(GetLastError());
    release();
    return false;
  }
  return map(error);
}

// Replacing is asked for only in a folder the caller passed in; one opened here by name gets plain
// create.
bool SharedMemory::openFile(bool create, int trustedFolder, std::wstring& error) {
  BlockFileOpen how = create ? BlockFileOpen::create : BlockFileOpen::existing;
  int folder = trustedFolder;
  FileDescriptor ownFolder;  // the folder when it is opened here by its name
  if (trustedFolder >= 0) {
    if (create) how = BlockFileOpen::createReplacing;
  } else {
    std::string host;
    if (!toHostPath(backingFile(name_), host)) {
      error = systemErrorText(GetLastError());
      return false;
    }
    const std::size_t cut = host.rfind('/');
    // "/a/b/f" gives "/a/b", "/f" gives "/" and "f" gives ".".
    const std::string parent = cut == 0 ? "/" : cut == std::string::npos ? "." : host.substr(0, cut);
    ownFolder.reset(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!ownFolder) {
      // The folder is the service's: name where it was looked for, which the system root
      // decides.
      setLastErrorFromErrno(errno, true);
      const std::wstring file = backingFile(name_);
      error = L"Cannot open " + file.substr(0, file.find_last_of(L"\\/")) + L": " + systemErrorText(GetLastError());
      return false;
    }
    folder = ownFolder.get();
  }
  fd_.reset(openBlockFile(folder, name_, how));
  // Read before the folder is closed, so that closing it cannot disturb the code reported below.
  const DWORD code = GetLastError();
  ownFolder.reset();
  if (!fd_) {
    error = systemErrorText(code);
    return false;
  }
  return true;
}

// The mapping spans the block whatever the file's length; no field is read through it.
bool SharedMemory::map(std::wstring& error) {
  void* address = ::mmap(nullptr, blockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
  if (address == MAP_FAILED) {
    release();
    error = L"Failed to create mapped_region";
    return false;
  }
  // Stored only after the MAP_FAILED check, as that value is not null, and before the marking, so
  // that release() unmaps if it fails.
  base_ = address;
  if (!markBlockFileMapped(fd_.get())) {
    const DWORD code = GetLastError();
    release();
    error = systemErrorText(code);
    return false;
  }
  return true;
}

// Works from any state, including a file open without a mapping; clearing base_ keeps a second
// call from unmapping again.
void SharedMemory::release() noexcept {
  if (base_ != nullptr) ::munmap(base_, blockSize);
  base_ = nullptr;
  fd_.reset();
}
