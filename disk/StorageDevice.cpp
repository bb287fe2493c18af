/*
 * Asks the platform layer to describe the device under a drive, then passes each of its identity
 * texts through deviceText for trimming and decoding before handing them out.
 */
#include "disk/StorageDevice.h"

#include <exception>

#include "framework/TextConversion.h"
#include "platform/base/Names.h"
#include "platform/drives/Volumes.h"

std::wstring deviceText(const std::string& bytes) {
  const auto first = bytes.find_first_not_of(' ');
  if (first == std::string::npos) return std::wstring();
  // A non-blank was found, so the second search succeeds too. For "  AB 1 " the first is at 2 and
  // the last at 5, which keeps four characters, the inner blank included.
  const std::string trimmed = bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
  try {
    return utf8ToWide(trimmed);
  } catch (const std::exception&) {
    // A device with a garbled identity must not stop the drive from being recorded.
    return hostNameToWide(trimmed);
  }
}

bool queryStorageDevice(const std::wstring& root, bool& removable, int& busType, std::wstring& vendor,
                        std::wstring& product, std::wstring& revision, std::wstring& serial) {
  removable = false;
  StorageDeviceDescriptor descriptor;
  if (!queryStorageDeviceDescriptor(root.substr(0, 2).c_str(), &descriptor)) return false;
  removable = descriptor.removableMedia;
  busType = static_cast<int>(descriptor.busType);
  vendor = deviceText(descriptor.vendorId);
  product = deviceText(descriptor.productId);
  revision = deviceText(descriptor.productRevision);
  serial = deviceText(descriptor.serialNumber);
  return true;
}
