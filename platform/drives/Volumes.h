#pragma once
// Volume facts of the mapped drives: the drive list, drive types, volume information, free
// space, the network name of a remote drive and the storage-device query.
#include <string>
#include <string_view>

#include "platform/base/Types.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x00000001;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x00000002;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x00000004;
constexpr DWORD FILE_SUPPORTS_SPARSE_FILES = 0x00000040;
constexpr DWORD FILE_SUPPORTS_REPARSE_POINTS = 0x00000080;
constexpr DWORD FILE_READ_ONLY_VOLUME = 0x00080000;

constexpr DWORD UNIVERSAL_NAME_INFO_LEVEL = 1;
constexpr DWORD REMOTE_NAME_INFO_LEVEL = 2;
constexpr DWORD ERROR_NOT_CONNECTED = 2250;

struct UNIVERSAL_NAME_INFOW {
  LPWSTR lpUniversalName;
};
struct REMOTE_NAME_INFOW {
  LPWSTR lpUniversalName;
  LPWSTR lpConnectionName;
  LPWSTR lpRemainingPath;
};

// The roots of all mapped drives, in letter order, as "C:\" NUL "D:\" NUL NUL. Returns the
// characters written without the final NUL, or, when bufferLength is too small, the length
// needed including it (nothing written).
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer);

// The type of a drive root ("C:\"): the drive map's type; DRIVE_NO_ROOT_DIR for an unmapped
// letter or a path that is not a drive root.
UINT GetDriveTypeW(LPCWSTR rootPathName);

// Volume facts of a drive root: label (the file system's label when the drive is a whole file
// system that has one, else the drive's host folder), serial (low 32 bits of the file
// system's UUID, else 0), maximum name length, flags and the file-system name in upper case
// ("EXT4"). Any output may be null. FALSE with ERROR_PATH_NOT_FOUND for an unmapped drive,
// ERROR_NOT_READY when the drive's folder is missing, ERROR_DIRECTORY when it is no folder
// (a file given as a drive in KESTRIX_DRIVES), ERROR_BAD_LENGTH when the file-system
// name does not fit. A label longer than its buffer is cut.
BOOL GetVolumeInformationW(LPCWSTR rootPathName, LPWSTR volumeNameBuffer, DWORD volumeNameSize,
                           DWORD* volumeSerialNumber, DWORD* maximumComponentLength, DWORD* fileSystemFlags,
                           LPWSTR fileSystemNameBuffer, DWORD fileSystemNameSize);

// Changing a label is not available: FALSE with ERROR_NOT_SUPPORTED.
BOOL SetVolumeLabelW(LPCWSTR rootPathName, LPCWSTR volumeName);

// Space of the file system holding a folder (null: the current folder), in bytes.
BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes);

// The network name of a path on a remote drive ("\\server\export\dir"), at the universal or the
// remote-name level; the strings follow the record in the buffer (size in bytes).
// ERROR_NOT_CONNECTED for a path on a drive that is not a network file system, ERROR_MORE_DATA
// (with the size needed) when the buffer is too small, ERROR_INVALID_LEVEL for other levels.
DWORD WNetGetUniversalNameW(LPCWSTR localPath, DWORD infoLevel, LPVOID buffer, DWORD* bufferSize);

// What the storage-device query answers for the device under a drive: removable media, the
// bus (7 for USB; see BlockDevice.h) and the identity texts as the device gives them (blanks
// kept, bytes as read).
struct StorageDeviceDescriptor {
  bool removableMedia = false;
  DWORD busType = 0;
  std::string vendorId;
  std::string productId;
  std::string productRevision;
  std::string serialNumber;
};

// Queries the device under a drive root ("C:\" or "C:"). The drive map's type decides
// removable media for removable and CD drives ("removable-usb": removable on bus 7 whatever
// the host says). FALSE with ERROR_FILE_NOT_FOUND for an unmapped drive, ERROR_NOT_SUPPORTED
// for a network drive or a fixed drive with no block device (tmpfs, overlay).
BOOL queryStorageDeviceDescriptor(LPCWSTR rootPathName, StorageDeviceDescriptor* descriptor);
