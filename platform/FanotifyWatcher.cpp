#include "platform/FanotifyWatcher.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t cachedFolders = 1 << 16;
constexpr uint64_t watchedEvents = FAN_CREATE | FAN_DELETE | FAN_RENAME | FAN_MODIFY | FAN_ATTRIB | FAN_ONDIR;

int initGroup() {
  return ::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME_TARGET,
                         O_RDONLY | O_CLOEXEC | O_LARGEFILE);
}

bool markFileSystem(int group, int folderFd) {
  return ::fanotify_mark(group, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, watchedEvents, folderFd, nullptr) == 0;
}

std::string handleKey(const file_handle& handle) {
  std::string key(reinterpret_cast<const char*>(handle.f_handle), handle.handle_bytes);
  key.append(reinterpret_cast<const char*>(&handle.handle_type), sizeof handle.handle_type);
  return key;
}

std::string join(const std::string& folder, const char* name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

}  // namespace

struct FanotifyWatcher::Record {
  const file_handle* handle = nullptr;
  const char* name = nullptr;  // null for the item's own handle
};

namespace {

struct Records {
  FanotifyWatcher::Record folder, from, to, target;
};

}  // namespace

// The named records of one event: its folder and name, the two sides of a rename, the item itself.
static Records recordsOf(const fanotify_event_metadata& event) {
  Records records;
  const char* at = reinterpret_cast<const char*>(&event) + event.metadata_len;
  const char* end = reinterpret_cast<const char*>(&event) + event.event_len;
  while (at + sizeof(fanotify_event_info_header) <= end) {
    const auto* header = reinterpret_cast<const fanotify_event_info_header*>(at);
    if (header->len < sizeof(fanotify_event_info_fid) || at + header->len > end) break;
    const auto* info = reinterpret_cast<const fanotify_event_info_fid*>(at);
    const auto* handle = reinterpret_cast<const file_handle*>(info->handle);
    const char* name = reinterpret_cast<const char*>(handle->f_handle) + handle->handle_bytes;
    switch (header->info_type) {
      case FAN_EVENT_INFO_TYPE_DFID_NAME: records.folder = {handle, name}; break;
      case FAN_EVENT_INFO_TYPE_OLD_DFID_NAME: records.from = {handle, name}; break;
      case FAN_EVENT_INFO_TYPE_NEW_DFID_NAME: records.to = {handle, name}; break;
      case FAN_EVENT_INFO_TYPE_FID: records.target = {handle, nullptr}; break;
      default: break;
    }
    at += header->len;
  }
  return records;
}

FanotifyWatcher::FanotifyWatcher(int fanotifyFd, int mountFd, std::string root, const WatchScope& scope)
    : fanotifyFd_(fanotifyFd),
      mountFd_(mountFd),
      root_(std::move(root)),
      scope_(scope),
      excluded_(excludedFolders(root_, scope)),
      folders_(cachedFolders),
      buffer_(256 * 1024) {}

FanotifyWatcher::~FanotifyWatcher() {
  ::close(fanotifyFd_);
  ::close(mountFd_);
}

