/*
 * Turns an item's statx mode and name into Windows attribute bits. The type picks the base bits;
 * name and owner write permission add to them.
 */
#include "platform/files/ItemAttributes.h"

#include <cstring>

#include "platform/files/FindData.h"

DWORD itemAttributes(const struct statx& sx, const char* name, bool reparseFolder) {
  DWORD attributes = 0;
  // The type is a value, not a set of flags: S_IFSOCK contains the bits of S_IFREG, so it is
  // compared whole.
  const mode_t type = sx.stx_mode & S_IFMT;
  if (type == S_IFDIR) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (reparseFolder) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  } else if (type == S_IFLNK) {
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  } else if (type == S_IFREG) {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
  } else {
    attributes |= FILE_ATTRIBUTE_SYSTEM;
  }
  bool dotName = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
  if (name[0] == '.' && !dotName) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (!(sx.stx_mode & S_IWUSR) && type != S_IFLNK) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}
