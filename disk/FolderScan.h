#pragma once
// FolderScan: the work item that reads one folder from disk. It lists the subfolders,
// lists or only counts and sums the files, and skips reparse points (links, mount folders,
// other drives' roots) and temporary entries, so scans never leave the folder's volume.
//
// Find records come from one process-wide free-list heap (findDataHeap), through a few each
// thread keeps, and belong to the scan while they are in its lists; closeEvent, setup and the
// destructor give them back.
//
// Protocol: setup (or closeEvent, the inputs, counters 0, prepare), then run it on a pool
// worker (or call run directly), wait for the completion event, read the results.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Assignment.h"
#include "lowlevel/FileSearchHandle.h"
#include "lowlevel/FreelistHeap.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/Types.h"
#include "platform/base/WinError.h"
#include "platform/files/FindData.h"

class FolderScan : public Assignment {
 public:
  enum Mode : int {
    listFilesAndFolders = 0,  // both lists are filled
    countFiles = 1,           // folders listed; files only counted and summed, no memory per file
    foldersOnly = 2,          // only folders asked for and listed; files ignored
  };

  // Empty path and pattern, mode 0, case-insensitive, counters 0, empty lists.
  FolderScan();
  // Gives every record back to the heap and closes the completion event. The owner must
  // have seen the completion event of a started scan first.
  ~FolderScan() override;

  // closeEvent, stores the inputs, zeroes the counters and the read error, forgets parent,
  // hostName and folder, clears keepFolder and readOwnTimes, prepare.
  void setup(const std::wstring& path, const std::wstring& pattern, int mode, bool caseSensitive);
  // Gives every record of both lists back to the heap, empties the lists and the linked
  // files, then closes the completion event.
  void closeEvent() override;
  // Enumerates the folder. Never throws for a folder that cannot be read: the results are
  // then empty (or, when the listing broke off, what was read before) and readError says
  // why; the item is not failed.
  void run() override;

  // The text given to find-file: the path, a "\" unless the path is empty or already ends
  // in "\" or "/", then the pattern or "*.*" when it is empty.
  std::wstring searchPath() const;

  // True when the folder could not be listed to its end (readError is not 0).
  bool readFailed() const { return readError != ERROR_SUCCESS; }

  // Inputs.
  std::wstring path;
  std::wstring pattern;  // empty: every entry
  int mode = listFilesAndFolders;
  bool caseSensitive = false;
  // When set, the folder is opened as hostName (one host name) below parent rather than by
  // path, which then only names it; the scan lets go of parent once the folder is open. A
  // path in drive form is opened from the drive's root. Neither has a length limit. The
  // descriptor is closed with its last owner.
  std::shared_ptr<const FileDescriptor> parent;
  std::string hostName;
  // Keep the folder open in `folder` for the scans of its subfolders (when it has any).
  bool keepFolder = false;
  // Also read the folder's own times from its "." entry into ownTimesRead and
  // ownLastWriteTime (a drive's root has none).
  bool readOwnTimes = false;

  // Results, in the order the system lists the entries.
  ULONGLONG totalSize = 0;  // sizes of every entry kept, folders (0 here) and files
  ULONGLONG fileCount = 0;  // files counted (modes 0 and 1)
  // With readOwnTimes: whether the folder's own entry was read, and its last-write time.
  bool ownTimesRead = false;
  FILETIME ownLastWriteTime{0, 0};
  std::vector<WIN32_FIND_DATAW*> folderList;
  std::vector<WIN32_FIND_DATAW*> fileList;  // mode 0 only
  // A file with more than one hard link, as listed (modes 0 and 1).
  struct LinkedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
  };
  std::vector<LinkedFile> linkedFiles;
  // The find error that stopped the listing (ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND,
  // ERROR_DIRECTORY, an I/O error ...); 0 when the folder was listed to its end, also for
  // a pattern that matches nothing.
  DWORD readError = ERROR_SUCCESS;
  // The folder read, when keepFolder was set, it could be opened and it has subfolders.
  std::shared_ptr<const FileDescriptor> folder;

  // The process-wide heap of find records, created on first use (throws
  // pfz::low::runtime_error 24 when it cannot be created).
  static pfz::low::findDataHeap& findDataHeap();
  // Gives the records the calling thread keeps back to the heap (at most 64; a heap trim
  // leaves them alone).
  static void returnKeptRecords();

  // Whether the basic information level with large fetch is still tried: true at start,
  // cleared for the whole process when the system refused it once.
  static bool largeFetchEnabled() { return largeFetch_.load(); }

  // Test seam: when set, every listing first asks the hook with the search path; a
  // non-zero answer makes the listing fail with that error as the system would. Null
  // removes it. Not for concurrent use with running scans.
  using ReadFaultHook = DWORD (*)(const std::wstring& searchPath);
  static void setReadFaultHookForTests(ReadFaultHook hook);
  // Test seam: sets the large-fetch flag again.
  static void resetLargeFetchForTests() { largeFetch_.store(true); }

 private:
  void releaseRecords();
  // Opens the folder from parent or its drive's root; -1 with the last error set.
  int openFolder();
  // Begins the listing; with keepFolder, a folder opened by descriptor stays open in `held`
  // after the listing (for `folder`).
  bool openOnce(pfz::low::filesearchhandle2& listing, WIN32_FIND_DATAW* record, bool largeFetch,
                std::shared_ptr<FileDescriptor>& held);
  bool begin(pfz::low::filesearchhandle2& listing, WIN32_FIND_DATAW* record, std::shared_ptr<FileDescriptor>& held);
  void keep(WIN32_FIND_DATAW*& record);

  static std::atomic<bool> largeFetch_;
};
