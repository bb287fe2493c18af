/*
 * Walks one folder listing: first or firstInFolder opens the search and puts its first entry in
 * the caller's record, and next overwrites that record with each later one. Both openers finish in
 * holdListing, which stores the FindListing that next reads through. The record must therefore be
 * used after a successful open and before next is called, or the first entry is lost.
 */
#include "lowlevel/FileSearchHandle.h"

#include "lowlevel/HandleClose.h"
#include "platform/base/LastError.h"

namespace pfz {
namespace low {

filesearchhandle2::~filesearchhandle2() { closeQuietly(handle_, INVALID_HANDLE_VALUE); }

bool filesearchhandle2::next(WIN32_FIND_DATAW* data) {
  if (!isOpen()) return false;
  data_ = data;
  if (listing_.next(data_)) return true;
  // Taken before close(), whose system call may overwrite the thread's last error, and put back
  // afterwards for the caller.
  const DWORD why = GetLastError();  // ERROR_NO_MORE_FILES, or what made the listing fail
  close();
  SetLastError(why);
  return false;
}

bool filesearchhandle2::first(LPCWSTR name, WIN32_FIND_DATAW* data, bool caseSensitive, FINDEX_SEARCH_OPS searchOp,
                              bool largeFetch, bool basicInformation) {
  close();
  data_ = data;
  // basicInformation has no effect by itself: without largeFetch the level stays standard.
  const FINDEX_INFO_LEVELS level = largeFetch && basicInformation ? FindExInfoBasic : FindExInfoStandard;
  const DWORD additional = (largeFetch ? FIND_FIRST_EX_LARGE_FETCH : 0) | (caseSensitive ? FIND_FIRST_EX_CASE_SENSITIVE : 0);
  handle_ = FindFirstFileExW(name, level, data_, searchOp, nullptr, additional);
  return holdListing();
}

bool filesearchhandle2::firstInFolder(int folderFd, LPCWSTR pattern, WIN32_FIND_DATAW* data, bool caseSensitive,
                                      FINDEX_SEARCH_OPS searchOp, bool dotEntries, bool keepFolder) {
  close();
  data_ = data;
  const DWORD additional = (caseSensitive ? FIND_FIRST_EX_CASE_SENSITIVE : 0) |
                           (dotEntries ? 0 : FIND_IN_FOLDER_NO_DOT_ENTRIES) |
                           (keepFolder ? FIND_IN_FOLDER_KEEP_DESCRIPTOR : 0);
  handle_ = FindFirstFileInFolderW(folderFd, pattern, data_, searchOp, additional);
  return holdListing();
}

bool filesearchhandle2::holdListing() {
  if (!isOpen()) return false;
  listing_ = FindListing(handle_);
  return true;
}

void filesearchhandle2::close() {
  closeOrThrow(handle_, INVALID_HANDLE_VALUE, 109);
  listing_.reset();
}

}  // namespace low
}  // namespace pfz
