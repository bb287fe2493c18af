#pragma once
// Translation between the program's Windows-form paths and host paths, and the drive map.
//
// A Windows-form path is either in drive form ("C:\home\ann", "c:/home") on a mapped drive,
// or a native absolute path ("/tmp/x", "\tmp\x"); "\" and "/" both separate its parts, and
// "." and ".." are resolved by name, never above the drive's or the host's root, as Windows does.
// Names are translated with the reversible name mapping (Names.h).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

struct DriveMapEntry {
  wchar_t letter;        // upper case 'A'-'Z'
  std::string hostRoot;  // absolute host folder, no trailing "/" except for "/" itself
  std::string type;      // fixed, removable, removable-usb, remote, cdrom or ramdisk
};

// The drive map: KESTRIX_DRIVES when set ("C=/srv/a;E=/media/stick:removable-usb"), else the
// installed source's map, else the mount table's (DriveAssignment.h). Computed once per process.
const std::vector<DriveMapEntry>& driveMap();

// Installs the function that computes the map when KESTRIX_DRIVES is not set (the mount-table
// reader). Takes effect at the next computation of the map.
void setDefaultDriveMapSource(std::function<std::vector<DriveMapEntry>()> source);

// Computes the map again (KESTRIX_DRIVES read again). Tests only: references returned by
// driveMap() before are invalidated.
void resetDriveMapForTests();
// Changes whenever the map may have changed since (never 0), so that what is worked out from
// the map can be kept until then.
std::uint64_t driveMapGeneration();

// A KESTRIX_DRIVES entry that gives no drive: the entry and why.
struct DriveMapProblem {
  std::string entry;
  std::string reason;
};

// Parses a KESTRIX_DRIVES value. Empty entries are passed over; a malformed entry, or one
// whose letter an earlier entry took, is skipped and, when skipped is given, added to it.
std::vector<DriveMapEntry> parseDriveMap(std::string_view text, std::vector<DriveMapProblem>* skipped = nullptr);

// 0 when a drive's host root is a folder that can be reached (links followed); else why
// not, as an errno value (ENOTDIR for an item that is no folder).
int driveRootError(const std::string& hostRoot);

// One line for each KESTRIX_DRIVES entry that gives no usable drive: the entries the parser
// skips, then those whose folder is missing, is no folder or cannot be reached (each group in
// the value's order), each with why ("KESTRIX_DRIVES entry "E=/media/stik" is not used: the folder
// /media/stik does not exist"). Empty when the variable is not set or every entry is used.
std::vector<std::wstring> unusedDriveEntries();

// The mapped drive of a letter (either case), or null.
const DriveMapEntry* findDrive(wchar_t letter);

// The host path of a Windows-form path. False with the last error set when the path cannot be
// translated: ERROR_PATH_NOT_FOUND for a drive that is not mapped or a network (UNC) path,
// ERROR_INVALID_NAME for a character with no host form. A relative path stays relative.
bool toHostPath(std::wstring_view windowsPath, std::string& hostPath);
// As above; an empty string when the path cannot be translated.
std::string toHostPath(std::wstring_view windowsPath);

// The Windows form of a host path: drive form on the mapped drive with the longest matching
// root, else the native path with its "/" separators.
std::wstring toWindowsPath(std::string_view hostPath);
