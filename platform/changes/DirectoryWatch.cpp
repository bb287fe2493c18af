/*
 * Turns the changes a back end reports into queued records and completes one pending read at a
 * time with them. The first read opens the back end; each read drains it, and so do threads
 * waiting on the port, through drainToPort. Both paths hold the watch's mutex and end in
 * completeIfReady. The back end calls changed and lost during a drain, with that mutex already
 * held, so neither may lock it.
 */
#include "platform/changes/DirectoryWatch.h"

#include <atomic>
#include <cerrno>

#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/changes/DirectoryChanges.h"

namespace {

constexpr ULONG_PTR statusPending = 0x103;

std::atomic<ChangeBackEnd> chosenBackEnd{ChangeBackEnd::Automatic};

DWORD actionOf(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Added: return FILE_ACTION_ADDED;
    case ChangeKind::Removed: return FILE_ACTION_REMOVED;
    case ChangeKind::RenamedOld: return FILE_ACTION_RENAMED_OLD_NAME;
    case ChangeKind::RenamedNew: return FILE_ACTION_RENAMED_NEW_NAME;
    default: return FILE_ACTION_MODIFIED;
  }
}

// "a/b" in the program's form: each name mapped, "\" between them.
std::wstring wideRelativePath(std::string_view path) {
  std::wstring wide;
  for (;;) {
    const size_t slash = path.find('/');
    // Without a slash left, substr takes the whole rest: "a/b" appends "a", then "\", then "b",
    // and returns.
    wide += hostNameToWide(path.substr(0, slash));
    if (slash == std::string_view::npos) return wide;
    wide += L'\\';
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

void DirectoryWatch::chooseBackEnd(ChangeBackEnd backEnd) { chosenBackEnd = backEnd; }

DirectoryWatch::~DirectoryWatch() {
  if (source_) port_->removeSource(sourceId_, source_->fd());
}

bool DirectoryWatch::start(int folderFd, bool subtree, DWORD filter) {
  WatchScope scope;
  scope.subtree = subtree;
  scope.excludeSystemRoot = true;
  filter_ = filter;
  std::unique_ptr<ChangeSource> source = openChangeSource(folderFd, scope, chosenBackEnd, *this);
  if (!source) {
    setLastErrorFromErrno(errno);
    return false;
  }
  if (!port_->addSource(source->fd(), weak_from_this(), sourceId_)) {
    setLastErrorFromErrno(errno);
    return false;
  }
  // Stored only once the port has accepted the descriptor, so after a failed start source_ is
  // still null and the next read tries again.
  source_ = std::move(source);
  return true;
}

bool DirectoryWatch::read(int folderFd, BYTE* buffer, DWORD length, bool subtree, DWORD filter,
                          OVERLAPPED* overlapped) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shut_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (reading_) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  if (!source_ && !start(folderFd, subtree, filter)) return false;
  reading_ = true;
  buffer_ = buffer;
  length_ = length;
  overlapped_ = overlapped;
  overlapped->Internal = statusPending;
  overlapped->InternalHigh = 0;
  // Changes that are already waiting complete the read within this call, without a thread waiting
  // on the port.
  source_->drain(*this);
  completeIfReady();
  return true;
}

void DirectoryWatch::drainToPort() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A port thread may have taken its reference just before shutdown and arrive here afterwards.
  if (shut_ || !source_) return;
  source_->drain(*this);
  completeIfReady();
}

void DirectoryWatch::completeIfReady() {
  if (!reading_ || !queue_.ready()) return;
  const DWORD bytes = queue_.fill(buffer_, length_);
  // The results are written before the packet is posted, because from then on another thread may
  // take it and reuse or free the OVERLAPPED.
  overlapped_->Internal = 0;
  overlapped_->InternalHigh = bytes;
  reading_ = false;
  port_->post(CompletionPort::Packet{bytes, key_, overlapped_, 0});
}

void DirectoryWatch::shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shut_) return;
  shut_ = true;
  if (reading_) {
    reading_ = false;
    overlapped_->Internal = ERROR_OPERATION_ABORTED;
    overlapped_->InternalHigh = 0;
    port_->post(CompletionPort::Packet{0, key_, overlapped_, ERROR_OPERATION_ABORTED});
  }
  if (source_) {
    // Removed while the descriptor is still open, as epoll needs it to find the entry; only then
    // is the back end destroyed.
    port_->removeSource(sourceId_, source_->fd());
    source_.reset();
  }
}

const char* DirectoryWatch::backEnd() {
  std::lock_guard<std::mutex> lock(mutex_);
  return source_ ? source_->backEnd() : nullptr;
}

void DirectoryWatch::setPendingBound(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.setBound(bytes);
}

void DirectoryWatch::changed(ChangeKind kind, std::string_view path, bool directory) {
  if (path.empty()) return;  // the watched folder itself
  if (notifyFilterOf(kind, directory) & filter_) queue_.add(actionOf(kind), wideRelativePath(path));
  // A name added, removed or renamed in a folder changes the folder's last-write time.
  const bool nameChange = kind == ChangeKind::Added || kind == ChangeKind::Removed || kind == ChangeKind::RenamedOld ||
                          kind == ChangeKind::RenamedNew;
  // With a filter of file names and last write, a new file "a/b" queues an added record for "a\b"
  // and then a modified one for "a". With last write alone only the second is queued. A new file
  // "b" has no slash, so its parent is the watched folder and gets no record.
  const size_t slash = path.rfind('/');
  if (nameChange && slash != std::string_view::npos && (filter_ & FILE_NOTIFY_CHANGE_LAST_WRITE))
    queue_.add(FILE_ACTION_MODIFIED, wideRelativePath(path.substr(0, slash)));
}