std::unique_ptr<FanotifyWatcher> FanotifyWatcher::open(int rootFd, const WatchScope& scope) {
  std::string root = realPathOf(rootFd);
  if (root.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  const int group = initGroup();
  if (group < 0) return nullptr;
  const int mountFd = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
  if (mountFd < 0 || !markFileSystem(group, rootFd)) {
    const int error = errno;
    if (mountFd >= 0) ::close(mountFd);
    ::close(group);
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<FanotifyWatcher>(new FanotifyWatcher(group, mountFd, std::move(root), scope));
}

std::string FanotifyWatcher::unavailableReason(const std::string& hostFolder) {
  const int folder = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return "cannot open " + hostFolder + ": " + std::strerror(errno);
  std::string reason;
  const int group = initGroup();
  if (group < 0) {
    reason = std::string("fanotify_init: ") + std::strerror(errno);
  } else {
    if (!markFileSystem(group, folder)) reason = std::string("fanotify_mark: ") + std::strerror(errno);
    ::close(group);
  }
  ::close(folder);
  return reason;
}

// The folder a record names: remembered, else resolved through its handle (null when the
// folder is gone and was never seen).
const std::string* FanotifyWatcher::folderPath(const Record& record) {
  const std::string key = handleKey(*record.handle);
  if (const std::string* path = folders_.find(key)) return path;
  const int fd = ::open_by_handle_at(mountFd_, const_cast<file_handle*>(record.handle), O_PATH | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  const bool present = ::fstat(fd, &info) == 0 && info.st_nlink > 0;
  std::string path = present ? realPathOf(fd) : std::string();
  ::close(fd);
  if (path.empty()) return nullptr;
  folders_.put(key, std::move(path));
  return folders_.find(key);
}

// The item a record names, absolute and relative to the root; inScope when its folder is
// watched. False when the folder cannot be named.
bool FanotifyWatcher::locate(const Record& record, std::string& absolute, std::string& relative, bool& inScope) {
  const std::string* folder = folderPath(record);
  if (!folder) return false;
  const bool self = std::strcmp(record.name, ".") == 0;
  absolute = self ? *folder : join(*folder, record.name);
  inScope = watches(self ? parentOf(absolute) : *folder);
  relative.clear();
  if (isInsideFolder(absolute, root_)) relative = absolute.substr(root_ == "/" ? 1 : root_.size() + 1);
  return true;
}

bool FanotifyWatcher::watches(const std::string& folder) const {
  return (folder == root_ || (scope_.subtree && isInsideFolder(folder, root_))) && !excluded_.covers(folder);
}

// Remembers where a folder created or deleted in this batch was, before the batch's events in
// it are named: a folder deleted before its events are read can still be named.
void FanotifyWatcher::learn(const fanotify_event_metadata& event) {
  if (!(event.mask & FAN_ONDIR) || !(event.mask & (FAN_CREATE | FAN_DELETE))) return;
  const Records records = recordsOf(event);
  if (!records.folder.handle || !records.target.handle || std::strcmp(records.folder.name, ".") == 0) return;
  if (const std::string* folder = folderPath(records.folder))
    folders_.put(handleKey(*records.target.handle), join(*folder, records.folder.name));
}

bool FanotifyWatcher::renamed(const Record& from, const Record& to, bool directory, ChangeSink& sink) {
  std::string fromAbsolute, fromRelative, toAbsolute, toRelative;
  bool fromInScope = false, toInScope = false;
  const bool fromKnown = from.handle && locate(from, fromAbsolute, fromRelative, fromInScope);
  const bool toKnown = to.handle && locate(to, toAbsolute, toRelative, toInScope);
  if (!fromKnown || !toKnown) return false;
  if (directory) folders_.moved(fromAbsolute, toAbsolute);
  if (fromInScope && toInScope) {
    sink.changed(ChangeKind::RenamedOld, fromRelative, directory);
    sink.changed(ChangeKind::RenamedNew, toRelative, directory);
  } else if (fromInScope) {
    sink.changed(ChangeKind::Removed, fromRelative, directory);
  } else if (toInScope) {
    sink.changed(ChangeKind::Added, toRelative, directory);
  }
  return true;
}

bool FanotifyWatcher::handle(const fanotify_event_metadata& event, ChangeSink& sink) {
  if (event.mask & FAN_Q_OVERFLOW) {
    sink.lost();
    return true;
  }
  const Records records = recordsOf(event);
  const bool directory = (event.mask & FAN_ONDIR) != 0;
  if (event.mask & FAN_RENAME) return renamed(records.from, records.to, directory, sink);
  if (!records.folder.handle) return true;
  if (!directory && std::strcmp(records.folder.name, ".") != 0) {  // most of a busy file system's events
    const std::string* folder = folderPath(records.folder);
    if (folder && !watches(*folder)) return true;
  }
  std::string absolute, relative;
  bool inScope = false;
  if (!locate(records.folder, absolute, relative, inScope)) return false;
  if (directory && records.target.handle && (event.mask & (FAN_CREATE | FAN_DELETE)))
    folders_.put(handleKey(*records.target.handle), absolute);
  if (!inScope) return true;
  const bool created = (event.mask & FAN_CREATE) != 0;
  const bool deleted = (event.mask & FAN_DELETE) != 0;
  struct stat info;
  // Merged events lose their order: a name created and deleted that exists now was deleted first.
  const bool deletedFirst =
      created && deleted && ::fstatat(AT_FDCWD, absolute.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (deletedFirst) sink.changed(ChangeKind::Removed, relative, directory);
  if (created) sink.changed(ChangeKind::Added, relative, directory);
  if (event.mask & FAN_MODIFY) sink.changed(ChangeKind::Written, relative, directory);
  if (event.mask & FAN_ATTRIB) sink.changed(ChangeKind::AttributesChanged, relative, directory);
  if (deleted && !deletedFirst) sink.changed(ChangeKind::Removed, relative, directory);
  return true;
}

// Copies the events of buffer_'s first length bytes to aligned_ from word on, each on an 8-byte
// boundary (they follow each other unaligned); returns the word after the last.
size_t FanotifyWatcher::align(size_t length, size_t word, std::vector<size_t>& starts) {
  for (size_t at = 0; at + sizeof(fanotify_event_metadata) <= length;) {
    fanotify_event_metadata head;
    std::memcpy(&head, buffer_.data() + at, sizeof head);
    if (head.event_len < sizeof head || at + head.event_len > length) break;
    if (head.vers == FANOTIFY_METADATA_VERSION) {
      const size_t words = (head.event_len + 7) / 8;
      if (aligned_.size() < word + words) aligned_.resize(word + words + buffer_.size() / 8);
      std::memcpy(aligned_.data() + word, buffer_.data() + at, head.event_len);
      starts.push_back(word);
      word += words;
    }
    at += head.event_len;
  }
  return word;
}

// Reads everything waiting (up to a bound) before naming anything: a folder's deletion comes
// after the events inside it. An event that still cannot be named waits for the next drain, by
// which its folder's deletion has been read; only then is it a loss.
void FanotifyWatcher::drain(ChangeSink& sink) {
  constexpr size_t roundWords = (4 << 20) / 8;
  for (bool more = true; more;) {
    std::vector<size_t> starts;
    size_t word = 0;
    for (const std::vector<uint64_t>& event : unnamed_) {
      if (aligned_.size() < word + event.size()) aligned_.resize(word + event.size() + buffer_.size() / 8);
      std::copy(event.begin(), event.end(), aligned_.begin() + static_cast<std::ptrdiff_t>(word));
      starts.push_back(word);
      word += event.size();
    }
    const size_t retried = starts.size();
    more = false;
    while (word < roundWords) {
      const ssize_t length = ::read(fanotifyFd_, buffer_.data(), buffer_.size());
      if (length <= 0) break;
      word = align(static_cast<size_t>(length), word, starts);
      more = word >= roundWords;
    }
    if (starts.size() == retried) return;  // nothing new: the unnamed wait on
    unnamed_.clear();
    const auto event = [this](size_t start) {
      return reinterpret_cast<const fanotify_event_metadata*>(&aligned_[start]);
    };
    // Newest first: a tree deleted in this round is learnt top down.
    for (auto start = starts.rbegin(); start != starts.rend(); ++start) learn(*event(*start));
    for (size_t i = 0; i < starts.size(); ++i) {
      if (handle(*event(starts[i]), sink)) continue;
      if (i < retried) {
        sink.lost();
      } else {
        const uint64_t* begin = &aligned_[starts[i]];
        unnamed_.emplace_back(begin, begin + (event(starts[i])->event_len + 7) / 8);
      }
    }
  }
}
