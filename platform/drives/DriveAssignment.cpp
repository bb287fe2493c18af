#include "platform/drives/DriveAssignment.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/base/RegularFiles.h"
#include "platform/drives/BlockDevice.h"
#include "platform/drives/Environment.h"

namespace {

bool isUnder(const std::string& path, const char* folder) {
  const size_t length = std::char_traits<char>::length(folder);
  return path.compare(0, length, folder) == 0 && (path.size() == length || path[length] == '/');
}

// Where udisks mounts removable media on Fedora and Arch: /run/media/<user>/<label>.
bool isRemovableMediaPoint(const std::string& point) {
  if (!isUnder(point, "/run/media")) return false;
  const size_t user = point.find('/', std::char_traits<char>::length("/run/media/"));
  return user != std::string::npos && user + 1 < point.size();
}

bool excludedPoint(const std::string& point) {
  if (isRemovableMediaPoint(point)) return false;
  for (const char* folder : {"/proc", "/sys", "/dev", "/run", "/snap"})
    if (isUnder(point, folder)) return true;
  return false;
}

bool qualifies(const MountEntry& mount) {
  return mount.source.compare(0, 5, "/dev/") == 0 || mount.fsType == "zfs" || isNetworkFileSystem(mount.fsType);
}

// A file mounted over a file (containers mount /etc/hosts so) is no drive. A mount point that
// cannot be examined is kept; network mounts are not examined, as a server that is down would
// stall the look-up.
bool isFileMount(const MountEntry& mount) {
  if (isNetworkFileSystem(mount.fsType)) return false;
  struct stat info;
  return ::fstatat(AT_FDCWD, mount.mountPoint.c_str(), &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 &&
         !S_ISDIR(info.st_mode);
}

// The visible mount at each point: the last entry of the table for that point.
bool hiddenByLater(const std::vector<MountEntry>& mounts, size_t index) {
  for (size_t later = index + 1; later < mounts.size(); ++later)
    if (mounts[later].mountPoint == mounts[index].mountPoint) return true;
  return false;
}

struct Candidate {
  std::string hostRoot;
  const MountEntry* mount;
};

// What a bind mount shares with the mount it repeats: the device and the folder of the file
// system mounted. Btrfs subvolumes share a device but not the folder, so each gets a letter.
struct MountedFolder {
  unsigned major, minor;
  std::string root;
  bool operator==(const MountedFolder& other) const {
    return major == other.major && minor == other.minor && root == other.root;
  }
};

std::vector<Candidate> lettered(const std::vector<MountEntry>& mounts) {
  std::vector<Candidate> candidates;
  std::vector<MountedFolder> mounted;
  const MountEntry* root = nullptr;
  for (size_t i = 0; i < mounts.size(); ++i)
    if (mounts[i].mountPoint == "/" && !hiddenByLater(mounts, i)) root = &mounts[i];
  candidates.push_back({"/", root});
  if (root) mounted.push_back({root->major, root->minor, root->root});
  for (size_t i = 0; i < mounts.size(); ++i) {
    const MountEntry& mount = mounts[i];
    if (mount.mountPoint == "/" || excludedPoint(mount.mountPoint) || !qualifies(mount) || hiddenByLater(mounts, i) ||
        isFileMount(mount))
      continue;
    const MountedFolder folder{mount.major, mount.minor, mount.root};
    if (std::find(mounted.begin(), mounted.end(), folder) != mounted.end()) continue;
    mounted.push_back(folder);
    candidates.push_back({mount.mountPoint, &mount});
  }
  return candidates;
}

const DriveLetterLine* keptLineFor(const std::vector<DriveLetterLine>& kept, const std::string& hostRoot) {
  for (const DriveLetterLine& line : kept)
    if (line.hostRoot == hostRoot) return &line;
  return nullptr;
}

bool letterIn(const std::vector<DriveMapEntry>& map, wchar_t letter) {
  return std::any_of(map.begin(), map.end(), [letter](const DriveMapEntry& e) { return e.letter == letter; });
}

// A letter for a mount without a kept one: first a letter no kept line names, then the
// letter of the oldest kept line whose folder is not mounted now.
wchar_t freeLetter(const std::vector<DriveMapEntry>& map, const std::vector<DriveLetterLine>& kept,
                   const std::vector<Candidate>& candidates) {
  for (wchar_t letter = L'D'; letter <= L'Z'; ++letter)
    if (!letterIn(map, letter) && !std::any_of(kept.begin(), kept.end(), [letter](const DriveLetterLine& l) {
          return l.letter == letter;
        }))
      return letter;
  for (const DriveLetterLine& line : kept) {
    const bool mounted = std::any_of(candidates.begin(), candidates.end(),
                                     [&line](const Candidate& c) { return c.hostRoot == line.hostRoot; });
    if (!mounted && !letterIn(map, line.letter)) return line.letter;
  }
  return 0;
}

void replaceKept(std::vector<DriveLetterLine>& kept, wchar_t letter, const std::string& hostRoot) {
  kept.erase(std::remove_if(kept.begin(), kept.end(), [letter](const DriveLetterLine& l) { return l.letter == letter; }),
             kept.end());
  kept.push_back({letter, hostRoot});
}

}  // namespace

std::vector<DriveLetterLine> parseDriveAssignment(std::istream& in) {
  std::vector<DriveLetterLine> lines;
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.size() < 3 || text[1] != '=' || text[2] != '/') continue;
    const wchar_t letter = static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < L'A' || letter > L'Z') continue;
    if (std::any_of(lines.begin(), lines.end(), [letter](const DriveLetterLine& l) { return l.letter == letter; }))
      continue;
    lines.push_back({letter, text.substr(2)});
  }
  return lines;
}

