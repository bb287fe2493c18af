/*
 * Moves items to the desktop trash through GIO, and counts or empties the trash folders that
 * belong to one drive or to all of them. Counting and emptying share trashFoldersOf, which turns
 * the root argument into a list of trash folders without duplicates. Counts go through a
 * process-wide cache keyed by trash path and checked against the modification times of info/ and
 * files/, so a settled trash is not listed again. Emptying does not touch the cache: removing
 * entries changes those times, which makes the next query count afresh.
 */
#include "platform/shell/Trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/drives/DriveRoots.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"
#include "platform/files/TreeRemoval.h"
#include "platform/shell/ShellFileOperations.h"
#include "platform/shell/ShellItem.h"

namespace {

// Goes up by one for each .trashinfo entry countTrash reads, so a test can tell a cached answer
// from a new listing.
std::atomic<std::uint64_t> entriesRead{0};

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

DWORD errorOfGio(const GError* error) {
  // GError codes have a meaning only within their domain, so an equal number from another domain
  // must not reach the switch.
  if (error->domain != G_IO_ERROR) return ERROR_GEN_FAILURE;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case G_IO_ERROR_PERMISSION_DENIED: return ERROR_ACCESS_DENIED;
    case G_IO_ERROR_NOT_SUPPORTED: return ERROR_NOT_SUPPORTED;
    case G_IO_ERROR_NO_SPACE: return ERROR_DISK_FULL;
    case G_IO_ERROR_EXISTS: return ERROR_ALREADY_EXISTS;
    case G_IO_ERROR_READ_ONLY: return ERROR_WRITE_PROTECT;
    case G_IO_ERROR_BUSY: return ERROR_BUSY;
    default: return ERROR_GEN_FAILURE;
  }
}

// An inode number is unique only within its device, so both must match.
bool sameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// ---- Which trash folders belong to a drive ----

std::string homeTrash() { return std::string(g_get_user_data_dir()) + "/Trash"; }

// A ".Trash" shared folder is used only as the freedesktop.org trash rules allow: a real folder with the
// sticky bit.
bool usableSharedTrash(const std::string& path) {
  struct stat st;
  // A link named .Trash fails S_ISDIR, since lstat looks at the link itself.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

void addDriveTrashes(const DriveMapEntry& drive, std::vector<std::string>& trashes) {
  struct stat rootInfo, homeInfo;
  if (::stat(drive.hostRoot.c_str(), &rootInfo) != 0) return;
  const std::string home = homeTrash();
  // The home trash counts for a drive only when it exists on the same device as the drive's root.
  if (::stat(home.c_str(), &homeInfo) == 0 && homeInfo.st_dev == rootInfo.st_dev) trashes.push_back(home);
  // A drive rooted in a plain folder gets no trash at its top; only "/" or a mount point does.
  if (drive.hostRoot != "/" && !isMountPoint(drive.hostRoot)) return;
  // The root "/" becomes empty so that the paths below start with one slash: user 1000 gets
  // "/.Trash-1000" there and "/mnt/d/.Trash-1000" for the root "/mnt/d". The folders need not
  // exist, as a missing one counts zero items and empties without an error.
  const std::string top = drive.hostRoot == "/" ? std::string() : drive.hostRoot;
  const std::string uid = std::to_string(::getuid());
  if (usableSharedTrash(top + "/.Trash")) trashes.push_back(top + "/.Trash/" + uid);
  trashes.push_back(top + "/.Trash-" + uid);
}

// False when root names no mapped drive.
bool trashFoldersOf(LPCWSTR root, std::vector<std::string>& trashes) {
  if (root == nullptr || *root == 0) {
    trashes.push_back(homeTrash());
    for (const DriveMapEntry& drive : driveMap()) addDriveTrashes(drive, trashes);
  } else {
    const std::wstring path = shellDrivePath(root);
    const DriveMapEntry* drive = path.empty() ? nullptr : findDrive(path[0]);
    if (drive == nullptr) return false;
    addDriveTrashes(*drive, trashes);
  }
  // The home trash is added once by itself and again for each drive on its device; without this
  // step its items would be counted several times.
  std::vector<std::string> unique;
  for (const std::string& trash : trashes)
    if (std::find(unique.begin(), unique.end(), trash) == unique.end()) unique.push_back(trash);
  trashes.swap(unique);
  return true;
}

// ---- Counting ----

struct Count {
  std::int64_t items = 0;
  std::int64_t bytes = 0;
};

// The bytes of the regular files of the item `name` in dirFd, no link followed; -1 when there
// is no such item.
std::int64_t itemBytes(int dirFd, const char* name) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISREG(st.st_mode)) return st.st_size;
  if (!S_ISDIR(st.st_mode)) return 0;
  FileDescriptor fd(::openat(dirFd, name, folderFlags));
  DIR* dir = fd ? ::fdopendir(fd.get()) : nullptr;
  // A folder that cannot be listed adds no bytes, but as an item of the trash it is still counted.
  if (dir == nullptr) return 0;
  fd.release();  // the listing owns it now
  std::int64_t total = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // An entry that vanished during the listing gives -1, which must not lower the total.
    total += std::max<std::int64_t>(itemBytes(::dirfd(dir), entry->d_name), 0);
  }
  ::closedir(dir);
  return total;
}

