#pragma once
// The attribute bits of a file-system item, the same for find-file entries and for
// GetFileAttributesW.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/base/Types.h"

// DIRECTORY, with REPARSE_POINT when reparseFolder (a mount point or another drive's root, as
// the caller determined); REPARSE_POINT alone for a link; ARCHIVE for a regular file; SYSTEM for
// a FIFO, socket or device; HIDDEN for a name with a leading "." other than "." and "..";
// READONLY when the owner cannot write (never for a link).
DWORD itemAttributes(const struct statx& sx, const char* name, bool reparseFolder);
