// The drives file (<system root>/drives, "LETTER=HOSTFOLDER" lines) as the drive map reads it:
// the lines kept are one per letter 'A'..'Z', each a folder from "/"; written back they read
// as the same lines, and the letters assigned from them over a small mount table stay unique.
#include <sstream>
#include <string>
#include <vector>

#include "DriveFacts.h"
#include "FuzzSupport.h"
#include "platform/drives/DriveAssignment.h"
#include "platform/drives/MountTable.h"

namespace {

bool same(const std::vector<DriveLetterLine>& a, const std::vector<DriveLetterLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].letter != b[i].letter || a[i].hostRoot != b[i].hostRoot) return false;
  return true;
}

std::vector<DriveLetterLine> readBack(const std::vector<DriveLetterLine>& lines) {
  std::ostringstream out;
  writeDriveAssignment(out, lines);
  std::istringstream in(out.str());
  return parseDriveAssignment(in);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useEmptyDeviceFacts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<DriveLetterLine> lines = parseDriveAssignment(in);
  unsigned seen = 0;
  for (const DriveLetterLine& line : lines) {
    if (line.letter < L'A' || line.letter > L'Z') fuzzFailure("a letter outside A..Z");
    if (seen & (1u << (line.letter - L'A'))) fuzzFailure("a letter kept twice");
    seen |= 1u << (line.letter - L'A');
    if (line.hostRoot.empty() || line.hostRoot[0] != '/') fuzzFailure("a folder not from /");
  }
  // Written once, the lines read back the same from then on.
  const std::vector<DriveLetterLine> once = readBack(lines);
  if (!same(readBack(once), once)) fuzzFailure("the drives file does not read back as written");
  std::vector<DriveLetterLine> kept = lines;
  const std::vector<MountEntry> mounts{{8, 1, "/", "/", "ext4", "/dev/sda1"},
                                       {8, 2, "/", "/srv/data", "ext4", "/dev/sda2"},
                                       {0, 50, "/", "/net/share", "nfs4", "server:/export"}};
  const std::vector<DriveMapEntry> map = assignDriveLetters(mounts, kept);
  expectEachLetterOnce(map);
  return 0;
}
