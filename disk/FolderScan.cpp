#include "disk/FolderScan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lowlevel/CriticalSection.h"
#include "lowlevel/FileSearchHandle.h"
#include "platform/base/LastError.h"
#include "platform/base/Modules.h"
#include "platform/base/WinError.h"
#include "platform/files/DriveFolder.h"
#include "platform/files/FindFile.h"

std::atomic<bool> FolderScan::largeFetch_{true};

namespace {

using RedirectionOff = BOOL (*)(LPVOID* oldValue);
using RedirectionRevert = BOOL (*)(LPVOID oldValue);

// The file-system redirection switches of 32-bit processes on 64-bit Windows, looked up
// once. Where the system has none they stay null and redirection is never touched.
struct Redirection {
  bool resolved = false;
  RedirectionOff off = nullptr;
  RedirectionRevert revert = nullptr;
};

Redirection redirection;
std::atomic<bool> redirectionResolved{false};
std::atomic<FolderScan::ReadFaultHook> readFaultHook{nullptr};

void resolveRedirection() {
  if (redirectionResolved.load()) return;
  static pfz::low::criticalsection resolveLock;
  pfz::low::scopedcriticalsection lock(resolveLock);
  if (redirectionResolved.load()) return;
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  if (kernel == nullptr) return;
  redirection.off = reinterpret_cast<RedirectionOff>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
  redirection.revert = reinterpret_cast<RedirectionRevert>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"));
  redirection.resolved = true;
  redirectionResolved.store(true);
}

// Turns redirection off for one listing when the system offers it, and back on after.
class RedirectionScope {
 public:
  RedirectionScope() {
    if (redirection.off != nullptr && redirection.revert != nullptr) switchedOff_ = redirection.off(&old_) != FALSE;
  }
  ~RedirectionScope() {
    if (switchedOff_) redirection.revert(old_);
  }
  RedirectionScope(const RedirectionScope&) = delete;
  RedirectionScope& operator=(const RedirectionScope&) = delete;

 private:
  LPVOID old_ = nullptr;
  bool switchedOff_ = false;
};

// A few free records each thread keeps for itself: the scan's workers take and give back
// records for every folder, and the builder gives back those of every folder it is done
// with, so the shared heap's lock is met once per 32 records instead of for each.
class RecordCache {
 public:
  RecordCache() = default;
  RecordCache(const RecordCache&) = delete;
  RecordCache& operator=(const RecordCache&) = delete;
  ~RecordCache() { giveAllBack(); }

  WIN32_FIND_DATAW* take() {
    if (count_ == 0) {
      // Handed out in the heap's order: the record given back last is used first.
      FolderScan::findDataHeap().take(batch, records_);
      std::reverse(records_, records_ + batch);
      count_ = batch;
    }
    return static_cast<WIN32_FIND_DATAW*>(records_[--count_]);
  }
  void give(WIN32_FIND_DATAW* record) {
    if (count_ == capacity) {
      count_ -= batch;
      FolderScan::findDataHeap().give(batch, records_ + count_);
    }
    records_[count_++] = record;
  }
  void giveAllBack() {
    FolderScan::findDataHeap().give(count_, records_);
    count_ = 0;
  }

 private:
  static constexpr SIZE_T capacity = 64;
  static constexpr SIZE_T batch = 32;
  void* records_[capacity];
  SIZE_T count_ = 0;
};

RecordCache& recordCache() {
  thread_local RecordCache cache;
  return cache;
}

// Not zeroed: the listing writes every field of each entry it hands out (the name up to its
// end and an empty alternate name), so clearing 1,160 bytes per kept folder buys nothing.
WIN32_FIND_DATAW* takeRecord() { return recordCache().take(); }

// The one record a listing writes into; given back to the heap when the listing ends.
class SpareRecord {
 public:
  SpareRecord() : record_(takeRecord()) {}
  ~SpareRecord() {
    if (record_ != nullptr) recordCache().give(record_);
  }
  SpareRecord(const SpareRecord&) = delete;
  SpareRecord& operator=(const SpareRecord&) = delete;

