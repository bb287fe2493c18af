#pragma once
// Watches a folder, and for a subtree scope every folder below it, with inotify: one watch per
// folder, added as folders appear. A folder that appears is listed once its watch exists and its
// entries are reported as added, so nothing created before the watch is lost. Links are never
// followed; mount points, other file systems and excluded folders (ChangeSource.h) are not
// entered. A folder whose watch cannot be added (the system's limit) is reported as a loss; after
// the queue overflowed the tree is walked again, so folders made meanwhile are watched too. A
// root deleted or moved away is a loss, and a folder made again at its path is watched anew.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/changes/ChangeSource.h"

class SubtreeWatcher : public ChangeSource {
 public:
  // Watches the folder rootFd names (duplicated). Null with errno set when the folder itself
  // cannot be watched; losses while setting up go to sink.
  static std::unique_ptr<SubtreeWatcher> open(int rootFd, const WatchScope& scope, ChangeSink& sink);
  ~SubtreeWatcher() override;

  int fd() const override { return inotifyFd_.get(); }
  void drain(ChangeSink& sink) override;
  const char* backEnd() const override { return "inotify"; }
  size_t folderCount() const { return nodes_.size(); }

  // Tests only: folders of this name cannot be watched, as at the system's watch limit ("": none).
  static void failWatchesNamedForTests(const std::string& name);

 private:
  struct Node {
    int parent;  // -1 for the root
    std::string name;
    std::vector<int> children;
  };
  struct PendingMove {
    uint32_t cookie;
    int parent;
    std::string name;
    std::string path;
    bool directory;
  };
  struct Folder {  // a watched folder waiting to be listed
    int wd;
    std::string path;
  };

  SubtreeWatcher(FileDescriptor inotifyFd, FileDescriptor rootFd, const WatchScope& scope);
  bool pathOf(int wd, std::string& path) const;
  int childNamed(int parent, const std::string& name) const;
  void watchNewFolder(int parent, const std::string& name, const std::string& path, ChangeSink& sink);
  void watchChild(int parentFd, int parent, const std::string& parentPath, const char* name, std::vector<Folder>& todo,
                  ChangeSink& sink);
  void listFolders(std::vector<Folder>& todo, bool report, ChangeSink& sink);
  // After events were lost (the drive counts as changed whole): lists the tree again and
  // watches every folder made meanwhile.
  void rewatchTree(ChangeSink& sink);
  // The root's parent is watched for the root's name: a root deleted or moved away (a loss; its
  // own watch says nothing while a descriptor holds it) is watched again as soon as a folder is
  // made or moved in at its path.
  void watchParent();
  void rootGone(ChangeSink& sink);
  bool reattachRoot(ChangeSink& sink);
  void handle(const struct inotify_event& event, ChangeSink& sink);
  void moved(const struct inotify_event& event, const std::string& path, ChangeSink& sink);
  void flushMove(ChangeSink& sink);
  void forget(int wd, bool removeWatch);
  void detach(int wd);
  void removeChild(int parent, int wd);

  FileDescriptor inotifyFd_;
  FileDescriptor rootFd_;
  WatchScope scope_;
  dev_t device_ = 0;
  int rootWd_ = -1;
  std::string rootPath_;  // where the root was when the watch began
  ino_t rootInode_ = 0;
  int parentWd_ = -1;     // the root's parent, for the root's name
  ExcludedFolders excluded_;
  bool rewalking_ = false;  // rewatchTree runs: watched folders are listed again too
  std::unordered_map<int, Node> nodes_;
  std::unique_ptr<PendingMove> pendingMove_;
  std::vector<char> listing_;                      // getdents buffer
  mutable std::vector<const std::string*> names_;  // pathOf's scratch
};
