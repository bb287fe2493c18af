// Mount-table lines (/proc/self/mountinfo, or a fixture) as the drive map reads them: every
// entry parsed is found again by its own mount point, and letters are assigned once each.
#include <sstream>
#include <string>
#include <vector>

#include "DriveFacts.h"
#include "FuzzSupport.h"
#include "platform/drives/DriveAssignment.h"
#include "platform/drives/MountTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useEmptyDeviceFacts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<MountEntry> table = parseMountInfo(in);
  for (const MountEntry& entry : table) {
    isNetworkFileSystem(entry.fsType);
    if (!entry.mountPoint.empty() && entry.mountPoint[0] == '/') {
      if (!isMountPointIn(table, entry.mountPoint)) fuzzFailure("a mount point is not found in its table");
      if (mountContaining(table, entry.mountPoint) == nullptr) fuzzFailure("no mount contains a mount point");
    }
  }
  std::vector<DriveLetterLine> kept;
  const std::vector<DriveMapEntry> map = assignDriveLetters(table, kept);
  expectEachLetterOnce(map);
  return 0;
}
