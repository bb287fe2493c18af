#pragma once
// The host's mount table (/proc/self/mountinfo), parsed into one record per mount, and the
// relocatable host roots (mount table, sysfs, device folder) that tests point at fixtures.
#include <iosfwd>
#include <string>
#include <vector>

struct statx;

struct MountEntry {
  unsigned major = 0;       // device numbers of the mounted file system
  unsigned minor = 0;
  std::string root;         // the folder of the file system mounted here ("/" for a whole one)
  std::string mountPoint;   // host path, escapes decoded
  std::string fsType;       // "ext4", "nfs4", "fuse.sshfs", ...
  std::string source;       // "/dev/sda1", "server:/export", "tmpfs", ...
};

// Parses mountinfo text; malformed lines are skipped. Octal escapes (\040) are decoded.
std::vector<MountEntry> parseMountInfo(std::istream& in);

// The mount table of the host (or of the fixture file set for tests); empty when unreadable.
std::vector<MountEntry> readMountTable();

// The mount whose mount point is the longest prefix of hostPath (an absolute, normalised
// path); null when none (an empty table).
const MountEntry* mountContaining(const std::vector<MountEntry>& table, const std::string& hostPath);

// True for a network file system (nfs, nfs4, cifs, smb3, smbfs, fuse.sshfs).
bool isNetworkFileSystem(const std::string& fsType);

// Whether the table names hostPath (absolute, normalised) as a mount point.
bool isMountPointIn(const std::vector<MountEntry>& table, const std::string& hostPath);

// Whether a folder is the root of a mount (a mount point or a drive's root, never entered by a
// walk that stays on one file system). sx is the folder's statx record; where the kernel
// reports the mount-root attribute (Linux 5.8 on) that answers, else the host's mount table
// does, for the folder `name` in the open folder dirFd (AT_FDCWD: name is the path).
// A folder on another device that is no mount point (a btrfs subvolume never mounted on its
// own) is not a mount point.
bool isMountPoint(const struct statx& sx, int dirFd, const char* name);
// The same for a host path (links not followed); false when it cannot be examined.
bool isMountPoint(const std::string& hostPath);

// Where the host facts are read. Defaults: /proc/self/mountinfo, /sys, /dev. Tests set
// fixture locations; an empty string restores the default.
struct HostFactRoots {
  std::string mountInfo;
  std::string sysfs;
  std::string dev;
};
HostFactRoots hostFactRoots();
void setHostFactRootsForTests(const HostFactRoots& roots);
