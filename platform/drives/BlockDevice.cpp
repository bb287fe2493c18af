/*
 * Looks up a mount's block device in sysfs and gathers what the system tells about it. The device
 * number, or failing that the source name, leads to the device's folder; from a partition the way
 * goes up to the whole disk, whose path gives the bus and whose attributes give the rest. A
 * missing attribute reads as empty, so facts can be partly filled. Labels and UUIDs come from
 * udev's links instead, matched by the device's kernel name. Nothing is cached between calls.
 */
#include "platform/drives/BlockDevice.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "platform/base/PathNames.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A sysfs attribute without its line end; empty when missing.
std::string attribute(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // Reads up to a null character, not a line feed, so text of several lines stays whole and only
  // the line ends at its tail are cut.
  if (!in || !std::getline(in, text, '\0')) return std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The order of names is the order of preference; an empty attribute counts as missing and the next
// one is tried.
std::string firstAttribute(const std::string& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string value = attribute(folder + "/" + name);
    if (!value.empty()) return value;
  }
  return std::string();
}

// The sysfs folder of the mounted block device (a partition or a whole disk).
std::string blockFolder(const MountEntry& mount, const std::string& sysfs) {
  // The entry is a link, and it is resolved because the callers read the bus and the parent disk
  // from the real path.
  std::string folder = realPath(sysfs + "/dev/block/" + std::to_string(mount.major) + ":" +
                                std::to_string(mount.minor));
  // File systems such as Btrfs report a device number that has no entry in sysfs, so the source
  // name is used. It may itself be a link, as /dev/mapper names are, and is resolved to the kernel
  // name first.
  if (folder.empty() && mount.source.compare(0, 5, "/dev/") == 0) {
    const std::string device = realPath(mount.source);
    folder = realPath(sysfs + "/class/block/" + baseName(device.empty() ? mount.source : device));
  }
  return folder;
}

DWORD busTypeOf(const std::string& diskFolder) {
  struct Marker {
    const char* text;
    DWORD bus;
  };
  // The first match wins, so the order matters. USB and SATA disks also have a "/host" folder in
  // their path; a path with both "/usb1" and "/host6" must give USB, which is why "/host" comes
  // last.
  static const Marker markers[] = {{"/usb", BusTypeUsb},     {"/nvme", BusTypeNvme},
                                   {"/mmc", BusTypeMmc},     {"/ata", BusTypeSata},
                                   {"/virtio", BusTypeVirtual}, {"/virtual/block/loop", BusTypeFileBackedVirtual},
                                   {"/host", BusTypeScsi}};
  for (const Marker& marker : markers)
    if (diskFolder.find(marker.text) != std::string::npos) return marker.bus;
  return BusTypeUnknown;
}

// A USB device's serial sits on the USB device folder, an ancestor of the disk.
std::string usbSerial(std::string folder, const std::string& sysfs) {
  while (folder.size() > sysfs.size() && folder != "/") {
    // Stops at the nearest USB device, even when it has no serial; climbing further would reach
    // the hub and return the hub's.
    if (exists(folder + "/idVendor")) return attribute(folder + "/serial");
    folder = parentOf(folder);
  }
  return std::string();
}

std::string decodeUdevEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "My\x20Disk" becomes "My Disk". An escape that is cut short or has other digits is copied as
    // it stands.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The name of the link in <dev>/disk/<kind> that points at the device, decoded.
std::string linkNameFor(const std::string& kind, const std::string& deviceName) {
  if (deviceName.empty()) return std::string();
  const std::string folder = hostFactRoots().dev + "/disk/" + kind;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return std::string();
  char target[PATH_MAX];
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string link = folder + "/" + entry->d_name;
    // readlink writes no terminator, so the text is built from the length. Entries that are no
    // links, such as "." and "..", fail here and are skipped.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    // Targets are relative, such as "../../sdb1", so only the last part is compared.
    if (baseName(std::string(target, static_cast<size_t>(length))) == deviceName) return decodeUdevEscapes(entry->d_name);
  }
  return std::string();
}

}  // namespace

bool readBlockDeviceFacts(const MountEntry& mount, BlockDeviceFacts& out) {
  out = BlockDeviceFacts();
  // Resolved so that it is a true prefix of the device paths; usbSerial compares lengths with it
  // to know where to stop climbing.
  const std::string sysfs = realPath(hostFactRoots().sysfs);
  if (sysfs.empty()) return false;
  const std::string block = blockFolder(mount, sysfs);
  if (block.empty()) return false;
  out.name = baseName(block);
  // Only a partition's folder has this entry, and it lies inside its disk's folder: ".../sdb/sdb1"
  // leads to ".../sdb".
  const std::string disk = exists(block + "/partition") ? parentOf(block) : block;
  const std::string device = disk + "/device";
  out.removableMedia = attribute(disk + "/removable") == "1";
  out.busType = busTypeOf(disk);
  out.optical = baseName(disk).compare(0, 2, "sr") == 0 || attribute(device + "/type") == "5";
  out.vendor = attribute(device + "/vendor");
  out.product = attribute(device + "/model");
  out.revision = firstAttribute(device, {"rev", "firmware_rev"});
  out.serial = firstAttribute(device, {"serial"});
  if (out.serial.empty()) out.serial = attribute(disk + "/serial");
  // The last resort, and for USB only, since the search looks for a USB device folder above the
  // disk.
  if (out.serial.empty() && out.busType == BusTypeUsb) out.serial = usbSerial(disk, sysfs);
  return true;
}

std::string fileSystemLabel(const std::string& deviceName) { return linkNameFor("by-label", deviceName); }

std::string fileSystemUuid(const std::string& deviceName) { return linkNameFor("by-uuid", deviceName); }

DWORD serialFromUuid(const std::string& uuid) {
  std::string digits;
  for (char c : uuid)
    if (isxdigit(static_cast<unsigned char>(c))) digits += c;
  if (digits.empty()) return 0;
  // Eight digits fill exactly 32 bits, so the conversion cannot overflow: a text ending in
  // "56789abcdef0" gives 0x9ABCDEF0. Shorter texts are used whole.
  if (digits.size() > 8) digits = digits.substr(digits.size() - 8);
  return static_cast<DWORD>(std::stoul(digits, nullptr, 16));
}
