#pragma once
// Facts about the block device under a mount, read from sysfs and the device folder's
// udev links (both relocatable through setHostFactRootsForTests).
#include <string>

#include "platform/base/Types.h"
#include "platform/drives/MountTable.h"

// Storage bus numbers as the storage-device query reports them.
constexpr DWORD BusTypeUnknown = 0;
constexpr DWORD BusTypeScsi = 1;
constexpr DWORD BusTypeAtapi = 2;
constexpr DWORD BusTypeAta = 3;
constexpr DWORD BusTypeUsb = 7;
constexpr DWORD BusTypeSata = 11;
constexpr DWORD BusTypeSd = 12;
constexpr DWORD BusTypeMmc = 13;
constexpr DWORD BusTypeVirtual = 14;
constexpr DWORD BusTypeFileBackedVirtual = 15;
constexpr DWORD BusTypeNvme = 17;

struct BlockDeviceFacts {
  std::string name;          // kernel name of the mounted device ("sdb1")
  bool removableMedia = false;
  bool optical = false;
  DWORD busType = BusTypeUnknown;
  std::string vendor;        // as sysfs gives them, blanks kept (the caller trims)
  std::string product;
  std::string revision;
  std::string serial;
};

// Reads the facts of the device a mount lives on. False when the mount has no block device
// in sysfs (tmpfs, overlay, network file systems).
bool readBlockDeviceFacts(const MountEntry& mount, BlockDeviceFacts& out);

// The file-system label and UUID of a block device, from <dev>/disk/by-label and
// <dev>/disk/by-uuid; empty when there is none.
std::string fileSystemLabel(const std::string& deviceName);
std::string fileSystemUuid(const std::string& deviceName);

// The low 32 bits of a UUID text (its last eight hexadecimal digits; "ABCD-1234" gives
// 0xABCD1234); 0 when there are none.
DWORD serialFromUuid(const std::string& uuid);
