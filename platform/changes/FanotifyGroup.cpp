#include "platform/changes/FanotifyGroup.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "platform/base/FileDescriptor.h"
#include "platform/base/PathNames.h"

namespace {

constexpr size_t cachedFolders = 1 << 16;
constexpr size_t defaultReadBytes = 256 * 1024;
constexpr size_t defaultRoundBytes = 4 << 20;
constexpr size_t deepestLink = 4096;
constexpr uint64_t watchedEvents = FAN_CREATE | FAN_DELETE | FAN_RENAME | FAN_MODIFY | FAN_ATTRIB | FAN_ONDIR;

std::atomic<size_t> liveGroups{0};

struct Registry {
  std::mutex mutex;
  std::map<std::pair<dev_t, int>, std::weak_ptr<FanotifyGroup>> groups;  // by device and mount
};

Registry& registry() {
  static Registry* groups = new Registry;  // outlives every watcher, even at exit
  return *groups;
}

int initGroup() {
  return ::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME_TARGET,
                         O_RDONLY | O_CLOEXEC | O_LARGEFILE);
}

bool markFileSystem(int group, int folderFd) {
  return ::fanotify_mark(group, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, watchedEvents, folderFd, nullptr) == 0;
}

// The mount a folder is reached through; -1 when unknown.
int mountIdOf(int folderFd) {
  struct {
    file_handle head;
    unsigned char bytes[MAX_HANDLE_SZ];
  } handle{};
  handle.head.handle_bytes = MAX_HANDLE_SZ;
  int mountId = -1;
  if (::name_to_handle_at(folderFd, "", &handle.head, &mountId, AT_EMPTY_PATH) != 0) return -1;
  return mountId;
}

std::string handleKey(const file_handle& handle) {
  std::string key(reinterpret_cast<const char*>(handle.f_handle), handle.handle_bytes);
  key.append(reinterpret_cast<const char*>(&handle.handle_type), sizeof handle.handle_type);
  return key;
}

// The path of an item relative to a watcher's root; empty for the root itself.
std::string relativeTo(const std::string& absolute, const std::string& root) {
  if (!isInsideFolder(absolute, root)) return std::string();
  return absolute.substr(root == "/" ? 1 : root.size() + 1);
}

}  // namespace

struct FanotifyGroup::Record {
  const file_handle* handle = nullptr;
  const char* name = nullptr;  // null for the item's own handle
};

