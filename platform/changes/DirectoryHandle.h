#pragma once
// A folder opened by CreateFileW with FILE_FLAG_OVERLAPPED: a file object that can be bound to a
// completion port and read for changes (DirectoryChanges.h).
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/FileObject.h"
#include "platform/changes/CompletionPort.h"

class DirectoryWatch;

class DirectoryHandle : public FileObject {
 public:
  DirectoryHandle(int fd, std::string hostPath) : FileObject(fd, std::move(hostPath), false) {}

  // Binds the handle to port with key; false when it is bound already.
  bool associate(std::shared_ptr<CompletionPort> port, ULONG_PTR key);
  // The handle's change reading; null until it is bound to a port.
  std::shared_ptr<DirectoryWatch> watch();
  // Ends the watch: a pending read completes as aborted.
  void closed() override;

 private:
  std::mutex mutex_;
  std::shared_ptr<DirectoryWatch> watch_;
};
