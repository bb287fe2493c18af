// The disk store's drive map: the mapped drives, their volume and device facts.
#include "disk/DriveTable.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "disk/DiskLog.h"
#include "disk/DiskPanelLink.h"
#include "disk/LoadingDialog.h"
#include "disk/StorageDevice.h"
#include "framework/TextConversion.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "platform/base/WinError.h"
#include "platform/drives/Paths.h"
#include "platform/drives/Volumes.h"

namespace {

constexpr DWORD rootsBufferLength = 4096;
// In characters: MAX_PATH + 1, the longest volume label or file system name buffer that
// GetVolumeInformationW asks for.
constexpr DWORD nameBufferLength = 261;
constexpr DWORD universalNameBufferBytes = 1024;
constexpr int usbBus = 7;

// The universal name of a network drive; empty when it cannot be had.
std::wstring universalNameOf(const std::wstring& root) {
  // The call writes the structure and the string it points to into this one buffer, so the buffer
  // needs the structure's alignment and the name must be copied out before returning.
  alignas(REMOTE_NAME_INFOW) unsigned char buffer[universalNameBufferBytes];
  DWORD size = sizeof buffer;
  if (WNetGetUniversalNameW(root.c_str(), REMOTE_NAME_INFO_LEVEL, buffer, &size) != NO_ERROR) return std::wstring();
  const auto* info = reinterpret_cast<const REMOTE_NAME_INFOW*>(buffer);
  return info->lpUniversalName != nullptr ? std::wstring(info->lpUniversalName) : std::wstring();
}

}  // namespace

// Starts at 5381 and takes hash * 33 + byte for each byte, wrapping on overflow: "C" gives 5381 *
// 33 + 67 = 177640. The cast keeps bytes from 0x80 up, as in UTF-8 text, from being added as
// negative numbers where char is signed.
std::size_t Djb2Hash::operator()(std::string_view bytes) const noexcept {
  std::size_t hash = 5381;
  for (const char byte : bytes) hash = hash * 33 + static_cast<unsigned char>(byte);
  return hash;
}

void DriveTable::discoverDrives(LoadingDialog* dialog) {
  if (dialog) {
    dialog->setText1(L"Discovering logical disk drives");
    dialog->update();
  }
  // A KESTRIX_DRIVES entry with a typo or a missing folder would otherwise leave its drive
  // out without a word.
  for (const std::wstring& line : unusedDriveEntries()) diskLog(DiskLogKind::brown, line);
  std::vector<wchar_t> roots(rootsBufferLength, L'\0');
  const DWORD n = GetLogicalDriveStringsW(rootsBufferLength, roots.data());
  // Zero means failure; a result not below the buffer length means the list did not fit. Either
  // way no record is made and the dialog does not reach "Finished".
  if (n == 0 || n >= rootsBufferLength) return;
  if (dialog) {
    dialog->setGaugeRange(static_cast<int>(n));
    dialog->setGaugeValue(1);
  }
  int i = 0;
  // The roots lie one after another, each with its own terminator, and an empty string ends the
  // list. For "C:\" the step is 3 + 1 = 4 characters.
  for (const wchar_t* root = roots.data(); *root != L'\0'; root += std::wcslen(root) + 1, ++i) {
    const UINT driveType = GetDriveTypeW(root);
    if (dialog) {
      dialog->setText2(L"Disk " + std::wstring(root));
      dialog->setGaugeValue(i);
      dialog->processPendingEvents();
    }
    wchar_t label[nameBufferLength] = {};
    wchar_t fileSystem[nameBufferLength] = {};
    DWORD serial = 0;
    const BOOL readable =
        GetVolumeInformationW(root, label, nameBufferLength, &serial, nullptr, nullptr, fileSystem, nameBufferLength);
    if (dialog) dialog->processPendingEvents();
    // A drive whose volume cannot be read, such as a reader without a medium, gets no record.
    if (readable) createDriveRecord(root, label, fileSystem, static_cast<int>(driveType), serial);
  }
  if (dialog) {
    dialog->setText1(L"Finished");
    dialog->setText2(std::wstring());
    dialog->setGaugeValue(static_cast<int>(n));
    dialog->update();
    dialog->processPendingEvents();
  }
}

// Fills the record completely before the map takes it; an early return destroys it and leaves the
// drive out.
void DriveTable::createDriveRecord(const std::wstring& root, const std::wstring& label,
                                   const std::wstring& fileSystemName, int driveType, std::uint32_t volumeSerial) {
  auto record = std::make_unique<DriveRecord>();
  if (driveType == static_cast<int>(DRIVE_REMOTE)) {
    record->uncName = universalNameOf(root);
  } else {
    bool removable = false;
    const bool queried = queryStorageDevice(root, removable, record->busType, record->vendor, record->product,
                                            record->revision, record->serial);
    // Drops a removable drive only when the device query succeeded, confirmed it as removable and
    // reported a bus other than USB. When the query fails the drive is kept.
    if (driveType == static_cast<int>(DRIVE_REMOVABLE) && queried && removable && record->busType != usbBus) return;
  }
  record->store = &store_;
  record->root = root;
  record->label = label;
  record->fileSystemName = fileSystemName;
  record->driveType = driveType;
  record->volumeSerial = volumeSerial;
  readDriveRootIdentity(root, record->rootIdentity);
  record->description = DriveRecord::describeDevice(record->vendor, record->product, record->revision);
  ULARGE_INTEGER available{}, total{};
  // If this fails, both sizes stay 0 and the drive is still added.
  if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr)) {
    record->totalBytes = total.QuadPart;
    record->freeBytes = available.QuadPart;
  }
  driveMap.emplace(wideToUtf8(root), std::move(record));
}

// The pointers are borrowed from the map, which keeps ownership. Sorting by root gives callers an
// order that does not depend on the map's: "C:\" comes before "D:\".
std::vector<DriveRecord*> DriveTable::driveRecords() const {
  std::vector<DriveRecord*> records;
  records.reserve(driveMap.size());
  for (const auto& entry : driveMap) records.push_back(entry.second.get());
  std::sort(records.begin(), records.end(),
            [](const DriveRecord* a, const DriveRecord* b) { return a->root < b->root; });
  return records;
}