namespace {

struct Records {
  FanotifyGroup::Record folder, from, to, target;
};

// The named records of one event: its folder and name, the two sides of a rename, the item itself.
Records recordsOf(const fanotify_event_metadata& event) {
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

}  // namespace

FanotifyGroup::FanotifyGroup(FileDescriptor fanotifyFd, FileDescriptor mountFd)
    : fanotifyFd_(std::move(fanotifyFd)),
      mountFd_(std::move(mountFd)),
      folders_(cachedFolders),
      buffer_(defaultReadBytes),
      roundBytes_(defaultRoundBytes) {
  ++liveGroups;
}

FanotifyGroup::~FanotifyGroup() {
  --liveGroups;
}

std::shared_ptr<FanotifyGroup> FanotifyGroup::of(int rootFd) {
  struct stat info;
  if (::fstat(rootFd, &info) != 0) return nullptr;
  const std::pair<dev_t, int> key(info.st_dev, mountIdOf(rootFd));
  Registry& groups = registry();
  std::lock_guard<std::mutex> lock(groups.mutex);
  if (std::shared_ptr<FanotifyGroup> group = groups.groups[key].lock()) return group;
  FileDescriptor fanotifyFd(initGroup());
  if (!fanotifyFd) return nullptr;
  FileDescriptor mountFd(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
  if (!mountFd || !markFileSystem(fanotifyFd.get(), rootFd)) {
    const int error = errno;
    mountFd.reset();
    fanotifyFd.reset();
    errno = error;
    return nullptr;
  }
  std::shared_ptr<FanotifyGroup> group(new FanotifyGroup(std::move(fanotifyFd), std::move(mountFd)));
  groups.groups[key] = group;
  return group;
}

std::string FanotifyGroup::unavailableReason(const std::string& hostFolder) {
  const FileDescriptor folder(::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return "cannot open " + hostFolder + ": " + std::strerror(errno);
  const FileDescriptor group(initGroup());
  if (!group) return std::string("fanotify_init: ") + std::strerror(errno);
  if (!markFileSystem(group.get(), folder.get())) return std::string("fanotify_mark: ") + std::strerror(errno);
  return std::string();
}

size_t FanotifyGroup::liveCount() { return liveGroups; }

void FanotifyGroup::setReadSizes(size_t readBytes, size_t roundBytes) {
  buffer_.resize(readBytes);
  roundBytes_ = roundBytes;
}

void FanotifyGroup::subscribe(FanotifySubscriber* subscriber) { subscribers_.push_back(subscriber); }

void FanotifyGroup::unsubscribe(FanotifySubscriber* subscriber) {
  subscribers_.erase(std::remove(subscribers_.begin(), subscribers_.end(), subscriber), subscribers_.end());
}

// The folder a handle key names: remembered, else resolved through its handle (rebuilt from the
// key when none is given). Null when the folder is gone.
const std::string* FanotifyGroup::resolve(const std::string& key, const void* givenHandle) {
  if (const std::string* path = folders_.find(key)) return path;
  struct {
    file_handle head;
    unsigned char bytes[MAX_HANDLE_SZ];
  } rebuilt{};
  const auto* handle = static_cast<const file_handle*>(givenHandle);
  if (!handle) {
    if (key.size() <= sizeof(int) || key.size() - sizeof(int) > MAX_HANDLE_SZ) return nullptr;
    rebuilt.head.handle_bytes = static_cast<unsigned>(key.size() - sizeof(int));
    std::memcpy(rebuilt.head.f_handle, key.data(), rebuilt.head.handle_bytes);
    std::memcpy(&rebuilt.head.handle_type, key.data() + rebuilt.head.handle_bytes, sizeof(int));
    handle = &rebuilt.head;
  }
  FileDescriptor fd(::open_by_handle_at(mountFd_.get(), const_cast<file_handle*>(handle), O_PATH | O_CLOEXEC));
  if (!fd) return nullptr;
  struct stat info;
  const bool present = ::fstat(fd.get(), &info) == 0 && info.st_nlink > 0;
  std::string path = present ? realPathOf(fd.get()) : std::string();
  fd.reset();
  if (path.empty()) return nullptr;
  folders_.put(key, std::move(path));
  return folders_.find(key);
}

// The folder a handle key names, resolved, else named from the nearest known folder above it
// through the ties its parents' events left. Null when no known folder is reached.
const std::string* FanotifyGroup::pathOfKey(const std::string& key, const void* givenHandle) {
  if (const std::string* path = resolve(key, givenHandle)) return path;
  std::vector<std::string> chain{key};  // from the folder up
  for (;;) {
    const auto link = links_.find(chain.back());
    if (link == links_.end() || chain.size() > deepestLink) return nullptr;
    const std::string parent = link->second.parent;
    const std::string* known = resolve(parent, nullptr);
    if (!known) {
      chain.push_back(parent);
      continue;
    }
    std::string path = *known;
    for (auto folder = chain.rbegin(); folder != chain.rend(); ++folder) {
      const auto tie = links_.find(*folder);
      if (tie == links_.end()) return nullptr;  // a loop of ties: never a real tree
      path = joinPath(path, tie->second.name.c_str());
      folders_.put(*folder, path);
      links_.erase(tie);
    }
    return folders_.find(key);
  }
}

const std::string* FanotifyGroup::folderPath(const Record& record) {
  return pathOfKey(handleKey(*record.handle), record.handle);
}

// Remembers where a folder created or deleted was, before the events in it are named: a folder
// deleted before its events are read can still be named. When its parent is not known either,
// the tie to the parent is kept until it is.
void FanotifyGroup::learn(const fanotify_event_metadata& event) {
  if (!(event.mask & FAN_ONDIR) || !(event.mask & (FAN_CREATE | FAN_DELETE))) return;
  const Records records = recordsOf(event);
  if (!records.folder.handle || !records.target.handle || std::strcmp(records.folder.name, ".") == 0) return;
  const std::string target = handleKey(*records.target.handle);
  if (const std::string* folder = folderPath(records.folder)) {
    folders_.put(target, joinPath(*folder, records.folder.name));
    return;
  }
  if (links_.size() >= cachedFolders) {  // the oldest ties go; folders waiting on them are a loss
    links_.clear();
    if (!unknownFolders_.empty()) loseAll();
  }
  links_[target] = Link{handleKey(*records.folder.handle), records.folder.name};
}

// Hands one event's changes of the item at absolute to every watcher of its folder.
void FanotifyGroup::post(const std::string& absolute, uint32_t mask, bool directory) {
  const std::string folder = parentOf(absolute);
  const bool created = (mask & FAN_CREATE) != 0;
  const bool deleted = (mask & FAN_DELETE) != 0;
  int exists = -1;  // asked once, when a watcher needs it
  for (FanotifySubscriber* subscriber : subscribers_) {
    if (!subscriber->watches(folder)) continue;
    const std::string relative = relativeTo(absolute, subscriber->root());
    if (exists < 0 && created && deleted) {
      struct stat info;
      exists = ::fstatat(AT_FDCWD, absolute.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
    }
    // Merged events lose their order: a name created and deleted that exists now was deleted first.
    const bool deletedFirst = created && deleted && exists == 1;
    if (deletedFirst) subscriber->post(ChangeKind::Removed, relative, directory);
    if (created) subscriber->post(ChangeKind::Added, relative, directory);
    if (mask & FAN_MODIFY) subscriber->post(ChangeKind::Written, relative, directory);
    if (mask & FAN_ATTRIB) subscriber->post(ChangeKind::AttributesChanged, relative, directory);
    if (deleted && !deletedFirst) subscriber->post(ChangeKind::Removed, relative, directory);
  }
}

bool FanotifyGroup::renamed(const Record& from, const Record& to, bool directory) {
  const std::string* fromFolder = from.handle ? folderPath(from) : nullptr;
  if (!fromFolder) return false;
  const std::string fromAbsolute = joinPath(*fromFolder, from.name);
  const std::string* toFolder = to.handle ? folderPath(to) : nullptr;
  if (!toFolder) return false;
  const std::string toAbsolute = joinPath(*toFolder, to.name);
  if (directory) folders_.moved(fromAbsolute, toAbsolute);
  const std::string fromParent = parentOf(fromAbsolute), toParent = parentOf(toAbsolute);
  for (FanotifySubscriber* subscriber : subscribers_) {
    const bool fromInScope = subscriber->watches(fromParent), toInScope = subscriber->watches(toParent);
    const std::string& root = subscriber->root();
    if (fromInScope && toInScope) {
      subscriber->post(ChangeKind::RenamedOld, relativeTo(fromAbsolute, root), directory);
      subscriber->post(ChangeKind::RenamedNew, relativeTo(toAbsolute, root), directory);
    } else if (fromInScope) {
      subscriber->post(ChangeKind::Removed, relativeTo(fromAbsolute, root), directory);
    } else if (toInScope) {
      subscriber->post(ChangeKind::Added, relativeTo(toAbsolute, root), directory);
    }
  }
  return true;
}

bool FanotifyGroup::handle(const fanotify_event_metadata& event) {
  if (event.mask & FAN_Q_OVERFLOW) {
    loseAll();
    return true;
  }
  const Records records = recordsOf(event);
  const bool directory = (event.mask & FAN_ONDIR) != 0;
  if (event.mask & FAN_RENAME) return renamed(records.from, records.to, directory);
  if (!records.folder.handle) return true;
  const std::string* folder = folderPath(records.folder);
  if (!folder) return false;
  const bool self = std::strcmp(records.folder.name, ".") == 0;
  if (self) {
    post(*folder, event.mask, directory);
    return true;
  }
  const bool watched = std::any_of(subscribers_.begin(), subscribers_.end(),
                                   [folder](const FanotifySubscriber* subscriber) { return subscriber->watches(*folder); });
  const bool folderNamed = directory && records.target.handle && (event.mask & (FAN_CREATE | FAN_DELETE));
  if (!watched && !folderNamed) return true;  // most of a busy file system's events
  const std::string absolute = joinPath(*folder, records.folder.name);
  if (folderNamed) folders_.put(handleKey(*records.target.handle), absolute);
  if (watched) post(absolute, event.mask, directory);
  return true;
}

// Copies the events of buffer_'s first length bytes to aligned_ from word on, each on an 8-byte
// boundary (they follow each other unaligned); returns the word after the last.
size_t FanotifyGroup::align(size_t length, size_t word, std::vector<size_t>& starts) {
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

// The folders of events that could not be named, each reported as changed once it can be.
void FanotifyGroup::nameUnknownFolders() {
  for (auto key = unknownFolders_.begin(); key != unknownFolders_.end();) {
    const std::string* path = pathOfKey(*key, nullptr);
    if (!path) {
      ++key;
      continue;
    }
    const std::string absolute = *path;
    const std::string folder = parentOf(absolute);
    for (FanotifySubscriber* subscriber : subscribers_)
      if (subscriber->watches(folder)) subscriber->post(ChangeKind::Written, relativeTo(absolute, subscriber->root()), true);
    key = unknownFolders_.erase(key);
  }
}

void FanotifyGroup::loseAll() {
  unknownFolders_.clear();  // the loss covers them
  for (FanotifySubscriber* subscriber : subscribers_) subscriber->postLost();
}

// Reads everything waiting (up to a bound a round) before naming anything: a folder's deletion
// comes after the events inside it. An event that still cannot be named in the next round
// leaves its folder to be named once a later deletion ties it to a known folder.
void FanotifyGroup::drain() {
  const size_t roundWords = roundBytes_ / 8;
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
    for (bool first = true; first || word < roundWords; first = false) {
      const ssize_t length = ::read(fanotifyFd_.get(), buffer_.data(), buffer_.size());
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
      if (handle(*event(starts[i]))) continue;
      if (i < retried) {
        waitForFolders(*event(starts[i]));
      } else {
        const uint64_t* begin = &aligned_[starts[i]];
        unnamed_.emplace_back(begin, begin + (event(starts[i])->event_len + 7) / 8);
      }
    }
    nameUnknownFolders();
  }
}

// An event named in no round: the folders it names wait until they can be named.
void FanotifyGroup::waitForFolders(const fanotify_event_metadata& event) {
  const Records records = recordsOf(event);
  for (const Record* record : {&records.folder, &records.from, &records.to})
    if (record->handle && !folderPath(*record)) unknownFolders_.insert(handleKey(*record->handle));
  if (unknownFolders_.size() > cachedFolders) loseAll();
}
