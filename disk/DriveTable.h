#pragma once
// DriveTable: the disk store's map of mounted drives, one DriveRecord each, keyed by the
// drive's root in UTF-8. Filled on the main thread at start-up (discoverDrives) before any
// scan runs; only read afterwards, by every thread, without a lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "disk/DriveRecord.h"

class GlobalData;
class LoadingDialog;

// The DJB2 hash of a text's bytes (5381, then times 33 plus each byte), the hash of drive
// roots in UTF-8 wherever they key a table.
struct Djb2Hash {
  std::size_t operator()(std::string_view bytes) const noexcept;
};

class DriveTable {
 public:
  // Drive root in UTF-8 ("C:\") to its record; the map owns the records.
  using DriveMap = std::unordered_map<std::string, std::unique_ptr<DriveRecord>, Djb2Hash>;

  // The records it makes belong to store (DriveRecord::store).
  explicit DriveTable(GlobalData& store) : store_(store) {}
  DriveTable(const DriveTable&) = delete;
  DriveTable& operator=(const DriveTable&) = delete;

  // Finds the mapped drives and records them, reporting progress in the dialog (may be null).
  // Each KESTRIX_DRIVES entry that gives no usable drive is logged as a warning with why.
  void discoverDrives(LoadingDialog* dialog);
  // Records one drive: its network name, or its device facts (a removable drive with
  // removable media on another bus than USB is dropped), its description and its space.
  // A root already recorded keeps its first record.
  void createDriveRecord(const std::wstring& root, const std::wstring& label, const std::wstring& fileSystemName,
                         int driveType, std::uint32_t volumeSerial);
  // The records, sorted by root in ascending order of characters; the map keeps ownership.
  std::vector<DriveRecord*> driveRecords() const;

  DriveMap driveMap;

 private:
  GlobalData& store_;
};
