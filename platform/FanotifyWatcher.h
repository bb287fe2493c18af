#pragma once
// Watches a folder through fanotify: one mark on the whole file system the folder lies on
// (directory handle and name reported with each event, and the item's own handle), so setting
// up costs nothing per folder. Each event's folder is named through a cache of handles and
// paths and kept only when it lies below the watched folder and outside the excluded folders;
// events of other file systems never arrive, and links are never followed. An event whose
// folder cannot be named is reported as a loss. Needs the right to mark a whole file system.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ChangeSource.h"
#include "platform/FolderPathCache.h"

struct fanotify_event_metadata;

class FanotifyWatcher : public ChangeSource {
 public:
  // Null with errno set when fanotify cannot watch the folder rootFd names.
  static std::unique_ptr<FanotifyWatcher> open(int rootFd, const WatchScope& scope);
  // Why fanotify cannot watch hostFolder here; empty when it can.
  static std::string unavailableReason(const std::string& hostFolder);
  ~FanotifyWatcher() override;

  int fd() const override { return fanotifyFd_; }
  void drain(ChangeSink& sink) override;
  const char* backEnd() const override { return "fanotify"; }

  struct Record;  // one item an event names: a folder's handle and a name, or the item's handle

 private:
  FanotifyWatcher(int fanotifyFd, int mountFd, std::string root, const WatchScope& scope);
  const std::string* folderPath(const Record& record);
  bool watches(const std::string& folder) const;  // changes in folder are reported
  bool locate(const Record& record, std::string& absolute, std::string& relative, bool& inScope);
  void learn(const fanotify_event_metadata& event);
  size_t align(size_t length, size_t word, std::vector<size_t>& starts);
  // False when the event's folder cannot be named.
  bool handle(const fanotify_event_metadata& event, ChangeSink& sink);
  bool renamed(const Record& from, const Record& to, bool directory, ChangeSink& sink);

  int fanotifyFd_;
  int mountFd_;
  std::string root_;  // real path of the watched folder
  WatchScope scope_;
  ExcludedFolders excluded_;
  FolderPathCache folders_;
  std::vector<char> buffer_;                    // read() fills it
  std::vector<uint64_t> aligned_;               // its events, each on an 8-byte boundary
  std::vector<std::vector<uint64_t>> unnamed_;  // events to name again at the next drain
};
