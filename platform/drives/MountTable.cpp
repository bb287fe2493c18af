/*
 * Turns the kernel's mountinfo text into records and answers questions about them by comparing
 * path strings. The table keeps the order of the file, which decides between mounts stacked on one
 * point. For a single folder the kernel's statx answer comes first, and the table is read only
 * when the kernel does not report the attribute. The fact locations are shared state, guarded by a
 * mutex and handed out as copies.
 */
#include "platform/drives/MountTable.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <istream>
#include <mutex>
#include <sstream>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string unescapeOctal(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // "\040" becomes 0*64 + 4*8 + 0 = 32, a blank. The first digit stops at 3 because \377 is 255,
    // the largest byte; other backslashes are copied as they stand.
    if (field[i] == '\\' && i + 3 < field.size() &&
        field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
        field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool parseLine(const std::string& line, MountEntry& entry) {
  std::istringstream fields(line);
  std::string id, parent, devices, root, mountPoint, options, word;
  if (!(fields >> id >> parent >> devices >> root >> mountPoint >> options)) return false;
  // A varying number of optional fields, such as "shared:1", precedes the lone dash, so the type
  // and source can only be found by looking for it.
  while (fields >> word && word != "-") {
  }
  if (word != "-") return false;
  std::string fsType, source;
  if (!(fields >> fsType)) return false;
  fields >> source;  // may be missing on some file systems
  const auto colon = devices.find(':');
  if (colon == std::string::npos) return false;
  // stoul throws on text that is no number or is too large; such a line is dropped.
  try {
    entry.major = static_cast<unsigned>(std::stoul(devices.substr(0, colon)));
    entry.minor = static_cast<unsigned>(std::stoul(devices.substr(colon + 1)));
  } catch (const std::exception&) {
    return false;
  }
  // Decoded only after the split, since a decoded blank would have cut the field in two.
  entry.root = unescapeOctal(root);
  entry.mountPoint = unescapeOctal(mountPoint);
  entry.fsType = unescapeOctal(fsType);
  entry.source = unescapeOctal(source);
  return true;
}

std::mutex rootsMutex;
HostFactRoots roots{"/proc/self/mountinfo", "/sys", "/dev"};

}  // namespace

std::vector<MountEntry> parseMountInfo(std::istream& in) {
  std::vector<MountEntry> table;
  std::string line;
  while (std::getline(in, line)) {
    // A new record for each line, as a failed parse may leave device numbers behind.
    MountEntry entry;
    if (parseLine(line, entry)) table.push_back(std::move(entry));
  }
  return table;
}

std::vector<MountEntry> readMountTable() {
  std::ifstream in(hostFactRoots().mountInfo);
  if (!in) return {};
  return parseMountInfo(in);
}

// The result points into table and is valid only as long as that is unchanged.
const MountEntry* mountContaining(const std::vector<MountEntry>& table, const std::string& hostPath) {
  const MountEntry* best = nullptr;
  for (const MountEntry& entry : table) {  // later mounts cover earlier ones at the same point
    const std::string& point = entry.mountPoint;
    // /mnt/a covers /mnt/a/b but not /mnt/ab. "/" needs its own test because the character after
    // it is not another slash.
    const bool covers = point == "/" ||
                        (hostPath.compare(0, point.size(), point) == 0 &&
                         (hostPath.size() == point.size() || hostPath[point.size()] == '/'));
    if (covers && (!best || point.size() >= best->mountPoint.size())) best = &entry;
  }
  return best;
}

bool isNetworkFileSystem(const std::string& fsType) {
  return fsType == "nfs" || fsType == "nfs4" || fsType == "cifs" || fsType == "smb3" || fsType == "smbfs" ||
         fsType == "fuse.sshfs";
}

bool isMountPointIn(const std::vector<MountEntry>& table, const std::string& hostPath) {
  for (const MountEntry& entry : table)
    if (entry.mountPoint == hostPath) return true;
  return false;
}

bool isMountPoint(const struct statx& sx, int dirFd, const char* name) {
  // The mask tells whether the kernel knows the attribute; without it a clear bit would prove
  // nothing.
  if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: the folder's path, looked up in the mount table.
  std::string path;
  if (dirFd != AT_FDCWD) {
    char folder[PATH_MAX];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), folder, sizeof folder);
    // readlink cuts a long path silently, so a full buffer counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof folder) return false;
    path.assign(folder, static_cast<size_t>(length));
    // The root folder already ends in a slash.
    if (path.back() != '/') path += '/';
  }
  path += name;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return isMountPointIn(readMountTable(), path);
}

bool isMountPoint(const std::string& hostPath) {
  struct statx sx;
  // A link to a mount point is not one itself, and asking must not trigger an automount.
  if (::statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0) return false;
  // A single file can be a mount root too, hence the folder test.
  return S_ISDIR(sx.stx_mode) && isMountPoint(sx, AT_FDCWD, hostPath.c_str());
}

HostFactRoots hostFactRoots() {
  std::lock_guard<std::mutex> lock(rootsMutex);
  return roots;
}

void setHostFactRootsForTests(const HostFactRoots& given) {
  std::lock_guard<std::mutex> lock(rootsMutex);
  // Each empty field restores its own default, independent of the others.
  roots.mountInfo = given.mountInfo.empty() ? "/proc/self/mountinfo" : given.mountInfo;
  roots.sysfs = given.sysfs.empty() ? "/sys" : given.sysfs;
  roots.dev = given.dev.empty() ? "/dev" : given.dev;
}
