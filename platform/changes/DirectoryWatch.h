#pragma once
// The change reading of one folder handle bound to a completion port: its back end (started by
// the first read), the changes waiting for reads, and the one pending read.
#include <memory>
#include <mutex>

#include "platform/changes/ChangeSource.h"
#include "platform/changes/CompletionPort.h"
#include "platform/changes/NotifyQueue.h"

class DirectoryWatch : public CompletionPort::Source,
                       private ChangeSink,
                       public std::enable_shared_from_this<DirectoryWatch> {
 public:
  DirectoryWatch(std::shared_ptr<CompletionPort> port, ULONG_PTR key) : port_(std::move(port)), key_(key) {}
  ~DirectoryWatch() override;

  // Issues a read into buffer; the first starts watching the folder folderFd names. False with
  // the last error set (ERROR_NOT_SUPPORTED while a read is pending).
  bool read(int folderFd, BYTE* buffer, DWORD length, bool subtree, DWORD filter, OVERLAPPED* overlapped);
  void drainToPort() override;
  // Ends the watch; a pending read completes with ERROR_OPERATION_ABORTED.
  void shutdown();
  // "fanotify" or "inotify"; null before the first read.
  const char* backEnd();
  // The bytes of changes that may wait for reads (NotifyQueue::defaultBound unless set); more
  // are one loss.
  void setPendingBound(size_t bytes);

  // The back end of watches started from now on (default: automatic).
  static void chooseBackEnd(ChangeBackEnd backEnd);

 private:
  bool start(int folderFd, bool subtree, DWORD filter);
  void completeIfReady();
  void changed(ChangeKind kind, std::string_view path, bool directory) override;
  void lost() override { queue_.lose(); }

  std::mutex mutex_;
  std::shared_ptr<CompletionPort> port_;
  ULONG_PTR key_;
  std::unique_ptr<ChangeSource> source_;
  uint64_t sourceId_ = 0;
  DWORD filter_ = 0;
  NotifyQueue queue_;
  bool shut_ = false;
  bool reading_ = false;  // the pending read:
  BYTE* buffer_ = nullptr;
  DWORD length_ = 0;
  OVERLAPPED* overlapped_ = nullptr;
};