Count countTrash(const std::string& trash) {
  Count count;
  FileDescriptor infoFd(::open((trash + "/info").c_str(), folderFlags));
  const FileDescriptor filesFd(::open((trash + "/files").c_str(), folderFlags));
  DIR* info = infoFd && filesFd ? ::fdopendir(infoFd.get()) : nullptr;
  if (info == nullptr) return count;
  infoFd.release();  // the listing owns it now
  static const std::string suffix = ".trashinfo";
  while (const struct dirent* entry = ::readdir(info)) {
    const std::string name = entry->d_name;
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    ++entriesRead;
    // The suffix has 10 characters, so "a.txt.trashinfo" with its 15 leaves the item name "a.txt".
    const std::string item = name.substr(0, name.size() - suffix.size());
    const std::int64_t bytes = itemBytes(filesFd.get(), item.c_str());
    // An info file without its item in files/ is not counted.
    if (bytes < 0) continue;
    ++count.items;
    count.bytes += bytes;
  }
  ::closedir(info);
  return count;
}

// A trash's count, kept while neither info/ nor files/ changes. A folder changed within the
// clock's coarse tick of the reading may change again with the same time, so such a count is
// not trusted the next time.
struct CachedCount {
  struct timespec infoTime {};
  struct timespec filesTime {};
  bool trusted = false;
  Count count;
};

std::mutex cacheMutex;
std::map<std::string, CachedCount>& countCache() {
  static std::map<std::string, CachedCount> cache;
  return cache;
}

struct timespec modificationTime(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  return st.st_mtim;
}

bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool settledBefore(const struct timespec& time, const struct timespec& reading) {
  constexpr long tick = 20'000'000;  // ns, above the coarse clock's tick
  // From 10.990 s to 11.015 s this is 1,000,000,000 - 975,000,000 = 25,000,000 ns, more than the
  // tick, so the time is settled. A time later than the reading gives a negative difference and is
  // not settled.
  const long long difference = (reading.tv_sec - time.tv_sec) * 1'000'000'000LL + (reading.tv_nsec - time.tv_nsec);
  return difference > tick;
}

Count cachedCount(const std::string& trash) {
  // The times are read before the counting: a change made while countTrash runs then shows as
  // times that differ from the stored ones, and the next query counts again.
  const struct timespec infoTime = modificationTime(trash + "/info");
  const struct timespec filesTime = modificationTime(trash + "/files");
  {
    std::lock_guard<std::mutex> lock(cacheMutex);
    auto found = countCache().find(trash);
    if (found != countCache().end() && found->second.trusted && sameTime(found->second.infoTime, infoTime) &&
        sameTime(found->second.filesTime, filesTime))
      return found->second.count;
  }
  struct timespec reading;
  ::clock_gettime(CLOCK_REALTIME, &reading);
  CachedCount fresh;
  fresh.infoTime = infoTime;
  fresh.filesTime = filesTime;
  fresh.trusted = settledBefore(infoTime, reading) && settledBefore(filesTime, reading);
  fresh.count = countTrash(trash);
  // countTrash ran without the lock, so other queries are not held up; two of them may count the
  // same trash, and the result stored last stays.
  std::lock_guard<std::mutex> lock(cacheMutex);
  countCache()[trash] = fresh;
  return fresh.count;
}

