/*
 * Answers Win32 volume queries for mapped drives by combining the drive map, the mount table and
 * what the host reports about the block device. A query typically turns its root into a drive map
 * entry, finds the mount holding that entry's host folder, and from the mount reads the device
 * facts. A type declared in the drive map takes precedence over what the mount or device says. No
 * state is kept here between calls: the mount table is read again for each query that needs it.
 * The BOOL functions report failure through the last error, while the network-name function
 * returns its error code directly.
 */
#include "platform/drives/Volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/base/PathNames.h"
#include "platform/drives/BlockDevice.h"
#include "platform/drives/DriveAssignment.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"

namespace {

constexpr DWORD ERROR_INVALID_LEVEL_CODE = 124;

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The drive a root names ("C:\", "C:/", "C:"); null when it is not a root of a mapped drive.
const DriveMapEntry* driveOfRoot(LPCWSTR root) {
  if (!root) return nullptr;
  const std::wstring_view text(root);
  // The length limit keeps out paths below the root: "C:" and "C:/" pass, but "C:\home" is refused
  // even though its drive may be mapped.
  if (text.size() < 2 || text[1] != L':' || text.size() > 3) return nullptr;
  if (text.size() == 3 && text[2] != L'\\' && text[2] != L'/') return nullptr;
  return findDrive(text[0]);
}

// The resolved path, or the path as given when it cannot be resolved.
std::string resolved(const std::string& hostPath) {
  std::string path = realPath(hostPath);
  return path.empty() ? hostPath : path;
}

// The mount a drive lives on, from the (possibly fixture) mount table.
bool mountOfDrive(const DriveMapEntry& drive, MountEntry& mount) {
  const std::vector<MountEntry> table = readMountTable();
  // The resolved path comes first, so a drive root that is a symbolic link is matched to the mount
  // its target lives on, not the one holding the link. The path as configured is tried only when
  // that finds nothing.
  const MountEntry* found = mountContaining(table, resolved(drive.hostRoot));
  if (!found) found = mountContaining(table, drive.hostRoot);
  if (!found) return false;
  // The entry is copied out because found points into the local table, which is gone after the
  // return.
  mount = *found;
  return true;
}

std::string upperCase(std::string text) {
  // The unsigned char parameter matters: passing a negative char to toupper is undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Copies text with its NUL into a buffer of size characters; false when it does not fit.
bool copyOut(const std::wstring& text, LPWSTR buffer, DWORD size) {
  if (text.size() + 1 > size) return false;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = L'\0';
  return true;
}

// Unlike copyOut, cuts text that is too long and still ends it with a NUL. With size 4, "DATA1"
// becomes "DAT". A size of 0 writes nothing, which also keeps size - 1 from wrapping round.
void copyCut(const std::wstring& text, LPWSTR buffer, DWORD size) {
  if (size == 0) return;
  const size_t length = std::min<size_t>(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), buffer);
  buffer[length] = L'\0';
}

// "server:/export/dir" (NFS, sshfs) or "//server/share" (CIFS) as "\\server\export\dir".
std::wstring uncOfSource(const std::string& source) {
  std::string unc;
  if (source.compare(0, 2, "//") == 0) {
    unc = source;
  } else {
    const auto colon = source.find(':');
    if (colon == std::string::npos) return std::wstring();
    // A slash is added only when the remote path lacks one: "srv:/export" gives "//srv/export" and
    // "srv:data" gives "//srv/data". A source with neither a leading "//" nor a colon gives an
    // empty string, which the caller takes as having no network name.
    unc = "//" + source.substr(0, colon) + (source.size() > colon + 1 && source[colon + 1] == '/' ? "" : "/") +
          source.substr(colon + 1);
  }
  while (unc.size() > 2 && unc.back() == '/') unc.pop_back();
  std::wstring wide = hostNameToWide(unc);  // maps "\" in names; "/" become separators below
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

}  // namespace

DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer) {
  const std::vector<DriveMapEntry>& map = driveMap();
  // Each root takes four characters, its NUL included, and the list ends with one more. Two drives
  // need 9 and the successful return is 8; an empty map needs 1 and returns 0.
  const DWORD needed = static_cast<DWORD>(map.size() * 4 + 1);
  if (!buffer || bufferLength < needed) return needed;
  LPWSTR out = buffer;
  for (const DriveMapEntry& drive : map) {
    *out++ = drive.letter;
    *out++ = L':';
    *out++ = L'\\';
    *out++ = L'\0';
  }
  *out = L'\0';
  SetLastError(ERROR_SUCCESS);
  return needed - 1;
}

UINT GetDriveTypeW(LPCWSTR rootPathName) {
  const DriveMapEntry* drive = driveOfRoot(rootPathName);
  if (!drive) return DRIVE_NO_ROOT_DIR;
  std::string type = drive->type;
  MountEntry mount;
  // Only an undeclared type is worked out from the mount; a drive whose mount is not found counts
  // as fixed.
  if (type.empty()) type = mountOfDrive(*drive, mount) ? driveTypeOf(mount) : "fixed";
  if (type == "fixed") return DRIVE_FIXED;
  if (type == "removable" || type == "removable-usb") return DRIVE_REMOVABLE;
  if (type == "remote") return DRIVE_REMOTE;
  if (type == "cdrom") return DRIVE_CDROM;
  if (type == "ramdisk") return DRIVE_RAMDISK;
  return DRIVE_UNKNOWN;
}

BOOL GetVolumeInformationW(LPCWSTR rootPathName, LPWSTR volumeNameBuffer, DWORD volumeNameSize,
                           DWORD* volumeSerialNumber, DWORD* maximumComponentLength, DWORD* fileSystemFlags,
                           LPWSTR fileSystemNameBuffer, DWORD fileSystemNameSize) {
  const DriveMapEntry* drive = driveOfRoot(rootPathName);
  if (!drive) return fail(ERROR_PATH_NOT_FOUND);
  struct statvfs space;
  // This call also succeeds on a plain file, so the folder check after it is still needed to
  // refuse a drive root that is no folder.
  if (::statvfs(drive->hostRoot.c_str(), &space) != 0) return fail(ERROR_NOT_READY);
  if (driveRootError(drive->hostRoot) == ENOTDIR) return fail(ERROR_DIRECTORY);
  MountEntry mount;
  const bool mounted = mountOfDrive(*drive, mount);
  BlockDeviceFacts facts;
  const bool device = mounted && readBlockDeviceFacts(mount, facts);
  // A file system's label describes the drive only when the drive's folder is the mount point
  // itself and the mount shows the file system from its root. A drive on a subfolder gets its host
  // folder as label instead.
  const bool wholeFileSystem = mounted && mount.mountPoint == resolved(drive->hostRoot) && mount.root == "/";
  std::string label = device && wholeFileSystem ? fileSystemLabel(facts.name) : std::string();
  if (label.empty()) label = drive->hostRoot;
  // This is the only output that can fail for lack of room, so it is written first: on failure the
  // other outputs are still untouched. "EXT4" needs a size of at least 5.
  if (fileSystemNameBuffer &&
      !copyOut(hostNameToWide(mounted ? upperCase(mount.fsType) : std::string("UNKNOWN")), fileSystemNameBuffer,
               fileSystemNameSize))
    return fail(ERROR_BAD_LENGTH);
  if (volumeNameBuffer) copyCut(hostNameToWide(label), volumeNameBuffer, volumeNameSize);
  // facts.name is used only when the device facts were read; otherwise the serial is 0.
  if (volumeSerialNumber) *volumeSerialNumber = device ? serialFromUuid(fileSystemUuid(facts.name)) : 0;
  if (maximumComponentLength) *maximumComponentLength = static_cast<DWORD>(space.f_namemax);
  if (fileSystemFlags) {
    *fileSystemFlags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK |
                       FILE_SUPPORTS_SPARSE_FILES | FILE_SUPPORTS_REPARSE_POINTS;
    if (space.f_flag & ST_RDONLY) *fileSystemFlags |= FILE_READ_ONLY_VOLUME;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetVolumeLabelW(LPCWSTR, LPCWSTR) { return fail(ERROR_NOT_SUPPORTED); }

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes) {
  std::string hostPath = ".";
  // A null or empty name leaves "." in place, the current folder. When translation fails,
  // toHostPath has already set the last error.
  if (directoryName && *directoryName && !toHostPath(directoryName, hostPath)) return FALSE;
  struct statvfs space;
  if (::statvfs(hostPath.c_str(), &space) != 0) {
    setLastErrorForPath(errno, hostPath);
    return FALSE;
  }
  // Widening before the multiplication keeps large volumes from overflowing: 2,000,000 blocks of
  // 4096 bytes are 8,192,000,000 bytes. f_bavail leaves out blocks reserved for privileged users,
  // which f_bfree below includes, so the two free figures can differ.
  if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = ULONGLONG(space.f_bavail) * space.f_frsize;
  if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = ULONGLONG(space.f_blocks) * space.f_frsize;
  if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = ULONGLONG(space.f_bfree) * space.f_frsize;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD WNetGetUniversalNameW(LPCWSTR localPath, DWORD infoLevel, LPVOID buffer, DWORD* bufferSize) {
  // A null buffer is accepted with a size of 0, which lets a caller ask for the size needed and
  // get it back with ERROR_MORE_DATA.
  if (!localPath || !bufferSize || (*bufferSize && !buffer)) return ERROR_INVALID_PARAMETER;
  if (infoLevel != UNIVERSAL_NAME_INFO_LEVEL && infoLevel != REMOTE_NAME_INFO_LEVEL) return ERROR_INVALID_LEVEL_CODE;
  const std::wstring_view path(localPath);
  const DriveMapEntry* drive = path.size() >= 2 && path[1] == L':' ? findDrive(path[0]) : nullptr;
  MountEntry mount;
  if (!drive || !mountOfDrive(*drive, mount) || !isNetworkFileSystem(mount.fsType)) return ERROR_NOT_CONNECTED;
  // The drive may be a folder inside the mount: its part below the mount point joins the share.
  std::string inside = resolved(drive->hostRoot).substr(mount.mountPoint == "/" ? 0 : mount.mountPoint.size());
  std::wstring connection = uncOfSource(mount.source);
  if (connection.empty()) return ERROR_NOT_CONNECTED;
  std::wstring insideWide = hostNameToWide(inside);
  std::replace(insideWide.begin(), insideWide.end(), L'/', L'\\');
  // For a source "srv:/export" mounted at /mnt/nas and a drive root /mnt/nas/team, inside is
  // "/team" and the connection becomes "\\srv\export\team".
  connection += insideWide;
  std::wstring remaining(path.substr(2));
  std::replace(remaining.begin(), remaining.end(), L'/', L'\\');
  // A bare "N:" has nothing after the colon, so it is treated as the drive's root.
  if (remaining.empty()) remaining = L"\\";
  const std::wstring universal = connection + remaining;
  const bool remote = infoLevel == REMOTE_NAME_INFO_LEVEL;
  const size_t header = remote ? sizeof(REMOTE_NAME_INFOW) : sizeof(UNIVERSAL_NAME_INFOW);
  // The size is in bytes and counts a NUL for each string. With connection "\\srv\export" (12
  // characters) and remaining "\a" (2), the universal name has 14, so the remote level needs 15 +
  // 13 + 3 = 31 characters after the record.
  size_t needed = header + (universal.size() + 1) * sizeof(wchar_t);
  if (remote) needed += (connection.size() + 1 + remaining.size() + 1) * sizeof(wchar_t);
  if (*bufferSize < needed) {
    *bufferSize = static_cast<DWORD>(needed);
    return ERROR_MORE_DATA;
  }
  auto* strings = reinterpret_cast<wchar_t*>(static_cast<char*>(buffer) + header);
  // Copies one string behind the record and returns its start. strings is captured by reference,
  // so each call continues where the last one ended; the total must match needed above.
  auto place = [&strings](const std::wstring& text) {
    wchar_t* start = strings;
    std::copy(text.begin(), text.end(), strings);
    strings[text.size()] = L'\0';
    strings += text.size() + 1;
    return start;
  };
  if (remote) {
    auto* info = static_cast<REMOTE_NAME_INFOW*>(buffer);
    info->lpUniversalName = place(universal);
    info->lpConnectionName = place(connection);
    info->lpRemainingPath = place(remaining);
  } else {
    static_cast<UNIVERSAL_NAME_INFOW*>(buffer)->lpUniversalName = place(universal);
  }
  return ERROR_SUCCESS;
}

BOOL queryStorageDeviceDescriptor(LPCWSTR rootPathName, StorageDeviceDescriptor* descriptor) {
  if (!descriptor) return fail(ERROR_INVALID_PARAMETER);
  *descriptor = StorageDeviceDescriptor();
  const DriveMapEntry* drive = driveOfRoot(rootPathName);
  if (!drive) return fail(ERROR_FILE_NOT_FOUND);
  MountEntry mount;
  const bool mounted = mountOfDrive(*drive, mount);
  // Either sign of a network drive is enough: the declared type, or the file system actually
  // mounted there.
  if (drive->type == "remote" || (mounted && isNetworkFileSystem(mount.fsType))) return fail(ERROR_NOT_SUPPORTED);
  BlockDeviceFacts facts;
  const bool device = mounted && readBlockDeviceFacts(mount, facts);
  const std::string& type = drive->type;
  const bool declaredRemovable = type == "removable" || type == "removable-usb" || type == "cdrom";
  // A drive declared removable or CD is answered even without a readable block device; the
  // remaining fields then come from the facts as they stand.
  if (!device && !declaredRemovable) return fail(ERROR_NOT_SUPPORTED);
  // A declared type settles this alone: "fixed" gives false even when the device reports removable
  // media. The device's own flag counts only when no type is declared.
  descriptor->removableMedia = type.empty() ? facts.removableMedia : declaredRemovable;
  descriptor->busType = facts.busType;
  if (type == "removable-usb") descriptor->busType = BusTypeUsb;
  // A drive declared plain "removable" never reports the USB bus, even on a USB device; that takes
  // "removable-usb". Other bus types pass through unchanged.
  if (type == "removable" && descriptor->busType == BusTypeUsb) descriptor->busType = BusTypeUnknown;
  descriptor->vendorId = facts.vendor;
  descriptor->productId = facts.product;
  descriptor->productRevision = facts.revision;
  descriptor->serialNumber = facts.serial;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
