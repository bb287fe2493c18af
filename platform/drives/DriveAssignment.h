#pragma once
// The default drive map: drive letters for the host's mounts, kept in <system root>/drives so
// that a mount keeps its letter from run to run.
//
// "/" is C: (kept as "C=/"). A mount qualifies when its source is a device under /dev, it is a
// ZFS dataset or a network file system. Mounts under /proc, /sys, /dev, /run (except sticks that
// udisks mounts under /run/media/<user>/, which are removable drives) or /snap get none, nor does
// a mount hidden by a later one at the same point, nor a file mounted over a file, nor a bind
// mount: the same device and the same mounted folder (mount root) as a mount that already has a
// letter. Btrfs subvolumes of one
// device (another mount root) each get their own. A mount named in the kept assignment takes its
// letter again; the others take the first letter from D: on that no kept entry names, in
// mount-table order; when none is left, the letter of a kept entry whose folder is not mounted
// now is reused (oldest line first).
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"

struct DriveLetterLine {
  wchar_t letter;
  std::string hostRoot;
};

// Reads "LETTER=HOSTFOLDER" lines (CR LF or LF); malformed lines and repeated letters are skipped.
std::vector<DriveLetterLine> parseDriveAssignment(std::istream& in);
// Writes the lines (LF ends), leaving out a folder with a line feed or a final carriage return.
void writeDriveAssignment(std::ostream& out, const std::vector<DriveLetterLine>& lines);

// The map for a mount table and a kept assignment (sorted by letter); kept receives the
// assignment to keep (the old lines plus the new letters).
std::vector<DriveMapEntry> assignDriveLetters(const std::vector<MountEntry>& mounts,
                                              std::vector<DriveLetterLine>& kept);

// The drive type of a mount: "remote", "cdrom", "removable-usb", "removable", "ramdisk" or "fixed".
std::string driveTypeOf(const MountEntry& mount);

// The default map of this host: reads the mount table and <system root>/drives, and writes the
// file back when it changed and this process may write the system root.
std::vector<DriveMapEntry> mountTableDriveMap();