  WIN32_FIND_DATAW* get() const { return record_; }
  // Hands the record to a list and takes a fresh one in its place.
  WIN32_FIND_DATAW* handOver() {
    WIN32_FIND_DATAW* kept = record_;
    record_ = nullptr;
    record_ = takeRecord();
    return kept;
  }

 private:
  WIN32_FIND_DATAW* record_;
};

bool isDotName(const wchar_t* name) { return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')); }

ULONGLONG sizeOf(const WIN32_FIND_DATAW& record) {
  return (static_cast<ULONGLONG>(record.nFileSizeHigh) << 32) + record.nFileSizeLow;
}

// Begins the listing, or answers false with the last error set.
bool openListing(pfz::low::filesearchhandle2& listing, const std::wstring& searchPath, WIN32_FIND_DATAW* record,
                 bool caseSensitive, FINDEX_SEARCH_OPS operation, bool largeFetch) {
  if (FolderScan::ReadFaultHook hook = readFaultHook.load()) {
    if (const DWORD error = hook(searchPath)) {
      SetLastError(error);
      return false;
    }
  }
  return listing.first(searchPath.c_str(), record, caseSensitive, operation, largeFetch, largeFetch);
}

}  // namespace

FolderScan::FolderScan() {
  findDataHeap();
  resolveRedirection();
}

FolderScan::~FolderScan() { releaseRecords(); }

pfz::low::findDataHeap& FolderScan::findDataHeap() {
  // Never destroyed: a thread's kept records go back to it when the thread ends, which may be
  // after the program's static objects are gone.
  static auto* heap = new pfz::low::findDataHeap;
  return *heap;
}

void FolderScan::returnKeptRecords() { recordCache().giveAllBack(); }

void FolderScan::setReadFaultHookForTests(ReadFaultHook hook) { readFaultHook.store(hook); }

void FolderScan::setup(const std::wstring& newPath, const std::wstring& newPattern, int newMode, bool newCaseSensitive) {
  closeEvent();
  path = newPath;
  pattern = newPattern;
  mode = newMode;
  caseSensitive = newCaseSensitive;
  parent.reset();
  hostName.clear();
  keepFolder = false;
  readOwnTimes = false;
  folder.reset();
  totalSize = 0;
  fileCount = 0;
  ownTimesRead = false;
  ownLastWriteTime = FILETIME{0, 0};
  readError = ERROR_SUCCESS;
  prepare();
}

void FolderScan::releaseRecords() {
  RecordCache& cache = recordCache();
  for (WIN32_FIND_DATAW* record : folderList) cache.give(record);
  for (WIN32_FIND_DATAW* record : fileList) cache.give(record);
  folderList.clear();
  fileList.clear();
}

void FolderScan::closeEvent() {
  releaseRecords();
  linkedFiles.clear();
  Assignment::closeEvent();
}

std::wstring FolderScan::searchPath() const {
  std::wstring search = path;
  if (!search.empty() && search.back() != L'\\' && search.back() != L'/') search += L'\\';
  search += pattern.empty() ? std::wstring(L"*.*") : pattern;
  return search;
}

int FolderScan::openFolder() {
  DWORD error = ERROR_SUCCESS;
  const int fd = parent ? openFolderBeneath(parent->get(), hostName, error) : openDriveFolder(path, error);
  if (fd < 0) SetLastError(error == ERROR_SUCCESS ? ERROR_READ_FAULT : error);
  return fd;
}

bool FolderScan::openOnce(pfz::low::filesearchhandle2& listing, WIN32_FIND_DATAW* record, bool largeFetch,
                          std::shared_ptr<FileDescriptor>& held) {
  const FINDEX_SEARCH_OPS operation = mode == foldersOnly ? FindExSearchLimitToDirectories : FindExSearchNameMatch;
  if (!parent && !isDriveFormPath(path))
    return openListing(listing, searchPath(), record, caseSensitive, operation, largeFetch);
  // Opened by descriptor: no path length limit, no link and no mount on the way.
  if (FolderScan::ReadFaultHook hook = readFaultHook.load()) {
    if (const DWORD error = hook(searchPath())) {
      SetLastError(error);
      return false;
    }
  }
  FileDescriptor opened(openFolder());
  if (!opened) return false;
  // Kept for the subfolders' scans: the listing reads through the descriptor and leaves it
  // open, so no second descriptor of the folder is needed. Without a holder the listing
  // takes the descriptor over.
  if (keepFolder && !folder) held = std::make_shared<FileDescriptor>(std::move(opened));
  const int fd = held ? held->get() : opened.release();
  const std::wstring wanted = pattern.empty() ? std::wstring(L"*.*") : pattern;
  // "." and ".." are never kept, so they are not asked for (no status read for them) unless
  // the folder's own times are wanted.
  return listing.firstInFolder(fd, wanted.c_str(), record, caseSensitive, operation, readOwnTimes, held != nullptr);
}

// Begins the listing; false with readError set, or with nothing set when no entry matches.
bool FolderScan::begin(pfz::low::filesearchhandle2& listing, WIN32_FIND_DATAW* record,
                       std::shared_ptr<FileDescriptor>& held) {
  const bool largeFetch = largeFetch_.load();
  bool open = openOnce(listing, record, largeFetch, held);
  // Nothing matching (an empty folder) is no refusal of the form: no second try for it.
  if (!open && largeFetch && GetLastError() != ERROR_FILE_NOT_FOUND) {
    // A system that refuses the basic level or large fetch: the standard form from now on.
    open = openOnce(listing, record, false, held);
    if (open) largeFetch_.store(false);
  }
  parent.reset();
  if (!open) {
    const DWORD error = GetLastError();
    // No entry matching the pattern is an empty listing, not a failure to read.
    if (error != ERROR_FILE_NOT_FOUND) readError = error == ERROR_SUCCESS ? ERROR_READ_FAULT : error;
  }
  return open;
}

void FolderScan::run() {
  RedirectionScope redirectionOff;
  SpareRecord spare;
  readError = ERROR_SUCCESS;
  std::shared_ptr<FileDescriptor> held;  // outlives the listing that reads through it
  {
    pfz::low::filesearchhandle2 listing;
    if (begin(listing, spare.get(), held)) {
      do {
        WIN32_FIND_DATAW& entry = *spare.get();
        const DWORD attributes = entry.dwFileAttributes;
        if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_TEMPORARY)) continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
          if (isDotName(entry.cFileName)) {
            if (readOwnTimes && entry.cFileName[1] == L'\0') {
              ownLastWriteTime = entry.ftLastWriteTime;
              ownTimesRead = true;
            }
            continue;
          }
          folderList.push_back(spare.get());
          totalSize += sizeOf(entry);
          spare.handOver();
        } else if (mode == listFilesAndFolders) {
          if (entry.nNumberOfLinks > 1) linkedFiles.push_back({entry.nDeviceId, entry.nFileIndex, sizeOf(entry)});
          fileList.push_back(spare.get());
          totalSize += sizeOf(entry);
          ++fileCount;
          spare.handOver();
        } else if (mode == countFiles) {
          // The record is reused as it is: the next entry overwrites every field the scan
          // reads (attributes, times, sizes, links, the name with its end), so it is not zeroed.
          totalSize += sizeOf(entry);
          ++fileCount;
          if (entry.nNumberOfLinks > 1) linkedFiles.push_back({entry.nDeviceId, entry.nFileIndex, sizeOf(entry)});
        }
      } while (listing.next(spare.get()));
      const DWORD end = GetLastError();
      if (end != ERROR_NO_MORE_FILES && end != ERROR_SUCCESS) readError = end;
    }
  }
  // A folder without subfolders has no scans to open them: its descriptor is closed here.
  if (held && !folderList.empty()) folder = std::move(held);
}