void writeDriveAssignment(std::ostream& out, const std::vector<DriveLetterLine>& lines) {
  // A folder whose name holds a line feed or ends in a carriage return (a mount point may) would
  // not read back as it stands, or would forge a line: it is not kept.
  for (const DriveLetterLine& line : lines) {
    const std::string& root = line.hostRoot;
    if (root.find('\n') != std::string::npos || (!root.empty() && root.back() == '\r')) continue;
    out << static_cast<char>(line.letter) << '=' << root << '\n';
  }
}

std::string driveTypeOf(const MountEntry& mount) {
  if (isNetworkFileSystem(mount.fsType)) return "remote";
  if (mount.fsType == "iso9660" || mount.fsType == "udf") return "cdrom";
  if (mount.source.compare(0, 9, "/dev/zram") == 0 || mount.source.compare(0, 8, "/dev/ram") == 0) return "ramdisk";
  // udisks mounts removable media under /run/media, also USB disks whose sysfs entry says
  // the medium is fixed.
  BlockDeviceFacts facts;
  const bool known = readBlockDeviceFacts(mount, facts);
  if (known && facts.optical) return "cdrom";
  if ((known && facts.removableMedia) || isRemovableMediaPoint(mount.mountPoint))
    return known && facts.busType == BusTypeUsb ? "removable-usb" : "removable";
  return "fixed";
}

std::vector<DriveMapEntry> assignDriveLetters(const std::vector<MountEntry>& mounts, std::vector<DriveLetterLine>& kept) {
  const std::vector<Candidate> candidates = lettered(mounts);
  std::vector<DriveMapEntry> map;
  std::vector<const Candidate*> waiting;
  for (const Candidate& candidate : candidates) {
    const std::string type = candidate.mount ? driveTypeOf(*candidate.mount) : "fixed";
    if (candidate.hostRoot == "/") {
      map.push_back({L'C', "/", type});
      const DriveLetterLine* root = keptLineFor(kept, "/");
      if (!root || root->letter != L'C') replaceKept(kept, L'C', "/");
      continue;
    }
    const DriveLetterLine* line = keptLineFor(kept, candidate.hostRoot);
    if (line && line->letter != L'C' && !letterIn(map, line->letter))
      map.push_back({line->letter, candidate.hostRoot, type});
    else
      waiting.push_back(&candidate);
  }
  for (const Candidate* candidate : waiting) {
    const wchar_t letter = freeLetter(map, kept, candidates);
    if (!letter) break;
    map.push_back({letter, candidate->hostRoot, driveTypeOf(*candidate->mount)});
    replaceKept(kept, letter, candidate->hostRoot);
  }
  std::sort(map.begin(), map.end(), [](const DriveMapEntry& a, const DriveMapEntry& b) { return a.letter < b.letter; });
  return map;
}

std::vector<DriveMapEntry> mountTableDriveMap() {
  const std::string file = hostSystemRoot() + "/drives";
  std::vector<DriveLetterLine> kept;
  {
    // Never waited on, never followed: anything but a regular file is no assignment.
    std::string text;
    if (readRegularFile(file, false, text) == RegularFileOpen::opened) {
      std::istringstream in(text);
      kept = parseDriveAssignment(in);
    }
  }
  const std::vector<DriveLetterLine> before = kept;
  std::vector<DriveMapEntry> map = assignDriveLetters(readMountTable(), kept);
  const bool changed = kept.size() != before.size() ||
                       !std::equal(kept.begin(), kept.end(), before.begin(), [](const DriveLetterLine& a, const DriveLetterLine& b) {
                         return a.letter == b.letter && a.hostRoot == b.hostRoot;
                       });
  if (changed && ::access(hostSystemRoot().c_str(), W_OK) == 0) {
    // Written aside and renamed durably, so a reader never sees half a file.
    std::ostringstream out;
    writeDriveAssignment(out, kept);
    replaceFileDurably(file, file + "." + std::to_string(::getpid()), out.str(), 0644);
  }
  return map;
}
