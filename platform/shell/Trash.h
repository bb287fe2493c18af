#pragma once
// The desktop trash (the freedesktop.org trash layout, as GIO and the file managers
// keep it): recycling an item, counting and emptying the trash of a drive.
//
// The home trash is "Trash" in GLib's user data folder ($XDG_DATA_HOME, default
// ~/.local/share); a drive whose root is the top of its file system also has the trashes
// "$root/.Trash/$uid" and "$root/.Trash-$uid". A drive's trashes are those on it: the home
// trash when it lies on the drive's file system, and the drive's top-folder trashes.
#include <cstdint>
#include <string>

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

constexpr DWORD SHERB_NOCONFIRMATION = 0x1;
constexpr DWORD SHERB_NOPROGRESSUI = 0x2;
constexpr DWORD SHERB_NOSOUND = 0x4;

struct SHQUERYRBINFO {
  DWORD cbSize;  // sizeof(SHQUERYRBINFO), set by the caller
  std::int64_t i64Size;
  std::int64_t i64NumItems;
};

// Moves the item `name` of the open folder parentFd, whose host path is hostPath, to the
// trash GIO chooses for it (a link is moved itself). ERROR_PATH_NOT_FOUND when hostPath no
// longer leads to that folder; ERROR_NOT_SUPPORTED when no trash can take the item, which then
// stays where it is; else the error GIO reports, mapped to a Windows number.
DWORD trashItem(int parentFd, const char* name, const std::string& hostPath);

// Counts the items of the trashes of the drive of `root` ("C:\"; null or empty: every trash):
// the entries of info/ whose item exists in files/, and the bytes of their regular files, no
// link followed. A trash is read again only when its info/ or files/ folder changed.
// S_OK; E_INVALIDARG for a null info or a wrong cbSize, or a root on no mapped drive.
HRESULT SHQueryRecycleBinW(LPCWSTR root, SHQUERYRBINFO* info);

// Empties the trashes of the drive of `root` (null or empty: every trash): every item and info
// file is removed by the delete rules; the trash folders stay. Unless SHERB_NOCONFIRMATION is
// given the confirmation hook is asked first (E_ABORT on No or when there is no hook). No
// progress window and no sound. S_OK, or the first failure as a result code.
HRESULT SHEmptyRecycleBinW(void* window, LPCWSTR root, DWORD flags);

// Test seam: the number of trash entries (info files) read by queries so far.
std::uint64_t trashEntriesReadForTests();