// ---- Emptying ----

// Removes every entry of the folder `sub` of the trash; the first error.
DWORD emptyFolder(const std::string& trash, const char* sub, const DriveRoots& roots) {
  FileDescriptor fd(::open((trash + "/" + sub).c_str(), folderFlags));
  if (!fd) return errno == ENOENT ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
  DIR* dir = ::fdopendir(fd.get());
  if (dir == nullptr) return win32ErrorFromErrno(errno);
  fd.release();  // the listing owns it now
  // The names are gathered first because removing entries during a listing can affect what readdir
  // still returns.
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  DWORD first = ERROR_SUCCESS;
  for (const std::string& name : names) {
    const DWORD error = removeTreeAt(::dirfd(dir), name.c_str(), roots);
    // An entry already gone counts as removed, and a failed entry does not stop the removal of the
    // others.
    if (first == ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) first = error;
  }
  ::closedir(dir);
  return first;
}

}  // namespace

DWORD trashItem(int parentFd, const char* name, const std::string& hostPath) {
  // GIO takes a path: it must still lead to the folder that was checked.
  const size_t slash = hostPath.find_last_of('/');
  // An item directly below "/" has its last slash at position 0, where substr would give an empty
  // path.
  const std::string parentPath = slash == 0 ? "/" : hostPath.substr(0, slash);
  struct stat opened, named;
  if (::fstat(parentFd, &opened) != 0 || ::stat(parentPath.c_str(), &named) != 0 || !sameFolder(opened, named))
    return ERROR_PATH_NOT_FOUND;
  const std::string path = (parentPath == "/" ? std::string() : parentPath) + "/" + name;
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const bool trashed = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (trashed) return ERROR_SUCCESS;
  const DWORD result = errorOfGio(error);
  g_error_free(error);
  return result;
}

HRESULT SHQueryRecycleBinW(LPCWSTR root, SHQUERYRBINFO* info) {
  if (info == nullptr || info->cbSize != sizeof(SHQUERYRBINFO)) return E_INVALIDARG;
  std::vector<std::string> trashes;
  // An unknown drive is refused before the totals are zeroed, so the caller's numbers stay as they
  // were.
  if (!trashFoldersOf(root, trashes)) return E_INVALIDARG;
  info->i64Size = 0;
  info->i64NumItems = 0;
  for (const std::string& trash : trashes) {
    const Count count = cachedCount(trash);
    info->i64NumItems += count.items;
    info->i64Size += count.bytes;
  }
  return S_OK;
}

HRESULT SHEmptyRecycleBinW(void*, LPCWSTR root, DWORD flags) {
  std::vector<std::string> trashes;
  if (!trashFoldersOf(root, trashes)) return E_INVALIDARG;
  // A No, or no installed hook, ends the call here with nothing removed.
  if (!(flags & SHERB_NOCONFIRMATION) &&
      !askShellConfirmation(L"Are you sure you want to permanently delete all of the items in the Recycle Bin?",
                            L"Delete Multiple Items", true))
    return E_ABORT;
  const DriveRoots roots = currentDriveRoots();
  DWORD first = ERROR_SUCCESS;
  for (const std::string& trash : trashes) {
    for (const char* sub : {"files", "info"}) {
      const DWORD error = emptyFolder(trash, sub, roots);
      if (first == ERROR_SUCCESS) first = error;
    }
  }
  // Without a failure first is 0, which HRESULT_FROM_WIN32 turns into S_OK.
  return HRESULT_FROM_WIN32(first);
}

std::uint64_t trashEntriesReadForTests() { return entriesRead.load(); }
