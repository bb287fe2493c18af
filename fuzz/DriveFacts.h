#pragma once
// What the drive-map fuzz targets share: device facts from an empty stand-in for /sys and
// /dev (never the host's), and the check that a drive map gives each letter once.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/drives/DriveAssignment.h"

// Points the device facts at an empty scratch folder, removed at exit.
inline void useEmptyDeviceFacts() {
  static char scratch[] = "/tmp/fuzz_drive_facts.XXXXXX";
  if (::mkdtemp(scratch) == nullptr) fuzzFailure("no scratch folder");
  std::atexit([] { ::rmdir(scratch); });
  setHostFactRootsForTests({std::string(scratch) + "/mountinfo", scratch, scratch});
}

// Every mapped letter lies in 'A'..'Z' and comes once.
inline void expectEachLetterOnce(const std::vector<DriveMapEntry>& map) {
  unsigned mapped = 0;
  for (const DriveMapEntry& entry : map) {
    if (entry.letter < L'A' || entry.letter > L'Z') fuzzFailure("a mapped letter outside A..Z");
    if (mapped & (1u << (entry.letter - L'A'))) fuzzFailure("a letter mapped twice");
    mapped |= 1u << (entry.letter - L'A');
  }
}
