/*
 * Lists a folder one matching entry at a time. FindFirstFileExW splits its argument at the last
 * separator, opens the folder and hands the descriptor to FindFirstFileInFolderW, which builds a
 * FindSearch, runs start() once and then next() for the first match. next() walks the records of a
 * 64 KB buffer, refilling it when it is used up, and fill() adds the status of an entry whose name
 * matched. The listing then lives behind a handle, and FindNextFileW and FindListing go on from
 * its stored position through readNext.
 */
#include "platform/files/FindFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/FileDescriptor.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/drives/DriveRoots.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"
#include "platform/files/DriveFolder.h"
#include "platform/files/FileTime.h"
#include "platform/files/FindPattern.h"
#include "platform/files/ItemAttributes.h"

namespace {

// The kernel writes records in this layout, so the order and types of the fields must stay. d_name
// varies in length, which is why the step to the next record is d_reclen and not sizeof.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

constexpr size_t bufferSize = 64 * 1024;  // names read per getdents64 call

// The listing buffer of the thread's last closed listing, reused by its next one: a scan opens
// one listing per folder, and a fresh 64 KB block each time costs page faults.
std::unique_ptr<char[]>& spareBuffer() {
  thread_local std::unique_ptr<char[]> spare;
  return spare;
}

std::unique_ptr<char[]> takeBuffer() {
  std::unique_ptr<char[]>& spare = spareBuffer();
  // Moving the spare out leaves it null, so a second listing opened on the thread while the first
  // is still open allocates its own block.
  return spare ? std::move(spare) : std::unique_ptr<char[]>(new char[bufferSize]);
}
constexpr unsigned statxMask =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

bool isDotName(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// One open listing. The name buffer, the pattern and the drive roots are set up once per
// listing; entries are decoded straight into the caller's record. A listing without "." and
// ".." reads no status but its entries'.
class FindSearch : public KernelObject {
 public:
  FindSearch(int fd, bool ownsFd, std::wstring_view pattern, bool caseSensitive, bool foldersOnly, bool dotEntries)
      : fd_(fd), owned_(ownsFd ? fd : -1), buffer_(takeBuffer()), pattern_(pattern, caseSensitive), foldersOnly_(foldersOnly),
        dotEntries_(dotEntries) {}
  ~FindSearch() override {
    // At most one block is kept per thread: when the spare is already filled, this one is freed
    // with the listing.
    if (!spareBuffer()) spareBuffer() = std::move(buffer_);
  }

  // Reads the listing's own identity when it may list "." and ".."; false with errno set.
  bool start();
  // The next match into data; false with the Windows error (ERROR_NO_MORE_FILES at the end).
  bool next(WIN32_FIND_DATAW& data, DWORD& error);
  // Whether the handle was closed (a FindListing may still hold the listing).
  bool isClosed() const { return closed_.load(std::memory_order_acquire); }
  void closed() override { closed_.store(true, std::memory_order_release); }

 private:
  bool refill(DWORD& error);
  bool fill(const LinuxDirent64& entry, bool dotName, WIN32_FIND_DATAW& data);
  DWORD attributesOf(const struct statx& sx, const char* name, bool dotName) const;

  int fd_;
  FileDescriptor owned_;  // fd_ when the listing opened it itself
  std::unique_ptr<char[]> buffer_;
  // The read position is plain data, so two threads must not read one listing at the same time;
  // closed_ alone is atomic.
  size_t position_ = 0;
  size_t length_ = 0;
  FindPattern pattern_;
  bool foldersOnly_;
  bool dotEntries_;
  bool listDots_ = true;
  DriveRoots roots_;
  std::atomic<bool> closed_{false};
};

bool FindSearch::start() {
  roots_ = currentDriveRoots();
  listDots_ = dotEntries_;
  if (!listDots_) return true;
  struct stat own;
  if (::fstat(fd_, &own) != 0) return false;
  // The root is recognised by device and inode, so it does not matter by which path the folder was
  // opened.
  listDots_ = !roots_.isDriveRoot(own.st_dev, own.st_ino);
  return true;
}

bool FindSearch::refill(DWORD& error) {
  const long read = ::syscall(SYS_getdents64, fd_, buffer_.get(), bufferSize);
  if (read < 0) {
    error = win32ErrorFromErrno(errno);
    return false;
  }
  // Zero bytes mark the end. position_ and length_ stay as they are, so a further call asks the
  // kernel again instead of decoding old records.
  if (read == 0) {
    error = ERROR_NO_MORE_FILES;
    return false;
  }
  position_ = 0;
  length_ = static_cast<size_t>(read);
  return true;
}

bool FindSearch::next(WIN32_FIND_DATAW& data, DWORD& error) {
  for (;;) {
    if (position_ >= length_ && !refill(error)) return false;
    const auto& entry = *reinterpret_cast<const LinuxDirent64*>(buffer_.get() + position_);
    // Advancing before the tests lets every continue below move on to the next record. entry stays
    // valid meanwhile, since the buffer is refilled only at the top of the loop.
    position_ += entry.d_reclen;
    const bool dotName = isDotName(entry.d_name);
    if (dotName && !listDots_) continue;
    // The listing's own type spares a status read here. DT_UNKNOWN passes because some file
    // systems report no type.
    if (foldersOnly_ && entry.d_type != DT_DIR && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) continue;
    // The name goes into the caller's record before it is matched, so after a failed call
    // cFileName may hold a name that did not match.
    const size_t length = hostNameToWide(entry.d_name, data.cFileName, MAX_PATH);
    // Matching comes before fill() so that an unmatched name costs no statx call.
    if (!pattern_.matches(data.cFileName, length)) continue;
    if (!fill(entry, dotName, data)) continue;
    if (foldersOnly_ && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    return true;
  }
}

// False when the entry vanished since it was listed.
bool FindSearch::fill(const LinuxDirent64& entry, bool dotName, WIN32_FIND_DATAW& data) {
  struct statx sx;
  if (::statx(fd_, entry.d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxMask, &sx) != 0) {
    if (errno == ENOENT) return false;
    // A folder that may be read but not searched: the listing's own type is all there is.
    std::memset(&sx, 0, sizeof sx);
    // The record is zeroed, so an entry of unknown type is reported as a regular file with size 0
    // and all its times at the Unix epoch.
    sx.stx_mode = entry.d_type == DT_DIR ? S_IFDIR : (entry.d_type == DT_LNK ? S_IFLNK : S_IFREG);
    // Without the owner's write bit itemAttributes would report the entry as READONLY, which is
    // not known here.
    sx.stx_mode |= S_IWUSR;
  }
  data.dwFileAttributes = attributesOf(sx, entry.d_name, dotName);
  data.dwReserved0 = 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    data.dwReserved0 = S_ISLNK(sx.stx_mode) ? IO_REPARSE_TAG_SYMLINK : IO_REPARSE_TAG_MOUNT_POINT;
  data.dwReserved1 = 0;
  const bool hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
  // The kernel leaves STATX_BTIME out of stx_mask where no birth time is available, so the mask
  // has to be tested before stx_btime is used.
  const auto& birth = hasBirth ? sx.stx_btime : sx.stx_mtime;
  data.ftCreationTime = fileTimeFromUnix(birth.tv_sec, birth.tv_nsec);
  data.ftLastAccessTime = fileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  data.ftLastWriteTime = fileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  const ULONGLONG size = S_ISREG(sx.stx_mode) ? sx.stx_size : 0;
  // The size is split into two 32-bit halves: 5 GiB is 0x140000000, which gives high 1 and low
  // 0x40000000.
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  data.cAlternateFileName[0] = L'\0';
  data.nNumberOfLinks = sx.stx_nlink;
  data.nFileIndex = sx.stx_ino;
  // An inode number is unique only within its file system, so the device is needed beside it to
  // identify the item.
  data.nDeviceId = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  return true;
}

DWORD FindSearch::attributesOf(const struct statx& sx, const char* name, bool dotName) const {
  bool reparseFolder = false;
  // "." and ".." are left out of the test: in a folder that is itself a mount point, "." would
  // otherwise be reported as a reparse point.
  if ((sx.stx_mode & S_IFMT) == S_IFDIR && !dotName) {
    // A mount point, not merely another device: a btrfs subvolume that is not mounted on its
    // own belongs to its parent's drive and is entered.
    const dev_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    reparseFolder = isMountPoint(sx, fd_, name) || roots_.isDriveRoot(device, sx.stx_ino);
  }
  return itemAttributes(sx, name, reparseFolder);
}

HANDLE failWith(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// ENOENT from opening the folder concerns the path, so it must differ from ERROR_FILE_NOT_FOUND,
// which stands for a folder without a match.
DWORD openError(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_DIRECTORY;
    default:
      return win32ErrorFromErrno(err, true);
  }
}

}  // namespace

HANDLE FindFirstFileExW(LPCWSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData,
                        FINDEX_SEARCH_OPS searchOp, LPVOID searchFilter, DWORD additionalFlags) {
  constexpr DWORD knownFlags = FIND_FIRST_EX_CASE_SENSITIVE | FIND_FIRST_EX_LARGE_FETCH | FIND_FIRST_EX_ON_DISK_ENTRIES_ONLY;
  // The FIND_IN_FOLDER_ flags are outside knownFlags, so a caller that passes one here gets
  // ERROR_INVALID_PARAMETER.
  if (!fileName || !findData || searchFilter || (additionalFlags & ~knownFlags) ||
      (infoLevel != FindExInfoStandard && infoLevel != FindExInfoBasic) ||
      (searchOp != FindExSearchNameMatch && searchOp != FindExSearchLimitToDirectories))
    return failWith(ERROR_INVALID_PARAMETER);
  const std::wstring_view path(fileName);
  const auto separator = path.find_last_of(L"\\/");
  const std::wstring_view pattern = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
  // A path that ends in a separator, such as "C:\data\", names no pattern and gives
  // ERROR_FILE_NOT_FOUND.
  if (pattern.empty()) return failWith(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
  std::wstring folder(separator == std::wstring_view::npos ? std::wstring_view(L".") : path.substr(0, separator + 1));
  int fd = -1;
  if (isDriveFormPath(folder)) {
    // A drive's folder is reached from the drive's root, through no link and no mount.
    DWORD error = ERROR_SUCCESS;
    fd = openDriveFolder(folder, error);
    if (fd < 0) return failWith(error);
  } else {
    std::string hostFolder;
    if (!toHostPath(folder, hostFolder)) return INVALID_HANDLE_VALUE;
    if (hostFolder.empty()) hostFolder = ".";
    // O_DIRECTORY makes a file in the folder's place fail with ENOTDIR, which openError turns into
    // ERROR_DIRECTORY.
    fd = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failWith(openError(errno));
  }
  return FindFirstFileInFolderW(fd, std::wstring(pattern).c_str(), static_cast<WIN32_FIND_DATAW*>(findData), searchOp,
                                additionalFlags);
}

HANDLE FindFirstFileInFolderW(int folderFd, LPCWSTR pattern, WIN32_FIND_DATAW* findData, FINDEX_SEARCH_OPS searchOp,
                              DWORD additionalFlags) {
  // Once the object exists, its owned_ member closes the descriptor on every failing return below,
  // unless the caller asked to keep it.
  auto search = std::make_unique<FindSearch>(folderFd, (additionalFlags & FIND_IN_FOLDER_KEEP_DESCRIPTOR) == 0, pattern,
                                             (additionalFlags & FIND_FIRST_EX_CASE_SENSITIVE) != 0,
                                             searchOp == FindExSearchLimitToDirectories,
                                             (additionalFlags & FIND_IN_FOLDER_NO_DOT_ENTRIES) == 0);
  if (!search->start()) return failWith(win32ErrorFromErrno(errno, true));
  DWORD error = ERROR_SUCCESS;
  // An end reached before any match means that nothing matched, so the error is changed here;
  // later reads report ERROR_NO_MORE_FILES as it is.
  if (!search->next(*findData, error)) return failWith(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
  SetLastError(ERROR_SUCCESS);
  return makeHandle(search.release());
}

HANDLE FindFirstFileW(LPCWSTR fileName, WIN32_FIND_DATAW* findData) {
  return FindFirstFileExW(fileName, FindExInfoStandard, findData, FindExSearchNameMatch, nullptr, 0);
}

namespace {

BOOL readNext(FindSearch& search, WIN32_FIND_DATAW* findData) {
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  if (!search.next(*findData, error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData) {
  auto* search = handleObjectAs<FindSearch>(findFile);
  return search ? readNext(*search, findData) : FALSE;
}

FindListing::FindListing(HANDLE findFile) : search_(handleReferenceAs<FindSearch>(findFile)) {}

BOOL FindListing::next(WIN32_FIND_DATAW* findData) {
  // The cast holds because the constructor fills search_ only from a lookup of type FindSearch.
  auto* search = static_cast<FindSearch*>(search_.get());
  // The shared pointer keeps the object alive after the handle is closed, so without the flag a
  // closed listing would go on returning entries.
  if (!search || search->isClosed()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return readNext(*search, findData);
}

BOOL FindClose(HANDLE findFile) {
  // The type is checked first so that a handle of another kind is not closed by mistake.
  if (!handleObjectAs<FindSearch>(findFile)) return FALSE;
  return CloseHandle(findFile);
}
