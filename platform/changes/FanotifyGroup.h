#pragma once
// One fanotify group per file system (and mount it is reached through), shared by every folder
// watched on it: the whole file system is marked once and each event is read and named once,
// then handed to the watchers whose folders it lies in. An event no watcher's folder holds is
// dropped as soon as its folder's path is known, before any other path is built.
//
// A folder deleted before its events are read is named through what the events taught: a
// folder's deletion or creation ties its handle to its parent's handle and its name, so the
// folders of a deleted tree are named from the nearest folder whose path is known, even when
// the tree's top is deleted many reads later. Only a queue overflow (or more unnamed folders
// than the group remembers) is a loss, and then for every watcher of the group.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/changes/ChangeSource.h"
#include "platform/changes/FolderPathCache.h"

struct fanotify_event_metadata;

// A watcher served by a group; called with the group's lock held.
class FanotifySubscriber {
 public:
  virtual ~FanotifySubscriber() = default;
  virtual const std::string& root() const = 0;  // real path, no trailing "/"
  // Changes of items in folder (a real path) are reported.
  virtual bool watches(const std::string& folder) const = 0;
  virtual void post(ChangeKind kind, std::string relative, bool directory) = 0;
  virtual void postLost() = 0;
};

class FanotifyGroup {
 public:
  // The group of the file system and mount rootFd lies on, made and marked at its first use.
  // Null with errno set when fanotify cannot watch it.
  static std::shared_ptr<FanotifyGroup> of(int rootFd);
  ~FanotifyGroup();
  FanotifyGroup(const FanotifyGroup&) = delete;
  FanotifyGroup& operator=(const FanotifyGroup&) = delete;

  int fd() const { return fanotifyFd_.get(); }
  std::mutex& mutex() { return mutex_; }
  // Under mutex():
  void subscribe(FanotifySubscriber* subscriber);
  void unsubscribe(FanotifySubscriber* subscriber);
  // Reads everything waiting (never blocks) and hands each change to its watchers.
  void drain();
  // The bytes of one read and of one round of reads (256 KiB and 4 MiB unless set).
  void setReadSizes(size_t readBytes, size_t roundBytes);

  // Why fanotify cannot watch hostFolder here; empty when it can.
  static std::string unavailableReason(const std::string& hostFolder);
  // The groups alive in this process.
  static size_t liveCount();

  struct Record;  // one item an event names: a folder's handle and a name, or the item's handle

 private:
  FanotifyGroup(FileDescriptor fanotifyFd, FileDescriptor mountFd);
  const std::string* resolve(const std::string& key, const void* handle);
  const std::string* pathOfKey(const std::string& key, const void* handle);
  const std::string* folderPath(const Record& record);
  void learn(const fanotify_event_metadata& event);
  size_t align(size_t length, size_t word, std::vector<size_t>& starts);
  bool handle(const fanotify_event_metadata& event);  // false when its folder cannot be named
  bool renamed(const Record& from, const Record& to, bool directory);
  void post(const std::string& absolute, uint32_t mask, bool directory);
  void waitForFolders(const fanotify_event_metadata& event);
  void nameUnknownFolders();
  void loseAll();

  FileDescriptor fanotifyFd_;
  FileDescriptor mountFd_;
  std::mutex mutex_;
  std::vector<FanotifySubscriber*> subscribers_;
  FolderPathCache folders_;
  struct Link {
    std::string parent;  // the parent folder's handle key
    std::string name;
  };
  std::unordered_map<std::string, Link> links_;       // folders whose parent was not known
  std::unordered_set<std::string> unknownFolders_;    // folders of events not named yet
  std::vector<char> buffer_;                          // read() fills it
  size_t roundBytes_;                                 // the bytes of one round of reads
  std::vector<uint64_t> aligned_;                     // its events, each on an 8-byte boundary
  std::vector<std::vector<uint64_t>> unnamed_;        // events to name again at the next round
};
