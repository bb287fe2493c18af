#pragma once
// filesearchhandle2: one folder listing through FindFirstFileExW / FindNextFileW into the
// caller's find record.
#include "platform/base/Types.h"
#include "platform/files/FindFile.h"

namespace pfz {
namespace low {

// Closed while it holds INVALID_HANDLE_VALUE.
class filesearchhandle2 {
 public:
  filesearchhandle2() = default;
  filesearchhandle2(const filesearchhandle2&) = delete;
  filesearchhandle2& operator=(const filesearchhandle2&) = delete;
  // Closes; a failure is not reported.
  virtual ~filesearchhandle2();

  // False when closed. Otherwise keeps data and reads the next entry into it; at the end of
  // the listing (or on a failed read) closes itself and returns false, the last error telling
  // which (ERROR_NO_MORE_FILES at the end).
  virtual bool next(WIN32_FIND_DATAW* data);
  // Closes what it holds, keeps data and begins listing name (a folder and a pattern) into it:
  // the basic information level when both largeFetch and basicInformation are set, else the
  // standard one; FIND_FIRST_EX_LARGE_FETCH and FIND_FIRST_EX_CASE_SENSITIVE as asked. True when
  // a listing was begun; false (no exception, the last error set) for a missing or refused
  // folder or no match.
  virtual bool first(LPCWSTR name, WIN32_FIND_DATAW* data, bool caseSensitive, FINDEX_SEARCH_OPS searchOp,
                     bool largeFetch, bool basicInformation);
  // As first, for the folder open at folderFd and a pattern; "." and ".." are listed only
  // when dotEntries is set. The descriptor is taken over (closed also on failure) unless
  // keepFolder is set: then the caller closes it once the listing is closed.
  bool firstInFolder(int folderFd, LPCWSTR pattern, WIN32_FIND_DATAW* data, bool caseSensitive,
                     FINDEX_SEARCH_OPS searchOp, bool dotEntries = true, bool keepFolder = false);
  // Nothing when closed; throws 109 on failure and keeps the handle.
  virtual void close();
  // The flags of the listing's creation (none).
  virtual DWORD flags() const { return 0; }

  HANDLE handle() const { return handle_; }
  bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 protected:
  // Looks the new handle's listing up once; false when no listing was begun.
  bool holdListing();

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW* data_ = nullptr;
  FindListing listing_;  // the handle's listing, looked up once rather than at every entry
};

}  // namespace low
}  // namespace pfz
