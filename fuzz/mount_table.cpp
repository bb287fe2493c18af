// Mount-table lines (/proc/self/mountinfo, or a fixture) as the drive map reads them: every
// entry parsed is found again by its own mount point, and letters are assigned once each.
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/DriveAssignment.h"
#include "platform/MountTable.h"

// Device facts come from an empty stand-in for /sys and /dev, never from the host.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char scratch[] = "/tmp/fuzz_drive_facts.XXXXXX";
  if (::mkdtemp(scratch) == nullptr) fuzzFailure("no scratch folder");
  std::atexit([] { ::rmdir(scratch); });
  setHostFactRootsForTests({std::string(scratch) + "/mountinfo", scratch, scratch});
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
  unsigned mapped = 0;
  for (const DriveMapEntry& entry : map) {
    if (entry.letter < L'A' || entry.letter > L'Z') fuzzFailure("a mapped letter outside A..Z");
    if (mapped & (1u << (entry.letter - L'A'))) fuzzFailure("a letter mapped twice");
    mapped |= 1u << (entry.letter - L'A');
  }
  return 0;
}
