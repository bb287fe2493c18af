#pragma once
// The object behind a file handle from CreateFileW: an open descriptor and its host path.
// Other facilities that take a file or folder handle reach the descriptor through it.
#include <string>

#include "platform/base/FileDescriptor.h"
#include "platform/base/Handles.h"

class FileObject : public KernelObject {
 public:
  // Takes ownership of fd; deleteOnClose removes hostPath when the object goes.
  FileObject(int fd, std::string hostPath, bool deleteOnClose);
  ~FileObject() override;

  int fd() const { return fd_.get(); }
  const std::string& hostPath() const { return hostPath_; }

 private:
  FileDescriptor fd_;
  std::string hostPath_;
  bool deleteOnClose_;
};
