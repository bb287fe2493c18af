/*
 * Removes the file by its host path on destruction when asked to, ignoring whether the unlink
 * succeeds.
 */
#include "platform/base/FileObject.h"

#include <unistd.h>

#include <utility>

FileObject::FileObject(int fd, std::string hostPath, bool deleteOnClose)
    : fd_(fd), hostPath_(std::move(hostPath)), deleteOnClose_(deleteOnClose) {}

FileObject::~FileObject() {
  if (deleteOnClose_) ::unlink(hostPath_.c_str());  // the descriptor closes after
}
