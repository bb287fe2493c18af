#pragma once
// Watches a folder through fanotify: the group of the folder's file system (FanotifyGroup.h),
// shared with every other folder watched on it, reads and names each event once and hands this
// watcher the changes below its folder and outside the excluded folders. Events of other file
// systems never arrive, and links are never followed. Needs the right to mark a whole file system.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/changes/ChangeSource.h"
#include "platform/changes/FanotifyGroup.h"

class FanotifyWatcher : public ChangeSource, private FanotifySubscriber {
 public:
  // Null with errno set when fanotify cannot watch the folder rootFd names.
  static std::unique_ptr<FanotifyWatcher> open(int rootFd, const WatchScope& scope);
  // Why fanotify cannot watch hostFolder here; empty when it can.
  static std::string unavailableReason(const std::string& hostFolder);
  ~FanotifyWatcher() override;

  // Readable when the group has events or changes wait for this watcher.
  int fd() const override { return pollFd_.get(); }
  void drain(ChangeSink& sink) override;
  const char* backEnd() const override { return "fanotify"; }

 private:
  FanotifyWatcher(std::shared_ptr<FanotifyGroup> group, FileDescriptor pollFd, FileDescriptor wakeFd, std::string root,
                  const WatchScope& scope);
  const std::string& root() const override { return root_; }
  bool watches(const std::string& folder) const override;
  void post(ChangeKind kind, std::string relative, bool directory) override;
  void postLost() override;
  void wake();

  struct Change {
    ChangeKind kind;
    std::string path;
    bool directory;
  };

  std::shared_ptr<FanotifyGroup> group_;
  FileDescriptor pollFd_;  // polls the group's events and wakeFd_
  FileDescriptor wakeFd_;  // set when another watcher's drain left changes for this one
  std::string root_;  // real path of the watched folder
  WatchScope scope_;
  ExcludedFolders excluded_;
  std::vector<Change> pending_;  // under the group's lock
  bool lost_ = false;
};
